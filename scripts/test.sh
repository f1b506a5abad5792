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

echo "== The core alone with clang, without Qt: its tests and the layer checks"
(cd "$ROOT" && cmake --preset core-clang >/dev/null && cmake --build --preset core-clang -j "$(nproc)" &&
  ctest --preset core-clang -j "$(nproc)")

echo "== The Debian package of the native program"
package_deb

echo "== Native program end to end: XEmbed tray, StatusNotifierItem, GNOME Shell, the Debian package"
(cd "$ROOT" && python3 -m e2e.native.run)

echo "== Fuzzing the settings reader and the interval rule"
FUZZ_SECONDS="${FUZZ_SECONDS:-30}" bash "$ROOT/scripts/fuzz.sh"

echo "== Windows program, its zip and setup"
build_windows "-DVEXTORIN_TEST_MINUTE_MS=200;40"
package_windows

echo "== The packages are reproducible: a second build elsewhere makes the same bytes"
bash "$ROOT/scripts/reproducible.sh"

echo "== The Windows program, its zip and its setup end to end under Wine"
(cd "$ROOT" && python3 -m e2e.run)
