# tarvex-dde: the DDE client command (README), built with the program; the
# tests that run it against the program depend on it.
add_executable(tarvex-dde ${CMAKE_SOURCE_DIR}/tools/dde_client/main.cpp)
target_link_libraries(tarvex-dde PRIVATE tarvex_platform)

# The DDE service tested through real processes: the program and tarvex-dde.
if(TARGET Tarvex)
  tarvex_test_dir(dde_e2e gui tarvex_program)
  add_dependencies(tests_dde_e2e Tarvex tarvex-dde)
endif()
if(TARGET tests_dde)
  add_dependencies(tests_dde tarvex-dde)
endif()
