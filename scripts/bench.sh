#!/usr/bin/env bash
# Builds vextorin.exe and the bare reference tray program in release and measures both under
# Wine: size, memory, start-up, idle CPU and launch latency. With --native, builds the native
# Linux program and the bare Qt tray program instead and measures those. Writes the table into
# docs/performance.md.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ROOT/scripts/setup.sh" test
if [ "${1:-}" = "--native" ]; then
  (cd "$ROOT" && cmake --preset linux-bench >/dev/null &&
    cmake --build --preset linux-bench -j "$(nproc)")
  (cd "$ROOT" && VEXTORIN_NATIVE_BUILD="$ROOT/build/linux-bench" python3 -m bench.native.bench_native)
  exit 0
fi
build_windows "-DVEXTORIN_TEST_MINUTE_MS=20"
(cd "$ROOT" && python3 -m bench.bench)
