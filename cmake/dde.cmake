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

# The programs started by the tests and the benchmark are found in the build folder.
if(TARGET tarvex_testsupport)
  target_compile_definitions(tarvex_testsupport PRIVATE TARVEX_BINARY_DIR="${CMAKE_BINARY_DIR}")
endif()
# The benchmark of advise latency runs the program and tarvex-dde; it is
# defined after this file, hence the deferred call.
function(tarvex_dde_bench_setup)
  if(TARGET dde_advise_bench AND TARGET tarvex_testsupport AND TARGET Tarvex)
    target_link_libraries(dde_advise_bench PRIVATE tarvex_testsupport)
    add_dependencies(dde_advise_bench Tarvex tarvex-dde)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tarvex_dde_bench_setup)
