# The automation stand-in: "Excel.Application" served by LibreOffice Calc through UNO.
# The office's API headers are generated from its type libraries at build time.
set(LO_PROGRAM_DIR /usr/lib/libreoffice/program)
set(LO_SDK_DIR /usr/lib/libreoffice/sdk)
find_program(LO_CPPUMAKER cppumaker PATHS ${LO_SDK_DIR}/bin NO_DEFAULT_PATH)
if(NOT LO_CPPUMAKER OR NOT EXISTS /usr/include/libreoffice/sal/config.h)
  message(WARNING "LibreOffice SDK missing (scripts/setup installs it): no spreadsheet plug-ins")
  return()
endif()

set(UNO_HEADERS ${CMAKE_BINARY_DIR}/uno_headers)
add_custom_command(
  OUTPUT ${UNO_HEADERS}/stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${UNO_HEADERS}
  COMMAND ${LO_CPPUMAKER} -Gc -O ${UNO_HEADERS} ${LO_PROGRAM_DIR}/types.rdb
          ${LO_PROGRAM_DIR}/types/offapi.rdb
  COMMAND ${CMAKE_COMMAND} -E touch ${UNO_HEADERS}/stamp
  COMMENT "Generating the office API headers"
  VERBATIM)
add_custom_target(uno_headers DEPENDS ${UNO_HEADERS}/stamp)

# What code that talks to the office itself needs: its headers and libraries.
add_library(tarvex_uno INTERFACE)
target_include_directories(tarvex_uno SYSTEM INTERFACE /usr/include/libreoffice ${UNO_HEADERS})
target_compile_definitions(tarvex_uno INTERFACE LINUX UNX GCC CPPU_ENV=gcc3)
target_link_directories(tarvex_uno INTERFACE ${LO_SDK_DIR}/lib)
target_link_libraries(tarvex_uno INTERFACE uno_cppu uno_cppuhelpergcc3 uno_sal uno_salhelpergcc3)
target_link_options(tarvex_uno INTERFACE -Wl,-rpath-link,${LO_PROGRAM_DIR}
                    -Wl,-rpath,${LO_PROGRAM_DIR})
# The bridge's proxies are built at run time and carry no C++ type information,
# so the sanitizer's dynamic-type check cannot apply to calls through them.
set(UNO_SANITIZE_OPTIONS)
if(TARVEX_SANITIZE)
  set(UNO_SANITIZE_OPTIONS -fno-sanitize=vptr)
  target_compile_options(tarvex_uno INTERFACE ${UNO_SANITIZE_OPTIONS})
endif()

# Automation values and processes, shared by the plug-ins' side and the server.
set(AUTOMATION_DIR ${CMAKE_SOURCE_DIR}/Standard/platform/automation)
add_library(tarvex_automation_values STATIC ${AUTOMATION_DIR}/variant.cpp
                                            ${AUTOMATION_DIR}/process_handle.cpp)
target_link_libraries(tarvex_automation_values PUBLIC tarvex_platform)

# The plug-ins' side: the dispatch driver, and the server module loaded when an
# application is first created. Nothing here needs the office's libraries.
add_library(tarvex_automation STATIC ${AUTOMATION_DIR}/oledisp.cpp ${AUTOMATION_DIR}/progid.cpp
                                     ${AUTOMATION_DIR}/office_module.cpp)
target_link_libraries(tarvex_automation PUBLIC tarvex_automation_values ${CMAKE_DL_LIBS})
# Where the office's bridge libraries are loaded from before the server module.
target_compile_definitions(tarvex_automation PRIVATE TARVEX_OFFICE_LIBRARY_FOLDER="${LO_PROGRAM_DIR}/")

