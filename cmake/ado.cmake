# The database connection over ODBC (the stand-in the database plug-in uses), its
# data-link prompt, the database plug-in, and their tests against SQLite and a
# private PostgreSQL.

find_package(ODBC QUIET)
if(NOT ODBC_FOUND)
  message(STATUS "unixODBC not found: no database output (run scripts/setup)")
  return()
endif()

file(GLOB ADO_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Standard/platform/ado/*.cpp)
list(FILTER ADO_SRC EXCLUDE REGEX "_qt\\.cpp$")
add_library(tarvex_ado STATIC ${ADO_SRC})
target_link_libraries(tarvex_ado PUBLIC tarvex_platform ODBC::ODBC)

if(NOT TARGET Qt6::Widgets)
  return()
endif()
add_library(tarvex_ado_prompt STATIC ${CMAKE_SOURCE_DIR}/Standard/platform/ado/datalinks_qt.cpp)
target_link_libraries(tarvex_ado_prompt PUBLIC tarvex_ado Qt6::Widgets)

if(COMMAND tarvex_add_plugin)
  tarvex_sources(ADO_PLUGIN_SRC Standard/Tarvex_ADO)
  tarvex_add_plugin(ADO ${ADO_PLUGIN_SRC})
  target_link_libraries(Tarvex_ADO PRIVATE tarvex_ado_prompt)
endif()

tarvex_test_dir(ado service tarvex_ado_prompt tarvex_platform_qt)
# The statement builder and the error texts are tested on their own, outside the
# loaded plug-in.
target_sources(tests_ado PRIVATE ${CMAKE_SOURCE_DIR}/Standard/Tarvex_ADO/ado_statement.cpp
                                 ${CMAKE_SOURCE_DIR}/Standard/Tarvex_ADO/ado_error_log.cpp
                                 ${CMAKE_SOURCE_DIR}/Standard/plugin_common/error_log.cpp)
if(TARGET Tarvex_ADO)
  add_dependencies(tests_ado Tarvex_ADO)
endif()

if(TARVEX_BENCH)
  find_package(benchmark QUIET)
endif()
if(TARGET Tarvex_ADO AND TARGET benchmark::benchmark AND TARGET tarvex_testsupport)
  add_executable(ado_insert_bench ${CMAKE_SOURCE_DIR}/bench/ado_inserts.cpp)
  target_link_libraries(ado_insert_bench PRIVATE tarvex_testsupport benchmark::benchmark
                                                 ${CMAKE_DL_LIBS})
  target_compile_definitions(ado_insert_bench PRIVATE TARVEX_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(ado_insert_bench Tarvex_ADO)
endif()
