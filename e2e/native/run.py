"""Runs the native program's end-to-end suite; closes with one 'N passed, N failed, N skipped' line:
python3 -m e2e.native.run [file pattern] from the repository's root."""

import sys

from .. import xsession
from . import harness

if __name__ == "__main__":
    pattern = sys.argv[1] if len(sys.argv) > 1 else "test_*.py"
    sys.exit(xsession.run_suite("e2e-native", __package__, harness.Display, pattern))
