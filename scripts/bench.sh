#!/usr/bin/env bash
# Builds vextorin.exe and the bare reference tray program in release and measures both under
# Wine: size, memory, start-up, idle CPU and launch latency. Writes the table into README.md.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ROOT/scripts/setup.sh"
build_windows "-DVEXTORIN_TEST_MINUTE_MS=20"
python3 "$ROOT/bench/bench.py"
