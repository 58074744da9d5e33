"""Runs the unittest cases of the calling script and ends with the line the
test command reads (run-tests.sh, run_summarised):

    NAME: N passed, F failed, S skipped

A test with failing subtests counts once. The exit status is 0 only when
every test passed, at least one ran and none was skipped.
"""

import sys
import unittest


def run(name, argv):
    """unittest.main over the __main__ module with `argv` (names of tests,
    say); returns the exit status."""
    program = unittest.main(module="__main__", argv=[sys.argv[0], "-v", *argv], exit=False)
    result = program.result
    failed = {t.id().split(" ")[0] for t, _ in result.failures + result.errors}
    skipped = len(result.skipped)
    passed = result.testsRun - len(failed) - skipped
    print(f"{name}: {passed} passed, {len(failed)} failed, {skipped} skipped")
    return 0 if result.wasSuccessful() and result.testsRun > 0 and not skipped else 1
