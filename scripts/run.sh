#!/usr/bin/env bash
# Installs what is missing, builds vextorin.exe and starts it under Wine; with --native, builds
# and starts the native Linux program instead.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

native=false
if [ "${1:-}" = "--native" ]; then
  native=true
elif [ -n "${1:-}" ]; then
  echo "usage: bash scripts/run.sh [--native]" >&2
  exit 2
fi

if $native; then
  bash "$ROOT/scripts/setup.sh" run-native
  build_native
else
  bash "$ROOT/scripts/setup.sh" run
  build_windows -DVEXTORIN_TEST_MINUTE_MS=
fi
folder="${VEXTORIN_FOLDER:-$ROOT/build/run}"
mkdir -p "$folder"

free_display() {
  local n
  for n in ${VEXTORIN_DISPLAY_NUMBER:-} $(seq 90 140); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
      echo ":$n"
      return
    fi
  done
  echo ":141"
}

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap cleanup EXIT INT TERM

if [ -n "${DISPLAY:-}" ]; then
  echo "Starting Vextorin in your display $DISPLAY; settings in $folder/vextorin.cfg"
else
  DISPLAY="$(free_display)"
  export DISPLAY
  Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
  trayer --edge bottom --align right --widthtype pixel --width 200 --heighttype pixel \
    --height 32 --transparent false --tint 0x808080 >/dev/null 2>&1 &
  pids+=($!)
  echo "No \$DISPLAY: starting Vextorin in the virtual display $DISPLAY with a tray host (trayer);"
  echo "settings in $folder/vextorin.cfg. Ctrl+C stops it."
  headless=1
fi
cd "$folder"
if $native; then
  "$ROOT/build/linux/vextorin" &
  icon='"vextorin[^"]*" "Vextorin"'
else
  prepare_prefix
  wine "$ROOT/build/win/vextorin.exe" &
  icon='"explorer\.exe" "explorer\.exe"'
fi
pids+=($!)
if [ -n "${headless:-}" ]; then
  # Nobody can see this display: show what it shows once the icon is in the tray.
  if at="$(cd "$ROOT" && python3 -m scripts.tray_icon_at "$icon")"; then
    shot="$folder/screenshot.png"
    import -window root "$shot"
    echo "Vextorin is running; its icon is in the tray. Screenshot of the display: $shot"
    echo "Click the icon to show the settings window:  DISPLAY=$DISPLAY xdotool mousemove $at click 1"
  else
    echo "No tray icon after 60 s; what the display shows is in $folder/screenshot.png" >&2
    import -window root "$folder/screenshot.png"
  fi
  echo "Take another with:  DISPLAY=$DISPLAY import -window root $folder/another.png"
fi
wait "${pids[-1]}"
