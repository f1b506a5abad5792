#!/usr/bin/env bash
# Checks that the packages are reproducible, as Debian's reproducible-builds practice checks
# it: the packages already built in build/ (by test.sh or package.sh) are compared byte for byte
# with a second build of the same source made elsewhere, with a clock 400 days ahead, another
# umask, time zone and locale, and the source files' times and the build folder's path changed.
# The second build is told the first one's SOURCE_DATE_EPOCH, as a rebuilder is; the first one
# took it from the commit. Then `sha256sum -c` checks the second set against the first's
# SHA256SUMS, as a user checks a download. A third build, from a source archive without .git
# and told the time, makes the same bytes too. When something differs, diffoscope (when
# installed) shows where.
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
compare() {  # folder of a set made again
  local path name
  for path in "$first"/*; do
    name="$(basename "$path")"
    if cmp -s "$path" "$1/$name"; then
      echo "same bytes: $name"
      passed=$((passed + 1))
    else
      echo "DIFFERENT: $name"
      failed=$((failed + 1))
      if command -v diffoscope >/dev/null; then
        diffoscope --text - "$path" "$1/$name" | head -80 || true
      else
        cmp "$path" "$1/$name" || true
      fi
    fi
  done
  # The two sets hold the same names.
  if [ "$(cd "$first" && ls)" != "$(cd "$1" && ls)" ]; then
    echo "DIFFERENT sets: $(cd "$first" && ls | tr '\n' ' ')/ $(cd "$1" && ls | tr '\n' ' ')"
    failed=$((failed + 1))
  fi
}
compare "$work/second"

# The second set checked against the first set's list, by the tool a user runs.
if (cd "$work/second" && cp "$first/SHA256SUMS" SHA256SUMS.first && sha256sum -c SHA256SUMS.first); then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi

# A source archive, as a release's source is downloaded: no .git, so no commit to take the time
# from. Pinned with SOURCE_DATE_EPOCH it makes the same bytes; left alone it says that it took
# the CHANGELOG's date instead. The archive is of the source the first build saw: the commit
# with the uncommitted changes and new files, as a tree through a private index.
archive="$work/from an archive/vextorin"
mkdir -p "$archive"
tree="$(cd "$ROOT" && export GIT_INDEX_FILE="$work/index" && git read-tree HEAD && git add -A &&
  git write-tree)"
git -C "$ROOT" archive --format=tar "$tree" | tar -x -C "$archive"
echo "== A build from a source archive (git archive, no .git) with SOURCE_DATE_EPOCH=$epoch"
(
  export SOURCE_DATE_EPOCH="$epoch"
  bash -c 'source "$1/scripts/common.sh" &&
    build_windows -DVEXTORIN_TESTS=OFF -DVEXTORIN_BENCH=OFF && package_windows && package_deb &&
    collect_packages "$2"' archived "$archive" "$work/archived"
) >"$work/archived.log" 2>&1 || {
  tail -40 "$work/archived.log" >&2
  exit 1
}
said() {  # log, what the configure step must have said about the time
  if grep -q -- "$2" "$1"; then
    echo "says where its time came from: $(grep -m1 "Packages stamped with" "$1" | sed 's/^-- //')"
    passed=$((passed + 1))
  else
    echo "DID NOT SAY where its time came from (wanted: $2):" >&2
    grep "stamped" "$1" >&2 || echo "(no word at all)" >&2
    failed=$((failed + 1))
  fi
}
said "$work/archived.log" "Packages stamped with .* ($epoch): SOURCE_DATE_EPOCH"
compare "$work/archived"
echo "== The archive configured without SOURCE_DATE_EPOCH"
env -u SOURCE_DATE_EPOCH cmake -S "$archive" -B "$work/unpinned" -DVEXTORIN_NATIVE=OFF \
  -DVEXTORIN_TESTS=OFF -DVEXTORIN_BENCH=OFF >"$work/unpinned.log" 2>&1
said "$work/unpinned.log" "CHANGELOG.md, for want of a commit (no .git here"

# A clone that another user owns, which git refuses to read unless told to: its time is still
# its commit's, and it says how it was read. Only root can give a clone to another user.
if [ "$(id -u)" -eq 0 ]; then
  echo "== A clone owned by another user (nobody)"
  git clone -q "$ROOT" "$work/theirs"
  chown -R nobody "$work/theirs"
  env -u SOURCE_DATE_EPOCH cmake -S "$work/theirs" -B "$work/theirs-build" -DVEXTORIN_NATIVE=OFF \
    -DVEXTORIN_TESTS=OFF -DVEXTORIN_BENCH=OFF >"$work/theirs.log" 2>&1
  said "$work/theirs.log" "($(cd "$ROOT" && git log -1 --format=%ct)): the commit's time (git log) (the clone belongs to another user"
else
  echo "(a clone owned by another user is tried only as root)"
fi

echo "reproducible: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
