#!/usr/bin/env bash
# Installs what is missing, builds the release programs and writes every package to dist/:
# the Windows zip and setup, and the Debian package of the native program.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$ROOT/scripts/setup.sh"
build_windows -DVEXTORIN_TEST_MINUTE_MS=
package_windows
package_deb

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$ROOT/build/win/CMakeCache.txt")"
mkdir -p "$ROOT/dist"
cp "$ROOT/build/win/vextorin-$version-win32.zip" "$ROOT/build/win/vextorin-$version-setup.exe" \
  "$ROOT"/build/linux/vextorin_"${version}"_*.deb "$ROOT/dist/"
echo "Packages in $ROOT/dist:"
ls -l "$ROOT/dist"
