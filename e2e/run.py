"""Runs the end-to-end suite and closes with one 'N passed, N failed' line."""

import sys
import unittest

import harness

if __name__ == "__main__":
    pattern = sys.argv[1] if len(sys.argv) > 1 else "test_*.py"
    suite = unittest.defaultTestLoader.discover(harness.os.path.dirname(__file__), pattern=pattern)
    try:
        result = unittest.TextTestRunner(verbosity=2).run(suite)
    finally:
        harness.Display.stop()
    # Subtests report one failure each; count the tests they belong to. A class whose set-up
    # failed ran none of its tests and counts once.
    owners = [getattr(test, "test_case", test) for test, _ in result.failures + result.errors]
    failed = {id(t) for t in owners if isinstance(t, unittest.TestCase)}
    not_run = sum(1 for t in owners if not isinstance(t, unittest.TestCase))
    print("e2e: %d passed, %d failed" % (result.testsRun - len(failed), len(failed) + not_run))
    sys.exit(0 if result.wasSuccessful() else 1)
