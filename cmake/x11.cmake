# Hot keys and typing need X11 with the XTest extension; the tests run under
# an Xvfb server they start themselves.
if(TARGET tarvex_platform_qt)
  if(NOT X11_FOUND OR NOT X11_XTest_FOUND)
    message(FATAL_ERROR "X11 and XTest development files are missing (run scripts/setup)")
  endif()
  tarvex_test_dir(x11 x11 tarvex_program tarvex_platform_qt)
endif()
