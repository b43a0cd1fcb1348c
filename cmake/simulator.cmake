# tarvex-sim: an indicator on a pseudo-terminal for trying the program by hand
# (scripts/run, the README's example). Built from the tests' indicator simulator.
if(TARGET tarvex_testsupport)
  add_executable(tarvex-sim ${CMAKE_SOURCE_DIR}/tests/simulator/main.cpp)
  target_link_libraries(tarvex-sim PRIVATE tarvex_testsupport)
endif()
# The simulator's own test runs the built program.
if(TARGET tarvex-sim AND TARGET tests_indicator)
  add_dependencies(tests_indicator tarvex-sim)
endif()
