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
    failed = len(result.failures) + len(result.errors)
    print("e2e: %d passed, %d failed" % (result.testsRun - failed, failed))
    sys.exit(0 if result.wasSuccessful() else 1)
