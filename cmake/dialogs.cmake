# The setup dialogs, driven offscreen through their controls; the cases that take
# a picture of each dialog run again on an Xvfb display, which saves the pictures
# in test-output/.
if(TARGET tarvex_platform_qt)
  tarvex_test_dir(dialogs gui tarvex_program tarvex_platform_qt)
  add_test(NAME dialogs_pictures_on_xvfb
           COMMAND tests_dialogs
                   --gtest_filter=GeneralSetup.OkSaves*:CaptureSettingsDialog.ShowsTheDefaults*:CaptureSettingsDialog.EveryItemEdit*:IndicatorSetup.EnablingAndEditing*:ProfileDialog.OkWithoutAChange*:CountingSample.WeighsTheSample*:SoundOptions.OpensWith*:AboutBoxLayout.*)
  set_tests_properties(dialogs_pictures_on_xvfb PROPERTIES LABELS "x11"
                       ENVIRONMENT "TARVEX_DIALOGS_ON_XVFB=1")
endif()
