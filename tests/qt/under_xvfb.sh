#!/usr/bin/env bash
# Runs a program in a private Xvfb, on a display of its own in :150 to :159.
set -euo pipefail
for n in $(seq 150 159); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
    exec xvfb-run -n "$n" -s "-screen 0 1024x768x24 -nolisten tcp" "$@"
  fi
done
echo "no free display in :150 to :159" >&2
exit 1
