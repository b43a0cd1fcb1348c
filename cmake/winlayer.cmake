# The program folder is the build folder: the help file goes beside the program,
# as Sounds/ and CapDLLs/ do.
configure_file(${CMAKE_SOURCE_DIR}/Standard/resources/TARVEX20.mht ${CMAKE_BINARY_DIR}/TARVEX20.mht
               COPYONLY)

# Key presses in the window layer's tests go through Qt's own test driver.
if(TARGET tests_platform_qt)
  find_package(Qt6 COMPONENTS Test QUIET)
  if(Qt6Test_FOUND)
    target_link_libraries(tests_platform_qt PRIVATE Qt6::Test)
  endif()
endif()
