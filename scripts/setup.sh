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
# A screen reader as its users hear it: Orca, speaking through speech-dispatcher and espeak-ng.
have orca || need+=(orca)
have speech-dispatcher || need+=(speech-dispatcher)
installed speech-dispatcher-espeak-ng || need+=(speech-dispatcher-espeak-ng)
have espeak-ng || need+=(espeak-ng)
# Real desktops for the native suite, as their users start them: KDE Plasma on X11, LXQt on
# Openbox, tint2 on Openbox; software GL for KWin and plasmashell; a GTK program to type into
# and xmessage (x11-utils) for windows of other programs in their taskbars.
have startplasma-x11 || need+=(plasma-workspace)
installed plasma-desktop || need+=(plasma-desktop)
have kwin_x11 || need+=(kwin-x11)
have startlxqt || need+=(lxqt-session)
have lxqt-panel || need+=(lxqt-panel)
have openbox || need+=(openbox)
have tint2 || need+=(tint2)
installed libgl1-mesa-dri || need+=(libgl1-mesa-dri)
installed gir1.2-gtk-3.0 || need+=(gir1.2-gtk-3.0)
installed python3-gi || need+=(python3-gi)
# Wayland desktops for the native suite: sway with swaybar as the tray, with and without
# XWayland, and weston (weston-terminal is the program in use there); grim and wtype to see
# and type, Qt's Wayland platform, and the client library and scanner for the suite's mouse.
have sway || need+=(sway)
have Xwayland || need+=(xwayland)
have weston || need+=(weston)
have grim || need+=(grim)
have wtype || need+=(wtype)
installed qt6-wayland || need+=(qt6-wayland)
{ have wayland-scanner && [ -f /usr/include/wayland-client.h ]; } || need+=(libwayland-dev)
# GNOME Shell on X11 and on Wayland (with Xwayland, and alone) and Ubuntu's AppIndicator
# extension.
have gnome-shell || need+=(gnome-shell)
installed gnome-shell-extension-appindicator || need+=(gnome-shell-extension-appindicator)
have clang-format || need+=(clang-format)
have pyflakes3 || need+=(pyflakes3)
have clang++ || need+=(clang)
# The packages: the Windows setup (NSIS), the Debian package's checks, a desktop's autostart.
have makensis || need+=(nsis)
have lintian || need+=(lintian)
have desktop-file-validate || need+=(desktop-file-utils)
have dex || need+=(dex)
have appstreamcli || need+=(appstream)
# The Debian package's dependencies (dpkg-shlibdeps) and the changelog's reader.
have dpkg-shlibdeps || need+=(dpkg-dev)
# The reproducibility check: a second build under a clock moved ahead, and what shows where two
# packages differ.
have faketime || need+=(faketime)
have diffoscope || need+=(diffoscope-minimal)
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
