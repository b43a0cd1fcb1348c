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

file(GLOB_RECURSE AUTOMATION_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Standard/platform/automation/*.cpp)
add_library(tarvex_automation STATIC ${AUTOMATION_SRC})
add_dependencies(tarvex_automation uno_headers)
set_target_properties(tarvex_automation PROPERTIES AUTOMOC OFF)
target_include_directories(tarvex_automation SYSTEM PRIVATE /usr/include/libreoffice ${UNO_HEADERS})
target_compile_definitions(tarvex_automation PRIVATE LINUX UNX GCC CPPU_ENV=gcc3)
target_link_directories(tarvex_automation PUBLIC ${LO_SDK_DIR}/lib)
target_link_libraries(tarvex_automation PUBLIC tarvex_platform uno_cppu uno_cppuhelpergcc3 uno_sal
                                               uno_salhelpergcc3)
target_link_options(tarvex_automation PUBLIC -Wl,-rpath-link,${LO_PROGRAM_DIR}
                    -Wl,-rpath,${LO_PROGRAM_DIR})

tarvex_test_dir(automation service tarvex_automation)
