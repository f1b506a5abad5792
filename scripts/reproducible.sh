#!/usr/bin/env bash
# Checks that the packages are reproducible, as Debian's reproducible-builds practice checks
# it: the packages already built in build/ (by test.sh or package.sh) are compared byte for byte
# with a second build of the same source made elsewhere, with a clock 400 days ahead, another
# umask, time zone and locale, and the source files' times and the build folder's path changed.
# The second build is told the first one's SOURCE_DATE_EPOCH, as a rebuilder is; the first one
# took it from the commit. Then `sha256sum -c` checks the second set against the first's
# SHA256SUMS, as a user checks a download. When something differs, diffoscope (when installed)
# shows where.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

work="$(mktemp -d /tmp/vextorin-reproducible.XXXXXX)"
trap 'rm -rf "$work"' EXIT

first="$work/first"
collect_packages "$first"
epoch="$(cat "$ROOT/build/win/source-date-epoch")"
if [ "$epoch" != "$(cat "$ROOT/build/linux/source-date-epoch")" ]; then
  echo "build/win and build/linux were configured for different times: build both again" >&2
  exit 1
fi

# The source as the first build saw it, uncommitted changes included, in a path with a space.
other="$work/elsewhere, later/vextorin"
mkdir -p "$other"
(cd "$ROOT" && git ls-files -z -co --exclude-standard | tar --null -T - -cf -) |
  (cd "$other" && tar -xf - --touch)

echo "== A second build in $other: 400 days later (faketime), umask 077, TZ=Pacific/Kiritimati"
(
  export TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 SOURCE_DATE_EPOCH="$epoch"
  # Only what the packages need: neither the tests' helpers nor the benchmarks' yardsticks.
  # NO_FAKE_STAT: only the clock moves; files keep the times they have, which faketime would
  # otherwise move too as it reports them.
  NO_FAKE_STAT=1 faketime -f +400d bash -c 'umask 077 && source "$1/scripts/common.sh" &&
    build_windows -DVEXTORIN_TESTS=OFF -DVEXTORIN_BENCH=OFF && package_windows && package_deb &&
    collect_packages "$2"' second "$other" "$work/second"
) >"$work/second.log" 2>&1 || {
  tail -40 "$work/second.log" >&2
  exit 1
}

passed=0
failed=0
for path in "$first"/*; do
  name="$(basename "$path")"
  if cmp -s "$path" "$work/second/$name"; then
    echo "same bytes: $name"
    passed=$((passed + 1))
  else
    echo "DIFFERENT: $name"
    failed=$((failed + 1))
    if command -v diffoscope >/dev/null; then
      diffoscope --text - "$path" "$work/second/$name" | head -80 || true
    else
      cmp "$path" "$work/second/$name" || true
    fi
  fi
done
# The two sets hold the same names.
if [ "$(cd "$first" && ls)" != "$(cd "$work/second" && ls)" ]; then
  echo "DIFFERENT sets: $(cd "$first" && ls | tr '\n' ' ')/ $(cd "$work/second" && ls | tr '\n' ' ')"
  failed=$((failed + 1))
fi

# The second set checked against the first set's list, by the tool a user runs.
if (cd "$work/second" && cp "$first/SHA256SUMS" SHA256SUMS.first && sha256sum -c SHA256SUMS.first); then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi
echo "reproducible: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
