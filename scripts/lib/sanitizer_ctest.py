#!/usr/bin/env python3
"""Runs ctest in a sanitizer build and decides whether a failed run may pass.

usage: sanitizer_ctest.py BUILD_DIR [CTEST_ARGS...]

The leak checker's tracer now and then crashes as a process ends, after its
test has passed ("Tracer caught signal 11", then "LeakSanitizer has
encountered a fatal error"): a fault of the sanitizer runtime, not of the test.
A failed test whose own output shows that crash and nothing else wrong runs
once more, with the same CTEST_ARGS; every other failure, a test that ctest
could not run (never built, a required file missing) too, fails the run at
once. The tests that passed only on that second run are named. The exit
status is 0 when every test passed, on the first run or on its rerun.

CTEST_ARGS must not select tests by name (-R): the rerun selects by name.
"""
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

TRACER_CRASH = "Tracer caught signal"
# Any of these in a test's output is a fault of the test's own, whatever the
# tracer did afterwards.
OTHER_FAULTS = (
    "[  FAILED  ]",
    "ERROR: AddressSanitizer",
    "ERROR: LeakSanitizer",
    "runtime error:",
    "WARNING: ThreadSanitizer",
)


def say(text):
    print(text, flush=True)


def run_ctest(build_dir, junit, args):
    """Runs ctest with `args`, each test's output kept in the JUnit file `junit`."""
    command = ["ctest", "--output-on-failure", "--output-junit", junit,
               # The tracer's crash is the last thing a test prints: a long
               # output loses its middle, never its end.
               "--test-output-truncation", "middle"] + args
    # A report left by an earlier run must not speak for this one.
    if os.path.exists(junit):
        os.remove(junit)
    return subprocess.run(command, cwd=build_dir, check=False).returncode


def not_run(case):
    """True for a test ctest could not run (its executable or a required file
    is missing); a test that skipped itself is marked "SKIP_..." and is no failure."""
    if case.get("status") != "notrun":
        return False
    skipped = case.find("skipped")
    return skipped is None or not (skipped.get("message") or "").startswith("SKIP_")


def failed_tests(junit):
    """(name, output) of each failed test in ctest's JUnit file."""
    root = ElementTree.parse(junit).getroot()
    failed = []
    for case in root.iter("testcase"):
        if case.get("status") == "fail" or case.find("failure") is not None or not_run(case):
            out = case.find("system-out")
            failed.append((case.get("name"), (out.text or "") if out is not None else ""))
    return failed


def tracer_crash_only(output):
    """True when the tracer's crash is the only fault `output` shows."""
    return TRACER_CRASH in output and not any(fault in output for fault in OTHER_FAULTS)


def name_regex(names):
    """A ctest -R expression that selects exactly `names`."""
    return "^(" + "|".join(re.escape(n) for n in names) + ")$"


def listed(names):
    return "\n".join("  " + n for n in names)


def main(argv):
    if len(argv) < 2 or argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if len(argv) >= 2 else 2
    build_dir, args = argv[1], argv[2:]
    junit = os.path.abspath(os.path.join(build_dir, "Testing", "sanitizer-tests.xml"))
    if run_ctest(build_dir, junit, args) == 0:
        return 0
    try:
        failed = failed_tests(junit)
    except (OSError, ElementTree.ParseError) as error:
        say(f"the failed tests cannot be told from ctest's report {junit}: {error}")
        return 1
    if not failed:
        say("ctest failed, but its report names no failed test")
        return 1
    crashed = [name for name, output in failed if tracer_crash_only(output)]
    others = [name for name, output in failed if not tracer_crash_only(output)]
    if others:
        say("failed (not a crash of the leak checker's tracer alone, no rerun):\n" +
            listed(others))
        return 1
    say("the leak checker's tracer crashed at the end of these tests; they run once more:\n" +
        listed(crashed))
    rerun_junit = os.path.join(os.path.dirname(junit), "sanitizer-tests-rerun.xml")
    if run_ctest(build_dir, rerun_junit, args + ["--no-tests=error", "-R", name_regex(crashed)]) != 0:
        try:
            again = [name for name, _ in failed_tests(rerun_junit)]
        except (OSError, ElementTree.ParseError):
            again = crashed
        say("failed again on the rerun:\n" + listed(again))
        return 1
    say("passed only on the rerun:\n" + listed(crashed))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
