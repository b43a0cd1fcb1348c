# Benchmarks that run the built program as a process of its own: they find it
# in the build folder through the test support, and it is built before them.
# Defined after this file, hence the deferred call.
function(tarvex_program_bench_setup)
  if(TARGET frame_cpu_bench AND TARGET tarvex_testsupport AND TARGET Tarvex)
    target_link_libraries(frame_cpu_bench PRIVATE tarvex_testsupport)
    add_dependencies(frame_cpu_bench Tarvex)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tarvex_program_bench_setup)
