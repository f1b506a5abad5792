#!/usr/bin/env bash
# The long run (about ten minutes): a thousand ticks of a half-second minute under Wine.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ROOT/scripts/setup.sh" test
build_windows "-DVEXTORIN_TEST_MINUTE_MS=200;40;500"
(cd "$ROOT" && python3 -m e2e.run "soak_*.py")
