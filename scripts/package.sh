#!/usr/bin/env bash
# Installs what is missing, builds the release programs and writes every package to dist/:
# the Windows zip and setup, and the Debian package of the native program, with SHA256SUMS.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$ROOT/scripts/setup.sh" package
build_windows -DVEXTORIN_TEST_MINUTE_MS=
package_windows
package_deb

collect_packages "$ROOT/dist"
echo "Packages in $ROOT/dist:"
ls -l "$ROOT/dist"
cat "$ROOT/dist/SHA256SUMS"
