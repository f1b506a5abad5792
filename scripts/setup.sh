#!/usr/bin/env bash
# Installs what the build and the tests need, when it is missing.
# As root it installs without asking; otherwise it prints the command to run and stops.
set -euo pipefail

have() { command -v "$1" >/dev/null 2>&1; }
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

need=()
have cmake || need+=(cmake)
have g++ || need+=(g++)
have make || need+=(make)
have python3 || need+=(python3)
have i686-w64-mingw32-g++-win32 || need+=(g++-mingw-w64-i686-win32)
have i686-w64-mingw32-windres || need+=(binutils-mingw-w64-i686)
installed wine32:i386 || need+=(wine wine32:i386)
have Xvfb || need+=(xvfb)
have trayer || need+=(trayer)
have xdotool || need+=(xdotool)
have xwininfo || need+=(x11-utils)
have xmodmap || need+=(x11-xserver-utils)
installed imagemagick || need+=(imagemagick)
# Wine's own faces, and the closest free ones to those the windows name (mapped in the prefix).
installed fonts-wine || need+=(fonts-wine)
installed fonts-liberation || need+=(fonts-liberation)
installed fonts-comic-neue || need+=(fonts-comic-neue)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/gmock/gmock.h ] || need+=(libgmock-dev)
# The native program, its tests under a private Xvfb, and a private session bus.
installed qt6-base-dev || need+=(qt6-base-dev)
have xauth || need+=(xauth)
have dbus-daemon || need+=(dbus-daemon)
# Real desktop clients for the native suite: Xfce's panel and window manager, and the
# accessibility bus with a reader for it.
have xfce4-panel || need+=(xfce4-panel)
have xfwm4 || need+=(xfwm4)
installed at-spi2-core || need+=(at-spi2-core)
installed python3-pyatspi || need+=(python3-pyatspi)
# GNOME Shell on X11 and on Wayland (with Xwayland, and alone), Ubuntu's AppIndicator extension,
# and Mesa's software GL that the shell draws with.
have gnome-shell || need+=(gnome-shell)
installed gnome-shell-extension-appindicator || need+=(gnome-shell-extension-appindicator)
have Xwayland || need+=(xwayland)
installed libgl1-mesa-dri || need+=(libgl1-mesa-dri)
have clang-format || need+=(clang-format)
have pyflakes3 || need+=(pyflakes3)
have clang++ || need+=(clang)
# The packages: the Windows setup (NSIS), the Debian package's checks, a desktop's autostart.
have makensis || need+=(nsis)
have lintian || need+=(lintian)
have desktop-file-validate || need+=(desktop-file-utils)
have dex || need+=(dex)
have appstreamcli || need+=(appstream)
# The fuzzer runtime has its own package on Debian; elsewhere it comes with clang.
fuzzer_links() {
  echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
    clang++ -x c++ -fsanitize=fuzzer,address - -o /dev/null >/dev/null 2>&1
}
if ! have clang++ || ! fuzzer_links; then
  need+=(libclang-rt-dev)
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
