#!/usr/bin/env bash
# Installs what is missing, builds the native tests, the native Linux program and the Windows
# program and their packages, runs every suite. With --quick, for daily work: the unit tests of
# both programs and one pass end to end of each (the tray, the window, a run), with little more
# than run.sh installs.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

if [ "${1:-}" = "--quick" ]; then
  bash "$ROOT/scripts/setup.sh" quick
  started=$SECONDS
  echo "== Native tests: the core's and the Qt adapter's"
  (cd "$ROOT" && cmake --preset native >/dev/null && cmake --build --preset native -j "$(nproc)" &&
    ctest --preset native -j "$(nproc)")
  echo "== Windows program"
  build_windows "-DVEXTORIN_TEST_MINUTE_MS=200;40"
  # The rocket clicked in the tray shows the window, OK saves what was typed, the command runs
  # at start and at each tick: under Wine, then natively.
  echo "== vextorin.exe end to end under Wine: the tray, the window, a run"
  (cd "$ROOT" && python3 -m e2e.run \
    test_settings_window.SettingsWindowTest.test_tray_click_shows_the_window_centred_with_its_gradient \
    test_settings_window.SettingsWindowTest.test_ok_hides_and_saves_what_was_typed \
    test_launcher.LauncherTest.test_command_line_with_arguments_runs_at_start_and_every_interval)
  echo "== The native program end to end: the tray, the window, a run"
  (cd "$ROOT" && python3 -m e2e.native.run \
    test_xembed.SettingsWindowTest.test_tray_click_shows_the_window_centred_with_its_gradient \
    test_xembed.SettingsWindowTest.test_enter_and_ok_hide_and_save_what_was_typed \
    test_xembed.LauncherTest.test_command_runs_at_start_and_every_minute_in_the_settings_folder)
  echo "quick tests passed in $((SECONDS - started)) s"
  exit 0
elif [ -n "${1:-}" ]; then
  echo "usage: bash scripts/test.sh [--quick]" >&2
  exit 2
fi

bash "$ROOT/scripts/setup.sh" test

echo "== The install lists: each script's is what its job uses"
python3 "$ROOT/tests/setup/test_install_lists.py"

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
