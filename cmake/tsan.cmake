# Tests that run threads against each other; the ThreadSanitizer stage runs
# everything labelled "threads".
set(TARVEX_TSAN_TESTS ON)
tarvex_test_dir(threads "unit;threads" tarvex_program)
