# tarvex-example-config: writes a data folder to try the program with (README, scripts/run).
add_executable(tarvex-example-config ${CMAKE_SOURCE_DIR}/tools/example_config/main.cpp)
target_link_libraries(tarvex-example-config PRIVATE tarvex_settings)
if(TARGET tests_settings)
  add_dependencies(tests_settings tarvex-example-config)
endif()
