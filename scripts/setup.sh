#!/usr/bin/env bash
# Installs what one job needs, when it is missing:
#   bash scripts/setup.sh [--list] [JOB...]
# JOB is run (vextorin.exe under Wine), run-native (the native program), package (every
# package), quick (the quick tests) or test (everything: every suite; the default).
# As root it installs without asking; otherwise it prints the one command to run and stops.
# --list prints, one a line, what the jobs would install on a machine that has none of it.
set -euo pipefail

have() { command -v "$1" >/dev/null 2>&1; }
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# The fuzzer runtime has its own package on Debian; elsewhere it comes with clang.
fuzzer_links() {
  have clang++ && echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
    clang++ -x c++ -fsanitize=fuzzer,address - -o /dev/null >/dev/null 2>&1
}

# Each package once, in the group of what uses it, with how to tell it is there already
# (a program found on PATH counts, however it came).
packages=()
add() {  # group package [test...]; without a test: the package is installed
  local group="$1" package="$2"
  shift 2
  [ $# -gt 0 ] || set -- installed "$package"
  packages+=("$group $package $*")
}
# Building: CMake and make; Python draws the icons and lays out the packages.
add build cmake have cmake
add build make have make
add build python3 have python3
# vextorin.exe: MinGW-w64's 32-bit compiler and resource compiler.
add windows g++-mingw-w64-i686-win32 have i686-w64-mingw32-g++-win32
add windows binutils-mingw-w64-i686 have i686-w64-mingw32-windres
# Its run under Wine (32-bit), with Wine's own faces and the closest free ones to those the
# windows name (mapped in the prefix).
add wine wine have wine
add wine wine32:i386
add wine fonts-wine
add wine fonts-liberation
add wine fonts-comic-neue
# The native program.
add native g++ have g++
add native qt6-base-dev
# A display nobody sees, with a tray host, for a machine without one; xwininfo finds the
# docked icon, import takes the screenshot, xdotool is the click run.sh tells of.
add headless xvfb have Xvfb
add headless trayer have trayer
add headless x11-utils have xwininfo
add headless imagemagick
add headless xdotool have xdotool
# The unit tests: GoogleTest, and the Qt adapter's under a private Xvfb (xvfb-run wants xauth).
add unit libgtest-dev test -f /usr/include/gtest/gtest.h
add unit libgmock-dev test -f /usr/include/gmock/gmock.h
add unit xauth have xauth
# The end-to-end suites: keys beyond ASCII (xmodmap), and a private session bus.
add e2e x11-xserver-utils have xmodmap
add e2e dbus-daemon have dbus-daemon
# Real desktop clients for the native suite: Xfce's panel and window manager; KDE Plasma on
# X11, LXQt on Openbox, tint2 on Openbox, software GL for KWin and plasmashell, a GTK program
# to type into; sway with swaybar as the tray, with and without XWayland, and weston; grim and
# wtype to see and type, Qt's Wayland platform, and the client library and scanner for the
# suite's mouse; GNOME Shell with Ubuntu's AppIndicator extension.
add desktops xfce4-panel have xfce4-panel
add desktops xfwm4 have xfwm4
add desktops plasma-workspace have startplasma-x11
add desktops plasma-desktop
add desktops kwin-x11 have kwin_x11
add desktops lxqt-session have startlxqt
add desktops lxqt-panel have lxqt-panel
add desktops openbox have openbox
add desktops tint2 have tint2
add desktops libgl1-mesa-dri
add desktops gir1.2-gtk-3.0
add desktops python3-gi
add desktops sway have sway
add desktops xwayland have Xwayland
add desktops weston have weston
add desktops grim have grim
add desktops wtype have wtype
add desktops qt6-wayland
add desktops libwayland-dev eval 'have wayland-scanner && [ -f /usr/include/wayland-client.h ]'
add desktops gnome-shell have gnome-shell
add desktops gnome-shell-extension-appindicator
# The accessibility bus, a reader for it, and a real screen reader speaking through eSpeak NG.
add access at-spi2-core
add access python3-pyatspi
add access orca have orca
add access speech-dispatcher have speech-dispatcher
# Its espeak-ng module, which speech-dispatcher only recommends.
add access speech-dispatcher-espeak-ng
add access espeak-ng have espeak-ng
# Formatting, Python lint, the core built with clang and the fuzzers.
add lint clang-format have clang-format
add lint pyflakes3 have pyflakes3
add clang clang have clang++
add clang libclang-rt-dev fuzzer_links
# Making the packages: the Windows setup (NSIS), the Debian package's dependencies
# (dpkg-shlibdeps).
add package nsis have makensis
add package dpkg-dev have dpkg-shlibdeps
# Checking them: Debian's package checks and hardening check, the menu entry and AppStream
# validators, the manual page's reader, a desktop's autostart.
add package-checks lintian have lintian
add package-checks devscripts have hardening-check
add package-checks desktop-file-utils have desktop-file-validate
add package-checks appstream have appstreamcli
add package-checks man-db have man
add package-checks dex have dex
# The reproducibility check: a second build under a clock moved ahead, and what shows where two
# packages differ.
add reproducible faketime have faketime
add reproducible diffoscope-minimal have diffoscope

# The groups each job uses; headless only when there is no display to show the program in.
headless=""
[ -n "${DISPLAY:-}" ] || headless=headless
job_groups() {
  case "$1" in
    run) echo "build windows wine $headless" ;;
    run-native) echo "build native $headless" ;;
    package) echo "build windows native package" ;;
    quick) echo "build windows wine native headless unit e2e" ;;
    test) echo "build windows wine native headless unit e2e desktops access lint clang package package-checks reproducible" ;;
    *) return 1 ;;
  esac
}

