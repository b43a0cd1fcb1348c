# The indicator view, its log window and the log files, tested without a toolkit.
tarvex_test_dir(view unit tarvex_program)
