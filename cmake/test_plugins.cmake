# Plug-ins that only tests load: one that records its calls, one with exports missing.
tarvex_plugin_module(Tarvex_TestRecorder ${CMAKE_SOURCE_DIR}/tests/plugin_fixtures/recorder_plugin.cpp)
add_library(Tarvex_TestPartial MODULE ${CMAKE_SOURCE_DIR}/tests/plugin_fixtures/partial_plugin.cpp)
set_target_properties(Tarvex_TestPartial PROPERTIES PREFIX "" OUTPUT_NAME Tarvex_TestPartial
                      LIBRARY_OUTPUT_DIRECTORY ${TARVEX_PLUGIN_DIR} CXX_VISIBILITY_PRESET hidden)
target_include_directories(Tarvex_TestPartial PRIVATE ${CMAKE_SOURCE_DIR}/Standard)
foreach(tests IN ITEMS tests_plugins tests_e2e tests_indicator tests_app)
  if(TARGET ${tests})
    add_dependencies(${tests} Tarvex_TestRecorder Tarvex_TestPartial Tarvex_Text)
  endif()
endforeach()