# The server: CapDLLs/office_server.so, the only part linked with the office. Its
# name is not of the plug-ins' form (Tarvex_*.so, matched in any case), so the
# indicator setup's "Storage:" list never offers it as an output.
file(GLOB CALC_SRC CONFIGURE_DEPENDS ${AUTOMATION_DIR}/calc/*.cpp)
set(OFFICE_MODULE_EXPORTS ${AUTOMATION_DIR}/calc/office_module.map)
add_library(tarvex_office MODULE ${CALC_SRC})
add_dependencies(tarvex_office uno_headers)
set_target_properties(tarvex_office PROPERTIES PREFIX "" OUTPUT_NAME office_server AUTOMOC OFF
                      LIBRARY_OUTPUT_DIRECTORY ${TARVEX_PLUGIN_DIR}
                      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                      LINK_DEPENDS ${OFFICE_MODULE_EXPORTS})
target_link_libraries(tarvex_office PRIVATE tarvex_automation_values tarvex_uno)
target_link_options(tarvex_office PRIVATE -Wl,--exclude-libs,ALL
                    -Wl,--version-script=${OFFICE_MODULE_EXPORTS} -Wl,-z,nodelete)
set_property(GLOBAL APPEND PROPERTY TARVEX_PROGRAM_MODULES tarvex_office)
if(TARGET Tarvex)
  add_dependencies(Tarvex tarvex_office)
endif()
set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/excel/office_user.cpp
                            PROPERTIES COMPILE_OPTIONS "${UNO_SANITIZE_OPTIONS}")

tarvex_test_dir(automation service tarvex_automation)
set(OFFICE_LEAK_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/tests/excel/office_leak_suppressions.cpp)
# The program itself ends with its offices' type caches in place too (tests run
# it as a process of its own); sanitizer builds pass over them the same way.
if(TARVEX_SANITIZE AND TARGET Tarvex)
  target_sources(Tarvex PRIVATE ${OFFICE_LEAK_SUPPRESSIONS})
endif()
if(TARGET tests_automation)
  target_sources(tests_automation PRIVATE ${OFFICE_LEAK_SUPPRESSIONS})
  add_dependencies(tests_automation tarvex_office)
endif()
# The output host's and the plug-ins' own tests load the spreadsheet plug-in,
# and with it the office libraries, also where no office starts.
foreach(tests IN ITEMS tests_indicator tests_plugins)
  if(TARGET ${tests})
    target_sources(${tests} PRIVATE ${OFFICE_LEAK_SUPPRESSIONS})
  endif()
endforeach()

# --- the Excel plug-ins: one source; each folder's file picks its row of differences
if(COMMAND tarvex_add_plugin)
  set(EXCEL_PLUGIN_SRC ${CMAKE_SOURCE_DIR}/Standard/Tarvex_Excel2002/excel_plugin.cpp
                       ${CMAKE_SOURCE_DIR}/Standard/Tarvex_Excel2002/excel_error_log.cpp
                       ${CMAKE_SOURCE_DIR}/Standard/Tarvex_Excel2002/workbook_outage.cpp)
  set(EXCEL_VARIANTS Excel2002 Excel2000 Excel97)
  set(EXCEL_VARIANT_SRC_Excel2002 ${CMAKE_SOURCE_DIR}/Standard/Tarvex_Excel2002/excel2002.cpp)
  set(EXCEL_VARIANT_SRC_Excel2000 ${CMAKE_SOURCE_DIR}/Standard/Tarvex_Excel2000/excel2000.cpp)
  set(EXCEL_VARIANT_SRC_Excel97 ${CMAKE_SOURCE_DIR}/Standard/Tarvex_Excel97/excel97.cpp)
  foreach(variant IN LISTS EXCEL_VARIANTS)
    tarvex_add_plugin(${variant} ${EXCEL_PLUGIN_SRC} ${EXCEL_VARIANT_SRC_${variant}})
    target_link_libraries(Tarvex_${variant} PRIVATE tarvex_automation)
    add_dependencies(Tarvex_${variant} tarvex_office)
  endforeach()
  tarvex_test_dir(excel service tarvex_automation tarvex_program)
  if(TARGET tests_excel)
    add_dependencies(tests_excel Tarvex_Excel2002 Tarvex_Excel2000 Tarvex_Excel97)
    # An office module of the tests' own, in a folder of its own: a copy of a
    # plug-in placed beside it loads it instead of the real one.
    add_library(office_without_cells MODULE
                ${CMAKE_SOURCE_DIR}/tests/plugin_fixtures/office_without_cells.cpp)
    set_target_properties(office_without_cells PROPERTIES
                          PREFIX "" OUTPUT_NAME office_server
                          LIBRARY_OUTPUT_DIRECTORY ${TARVEX_TEST_PROGRAM_DIR}/office_without_cells
                          CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_link_libraries(office_without_cells PRIVATE tarvex_automation_values)
    target_link_options(office_without_cells PRIVATE -Wl,--exclude-libs,ALL)
    add_dependencies(tests_excel office_without_cells)
  endif()
endif()
if(TARGET tests_excel)
  # The tests reach the office as a user would, through a connection of their own.
  add_dependencies(tests_excel uno_headers)
  target_link_libraries(tests_excel PRIVATE tarvex_uno)
endif()
if(TARGET tests_e2e AND TARGET tests_excel)
  # The whole program writing through the Excel plug-in; the office is reached
  # as a user would (tests/excel/office_user.cpp).
  target_sources(tests_e2e PRIVATE ${CMAKE_SOURCE_DIR}/tests/excel/office_user.cpp
                                   ${OFFICE_LEAK_SUPPRESSIONS})
  add_dependencies(tests_e2e Tarvex_Excel2002 uno_headers)
  target_link_libraries(tests_e2e PRIVATE tarvex_automation tarvex_uno)
endif()
if(TARVEX_BENCH AND TARGET Tarvex_Excel2002 AND TARGET tarvex_testsupport)
  find_package(benchmark QUIET)
  if(TARGET benchmark::benchmark)
    add_executable(excel_ticket_bench ${CMAKE_SOURCE_DIR}/bench/excel_tickets.cpp)
    target_link_libraries(excel_ticket_bench PRIVATE tarvex_testsupport benchmark::benchmark
                                                     ${CMAKE_DL_LIBS})
    target_compile_definitions(excel_ticket_bench PRIVATE TARVEX_BINARY_DIR="${CMAKE_BINARY_DIR}")
    target_link_options(excel_ticket_bench PRIVATE ${TARVEX_PROGRAM_EXPORTS})
    add_dependencies(excel_ticket_bench Tarvex_Excel2002)
  endif()
endif()
