"""Runs the end-to-end suite and closes with one 'N passed, N failed, N skipped' line:
python3 -m e2e.run [file pattern | module.Class.test ...] from the repository's root."""

import sys

from . import harness, xsession

if __name__ == "__main__":
    # A pattern of file names (every test_*.py by default), or tests by name: module.Class.test.
    args = sys.argv[1:]
    names = [a for a in args if "." in a and not a.endswith(".py")]
    pattern = next((a for a in args if a not in names), "test_*.py")
    sys.exit(xsession.run_suite("e2e", __package__, harness.Display, pattern, names))
