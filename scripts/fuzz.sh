#!/usr/bin/env bash
# Builds the libFuzzer targets with ASan and UBSan, replays the kept regression inputs, then
# fuzzes each target for a bounded time (FUZZ_SECONDS each, 30 by default).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${FUZZ_SECONDS:-30}"
out="$ROOT/build/fuzz"

(cd "$ROOT/fuzz" && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j "$(nproc)")

status=0
for target in settings interval; do
  fuzzer="$out/${target}_fuzzer"
  regressions=("$ROOT/fuzz/regressions/$target"/*)
  if [ -e "${regressions[0]}" ]; then
    "$fuzzer" "${regressions[@]}" >/dev/null 2>&1 || {
      echo "fuzz: $target fails a kept regression input" >&2
      status=1
    }
  fi
  corpus="$out/corpus-$target"
  mkdir -p "$corpus" "$out/crashes"
  cp -n "$ROOT/fuzz/corpus/$target"/* "$corpus"/
  if "$fuzzer" -max_total_time="$seconds" -artifact_prefix="$out/crashes/$target-" \
      -print_final_stats=1 "$corpus" >"$out/$target.log" 2>&1; then
    echo "fuzz: $target: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$out/$target.log"), no failure"
  else
    echo "fuzz: $target FAILED; the input is kept in $out/crashes/ (copy it to fuzz/regressions/$target/):" >&2
    tail -20 "$out/$target.log" >&2
    status=1
  fi
done
exit $status
