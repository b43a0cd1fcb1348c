# The README's commands: their help says how to call them and nothing of their code.
add_test(NAME scripts_run_help COMMAND ${CMAKE_SOURCE_DIR}/scripts/run --help)
set_tests_properties(scripts_run_help PROPERTIES
  LABELS unit
  PASS_REGULAR_EXPRESSION "scripts/run \\[--data DIR\\] \\[--build DIR\\]"
  FAIL_REGULAR_EXPRESSION "set -euo|root=|(^|\n)#")
