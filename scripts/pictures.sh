#!/usr/bin/env bash
# Takes the README's pictures (docs/*.png) from the real programs, the Windows one under Wine and
# the native Linux one, each in a virtual display, and says which of them changed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ROOT/scripts/setup.sh" test
build_windows
(cd "$ROOT" && python3 -m e2e.pictures)
build_native
(cd "$ROOT" && VEXTORIN_NATIVE_BUILD="$ROOT/build/linux" python3 -m e2e.native.pictures)
