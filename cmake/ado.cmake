# The database connection over ODBC (the stand-in the database plug-in uses), its
# data-link prompt, and their tests against SQLite and a private PostgreSQL.

find_package(ODBC QUIET)
if(NOT ODBC_FOUND)
  message(STATUS "unixODBC not found: no database output (run scripts/setup)")
  return()
endif()

file(GLOB ADO_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Standard/platform/ado/*.cpp)
add_library(tarvex_ado STATIC ${ADO_SRC})
target_link_libraries(tarvex_ado PUBLIC tarvex_platform ODBC::ODBC)

tarvex_test_dir(ado service tarvex_ado)
