#!/usr/bin/env bash
# Installs what is missing, builds the native tests, the native Linux program and the Windows
# program and their packages, runs every suite.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$ROOT/scripts/setup.sh"

echo "== Formatting"
clang-format --dry-run --Werror $(cd "$ROOT" && git ls-files '*.cpp' '*.h' | sed "s|^|$ROOT/|")

echo "== Python lint"
pyflakes3 $(cd "$ROOT" && git ls-files '*.py' | sed "s|^|$ROOT/|")

echo "== Native tests"
(cd "$ROOT" && cmake --preset native >/dev/null && cmake --build --preset native -j "$(nproc)" &&
  ctest --preset native -j "$(nproc)")

echo "== The Debian package of the native program"
package_deb

echo "== Native program end to end: XEmbed tray, StatusNotifierItem, GNOME Shell, the Debian package"
python3 "$ROOT/e2e/native/run.py"

echo "== Fuzzing the settings reader and the interval rule"
FUZZ_SECONDS="${FUZZ_SECONDS:-30}" bash "$ROOT/scripts/fuzz.sh"

echo "== Windows program, its zip and setup, and the end-to-end suite under Wine"
build_windows "-DVEXTORIN_TEST_MINUTE_MS=200;40"
package_windows
python3 "$ROOT/e2e/run.py"
