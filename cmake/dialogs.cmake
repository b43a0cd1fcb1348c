# The setup dialogs, driven offscreen through their controls.
if(TARGET tarvex_platform_qt)
  tarvex_test_dir(dialogs gui tarvex_program tarvex_platform_qt)
endif()