list=false
jobs=()
for arg in "$@"; do
  case "$arg" in
    --list) list=true ;;
    -*) echo "usage: bash scripts/setup.sh [--list] [run|run-native|package|quick|test]..." >&2; exit 2 ;;
    *) jobs+=("$arg") ;;
  esac
done
[ ${#jobs[@]} -gt 0 ] || jobs=(test)
groups=" "
for job in "${jobs[@]}"; do
  if ! these="$(job_groups "$job")"; then
    echo "setup.sh: no job named '$job' (run, run-native, package, quick, test)" >&2
    exit 2
  fi
  groups+="$these "
done

need=()
for entry in "${packages[@]}"; do
  read -r group package check <<<"$entry"
  [[ "$groups" == *" $group "* ]] || continue
  if $list || ! eval "$check" >/dev/null 2>&1; then
    need+=("$package")
  fi
done

if $list; then
  [ ${#need[@]} -eq 0 ] || printf '%s\n' "${need[@]}"
  exit 0
fi
if [ ${#need[@]} -eq 0 ]; then
  exit 0
fi

i386=""
if [[ " ${need[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  i386="dpkg --add-architecture i386 && "
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Vextorin needs packages that are not installed: ${need[*]}" >&2
  echo "Install them with:" >&2
  echo "  sudo sh -c '${i386}apt-get update && apt-get install -y --no-install-recommends ${need[*]}'" >&2
  exit 1
fi

echo "Installing: ${need[*]}"
[ -n "$i386" ] && dpkg --add-architecture i386
export DEBIAN_FRONTEND=noninteractive
# Another install (a second checkout's set-up) may hold the package lock for a while.
lock=(-o DPkg::Lock::Timeout=600)
apt-get "${lock[@]}" update -qq
available=()
for package in "${need[@]}"; do
  if apt-cache show "$package" >/dev/null 2>&1; then
    available+=("$package")
  else
    echo "Not in this system's package lists, skipped: $package" >&2
  fi
done
apt-get "${lock[@]}" install -y -qq --no-install-recommends "${available[@]}" </dev/null
