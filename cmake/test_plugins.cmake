# Plug-ins that only tests load: one that records its calls, one with exports missing.
# They live in a program folder of the tests' own, so the user's "Storage:" list
# (the program's CapDLLs) never offers them; that folder's CapDLLs also links the
# program's plug-ins, so a test program there loads both kinds.
set(TARVEX_TEST_PLUGIN_DIR ${TARVEX_TEST_PROGRAM_DIR}/CapDLLs)
tarvex_plugin_module(Tarvex_TestRecorder ${CMAKE_SOURCE_DIR}/tests/plugin_fixtures/recorder_plugin.cpp)
set_target_properties(Tarvex_TestRecorder PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${TARVEX_TEST_PLUGIN_DIR})
add_library(Tarvex_TestPartial MODULE ${CMAKE_SOURCE_DIR}/tests/plugin_fixtures/partial_plugin.cpp)
set_target_properties(Tarvex_TestPartial PROPERTIES PREFIX "" OUTPUT_NAME Tarvex_TestPartial
                      LIBRARY_OUTPUT_DIRECTORY ${TARVEX_TEST_PLUGIN_DIR} CXX_VISIBILITY_PRESET hidden)
target_include_directories(Tarvex_TestPartial PRIVATE ${CMAKE_SOURCE_DIR}/Standard)

get_property(program_plugins GLOBAL PROPERTY TARVEX_PLUGINS)
# Modules the plug-ins load from their own folder (the office server).
get_property(program_modules GLOBAL PROPERTY TARVEX_PROGRAM_MODULES)
set(plugin_links)
foreach(plugin IN LISTS program_plugins program_modules)
  list(APPEND plugin_links COMMAND ${CMAKE_COMMAND} -E create_symlink
       $<TARGET_FILE:${plugin}> ${TARVEX_TEST_PLUGIN_DIR}/$<TARGET_FILE_NAME:${plugin}>)
endforeach()
add_custom_target(tarvex_test_plugin_links
                  COMMAND ${CMAKE_COMMAND} -E make_directory ${TARVEX_TEST_PLUGIN_DIR}
                  ${plugin_links} VERBATIM)

get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
list(FILTER targets INCLUDE REGEX "^tests_")
foreach(tests IN LISTS targets)
  add_dependencies(${tests} Tarvex_TestRecorder Tarvex_TestPartial tarvex_test_plugin_links
                   ${program_plugins} ${program_modules})
endforeach()
# The whole program runs inside this test program: its program folder is the tests' one.
if(TARGET tests_e2e)
  set_target_properties(tests_e2e PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TARVEX_TEST_PROGRAM_DIR})
endif()
