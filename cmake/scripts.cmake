# The README's commands: their help says how to call them and nothing of their code.
add_test(NAME scripts_run_help COMMAND ${CMAKE_SOURCE_DIR}/scripts/run --help)
set_tests_properties(scripts_run_help PROPERTIES
  LABELS unit
  PASS_REGULAR_EXPRESSION "scripts/run \\[--data DIR\\] \\[--build DIR\\]"
  FAIL_REGULAR_EXPRESSION "set -euo|root=|(^|\n)#")
# Called by a path relative to another folder, as from a shell elsewhere: the
# help is still found, though the scripts change to the source folder first.
get_filename_component(source_name ${CMAKE_SOURCE_DIR} NAME)
get_filename_component(source_parent ${CMAKE_SOURCE_DIR} DIRECTORY)
foreach(script IN ITEMS run package)
  add_test(NAME scripts_${script}_help_by_a_relative_path
           COMMAND sh -c "exec \"$0\" --help" ${source_name}/scripts/${script}
           WORKING_DIRECTORY ${source_parent})
  set_tests_properties(scripts_${script}_help_by_a_relative_path PROPERTIES
    LABELS unit
    PASS_REGULAR_EXPRESSION "scripts/${script} \\[--"
    FAIL_REGULAR_EXPRESSION "cannot open|No such file")
endforeach()
