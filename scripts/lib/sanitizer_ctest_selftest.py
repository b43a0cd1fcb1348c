#!/usr/bin/env python3
"""Proves sanitizer_ctest.py's rule on a small CMake project of fake tests.

Each fake test prints what a sanitizer build's test prints when it passes,
when the leak checker's tracer crashes at its end, or when it has a fault of
its own, on its first run only or on every run. Each case runs the rule on a
few of them, in parallel as the sanitizer stage does, and checks its verdict
and what it names. Exits non-zero when a case ends otherwise.
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
RULE = os.path.join(HERE, "sanitizer_ctest.py")

PASSED = "[==========] 1 test from 1 test suite ran.\n[  PASSED  ] 1 test.\n"
TRACER_CRASH = (PASSED + "Tracer caught signal 11: addr=0x0 pc=0x55d4c1e2f8a0 sp=0x7f3a2b5fed10\n"
                "==4242==LeakSanitizer has encountered a fatal error.\n"
                "==4242==HINT: For debugging, try setting environment variable "
                "LSAN_OPTIONS=verbosity=1:log_threads=1\n"
                "==4242==HINT: LeakSanitizer does not work under ptrace (strace, gdb, etc)\n")
USE_AFTER_FREE = ("==4243==ERROR: AddressSanitizer: heap-use-after-free on address "
                  "0x602000000010 at pc 0x55d4c1e2f8a0 bp 0x7ffc sp 0x7ffc\n"
                  "SUMMARY: AddressSanitizer: heap-use-after-free\n")
# The runtime's general fatal message, without the tracer's crash.
OTHER_FATAL = "==4244==LeakSanitizer has encountered a fatal error.\n"
ASSERTION = "[  FAILED  ] Weights.Add (2 ms)\n[  FAILED  ] 1 test, listed below:\n"
LEAK = ("==4245==ERROR: LeakSanitizer: detected memory leaks\n"
        "Direct leak of 24 byte(s) in 1 object(s) allocated from:\n"
        "SUMMARY: AddressSanitizer: 24 byte(s) leaked in 1 allocation(s).\n")
UNDEFINED = ("weights.cpp:42:17: runtime error: signed integer overflow: "
             "2147483647 + 1 cannot be represented in type 'int'\n")
# A fault of the test's own that the tracer's crash follows in the same output:
# the crash must not make it one to run again.
FAULTS_BEFORE_A_TRACER_CRASH = {
    "an_assertion": ASSERTION,
    "a_use_after_free": USE_AFTER_FREE,
    "a_leak": LEAK,
    "undefined_behaviour": UNDEFINED,
}

# What a fake test prints, and its exit status, on its first run and on later ones.
BEHAVIOURS = {
    "passes": ((PASSED, 0), (PASSED, 0)),
    "tracer_crash_once": ((TRACER_CRASH, 1), (PASSED, 0)),
    "tracer_crash_always": ((TRACER_CRASH, 1), (TRACER_CRASH, 1)),
    "use_after_free_once": ((USE_AFTER_FREE, 1), (PASSED, 0)),
    "other_fatal_error_once": ((OTHER_FATAL, 1), (PASSED, 0)),
    **{f"{fault}_then_tracer_crash_once": ((text + TRACER_CRASH[len(PASSED):], 1), (PASSED, 0))
       for fault, text in FAULTS_BEFORE_A_TRACER_CRASH.items()},
    "skips_itself": (("[  SKIPPED ] 1 test, listed below:\n", 0), ("[  SKIPPED ] 1 test\n", 0)),
    # Not a fake test's output: its executable was never built, so ctest cannot run it.
    "never_built": None,
}

# name: (tests as (test name, behaviour), passes, tests named as passed on the rerun only)
CASES = {
    "a_tracer_crash_beside_a_use_after_free": (
        [("Tracer/Crash.AtExit/0", "tracer_crash_once"),
         ("Heap/UseAfterFree.Once/1", "use_after_free_once")], False, []),
    "a_tracer_crash_alone": (
        [("Tracer/Crash.AtExit/0", "tracer_crash_once"),
         ("Odd.Name+With(Regex)[Chars]", "tracer_crash_once"),
         ("Weights.Pass", "passes")], True,
        ["Tracer/Crash.AtExit/0", "Odd.Name+With(Regex)[Chars]"]),
    "the_runtimes_other_fatal_error": (
        [("Leaks.OtherFatal", "other_fatal_error_once")], False, []),
    "a_tracer_crash_each_time": ([("Tracer/Crash.Always", "tracer_crash_always")], False, []),
    **{f"{fault}_before_a_tracer_crash": (
        [(f"Weights.{fault}", f"{fault}_then_tracer_crash_once")], False, [])
       for fault in FAULTS_BEFORE_A_TRACER_CRASH},
    "all_passing": ([("Weights.Pass", "passes"), ("Weights.PassToo", "passes")], True, []),
    "a_test_never_built_beside_a_tracer_crash": (
        [("Tracer/Crash.AtExit/0", "tracer_crash_once"), ("Weights.NeverBuilt", "never_built")],
        False, []),
    "a_test_that_skips_itself_beside_a_tracer_crash": (
        [("Tracer/Crash.AtExit/0", "tracer_crash_once"), ("Weights.Skips", "skips_itself")],
        True, ["Tracer/Crash.AtExit/0"]),
}


def fake_test(behaviour, marker):
    """The fake test itself: `marker` exists once it has run."""
    first = not os.path.exists(marker)
    open(marker, "a").close()
    text, status = BEHAVIOURS[behaviour][0 if first else 1]
    sys.stdout.write(text)
    return status


def cmake_quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_project(source, state):
    lines = ["cmake_minimum_required(VERSION 3.20)", "project(fake_sanitizer_tests NONE)",
             "enable_testing()"]
    for case, (tests, _, _) in CASES.items():
        for number, (name, behaviour) in enumerate(tests):
            test = f"{case}:{name}"
            marker = os.path.join(state, f"{case}-{number}")
            if BEHAVIOURS[behaviour] is None:
                command = cmake_quoted(os.path.join(state, "never-built-test"))
            else:
                command = " ".join(cmake_quoted(a) for a in
                                   [sys.executable, os.path.abspath(__file__), "--fake",
                                    behaviour, marker])
            lines.append(f"add_test(NAME {cmake_quoted(test)} COMMAND {command})")
            # As gtest_discover_tests marks the tests that skip themselves.
            lines.append(f"set_tests_properties({cmake_quoted(test)} PROPERTIES LABELS {case} "
                         "SKIP_REGULAR_EXPRESSION \"\\\\[  SKIPPED \\\\]\")")
    with open(os.path.join(source, "CMakeLists.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def rerun_names(output):
    """The names the rule lists after "passed only on the rerun:"."""
    _, found, after = output.partition("passed only on the rerun:\n")
    if not found:
        return []
    return [line.strip().partition(":")[2] for line in after.splitlines()
            if line.startswith("  ")]


def main():
    failures = 0
    with tempfile.TemporaryDirectory(prefix="sanitizer-ctest-selftest-") as top:
        source, build, state = (os.path.join(top, d) for d in ("src", "build", "state"))
        for d in (source, state):
            os.mkdir(d)
        write_project(source, state)
        subprocess.run(["cmake", "-S", source, "-B", build], check=True,
                       stdout=subprocess.DEVNULL)
        for case, (_, passes, rerun_only) in CASES.items():
            run = subprocess.run([sys.executable, RULE, build, "-j", "4", "-L", f"^{case}$"],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            named = sorted(rerun_names(run.stdout))
            if (run.returncode == 0) == passes and named == sorted(rerun_only):
                print(f"ok: {case}: {'passes' if passes else 'fails'}"
                      + (f", rerun only: {', '.join(named)}" if named else ""))
            else:
                failures += 1
                print(f"FAILED: {case}: expected {'a pass' if passes else 'a failure'} "
                      f"naming {rerun_only} as passed on the rerun only; got exit status "
                      f"{run.returncode} naming {named}\n{run.stdout}")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--fake":
        sys.exit(fake_test(sys.argv[2], sys.argv[3]))
    sys.exit(main())
