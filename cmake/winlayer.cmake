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

# Messages and timers crossing threads also run in the ThreadSanitizer stage.
if(TARGET tests_platform_qt)
  add_test(NAME platform_qt_cross_thread
           COMMAND tests_platform_qt --gtest_filter=PostedMessages.*:Timers.*)
  set_tests_properties(platform_qt_cross_thread PROPERTIES LABELS "gui;threads"
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
