"""Runs the native program's end-to-end suite and closes with one 'N passed, N failed' line."""

import os
import sys

import harness
import xsession

if __name__ == "__main__":
    pattern = sys.argv[1] if len(sys.argv) > 1 else "test_*.py"
    sys.exit(xsession.run_suite("e2e-native", os.path.dirname(os.path.abspath(__file__)),
                                harness.Display, pattern))
