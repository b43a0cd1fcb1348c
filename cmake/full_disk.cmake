# Every writer of a record on a full disk: the program's logs and the text plug-in.
tarvex_test_dir(full_disk unit tarvex_program)
if(TARGET tests_full_disk)
  add_dependencies(tests_full_disk Tarvex_Text)
endif()
