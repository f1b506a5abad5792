"""Runs the native program's end-to-end suite and closes with one 'N passed, N failed' line."""

import os
import sys
import unittest

import harness

if __name__ == "__main__":
    pattern = sys.argv[1] if len(sys.argv) > 1 else "test_*.py"
    suite = unittest.defaultTestLoader.discover(os.path.dirname(os.path.abspath(__file__)),
                                                pattern=pattern)
    try:
        result = unittest.TextTestRunner(verbosity=2).run(suite)
    finally:
        harness.Display.stop()
    failed = len({id(getattr(test, "test_case", test)) for test, _ in result.failures + result.errors})
    print("e2e-native: %d passed, %d failed" % (result.testsRun - failed, failed))
    sys.exit(0 if result.wasSuccessful() else 1)
