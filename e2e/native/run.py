"""Runs the native program's end-to-end suite and closes with one 'N passed, N failed' line."""

import os
import sys

import harness
import xsession

if __name__ == "__main__":
    # A pattern of file names (every test_*.py by default), or tests by name: module.Class.test.
    args = sys.argv[1:]
    names = [a for a in args if "." in a and not a.endswith(".py")]
    pattern = next((a for a in args if a not in names), "test_*.py")
    sys.exit(xsession.run_suite("e2e-native", os.path.dirname(os.path.abspath(__file__)),
                                harness.Display, pattern, names))
