# Shared by run.sh and test.sh.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="$ROOT/build/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko: nothing to download, and no dialog asking for them.
export WINEDLLOVERRIDES="mscoree,mshtml="

# The build folders and their settings are the presets of CMakePresets.json.
build_windows() {  # extra cmake arguments
  (cd "$ROOT" && cmake --preset windows-release "$@" >/dev/null &&
    cmake --build --preset windows-release -j "$(nproc)")
}

prepare_prefix() {
  if [ ! -e "$WINEPREFIX/.vextorin-ready" ] || [ ! -e "$WINEPREFIX/.vextorin-fonts" ]; then
    echo "Creating the private Wine prefix in $WINEPREFIX (once)"
    (cd "$ROOT" && VEXTORIN_E2E_DISPLAY="$DISPLAY" python3 -c "from e2e import harness; harness.prepare_prefix()")
  fi
}

# The native Linux program, optimised, without the tests or the benchmarks.
build_native() {  # extra cmake arguments
  (cd "$ROOT" && cmake --preset linux-release "$@" >/dev/null &&
    cmake --build --preset linux-release -j "$(nproc)")
}

# The Windows zip and setup, from the Windows build made by build_windows.
package_windows() {
  cmake --build "$ROOT/build/win" --target zip setup
}

# The Debian package of the native program: its release build and what the package adds.
package_deb() {
  build_native -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
  cmake --build "$ROOT/build/linux" -j "$(nproc)" --target linux_package_files
  # cpack gives the members of the .deb's outer archive the modes its files got from the umask.
  (cd "$ROOT/build/linux" && umask 022 && cpack -G DEB >/dev/null)
}

# Every package a release offers, as built by package_windows and package_deb, into the array
# `packages`.
built_packages() {
  local version
  version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$ROOT/build/win/CMakeCache.txt")"
  packages=("$ROOT/build/win/vextorin-$version-win32.zip" "$ROOT/build/win/vextorin-$version-setup.exe"
    "$ROOT"/build/linux/vextorin_"$version"_*.deb)
}

# Copies the packages into a folder of their own, emptied first, with SHA256SUMS listing them,
# which `sha256sum -c SHA256SUMS` checks beside the files.
collect_packages() {  # folder
  built_packages
  rm -rf "$1"
  mkdir -p "$1"
  cp "${packages[@]}" "$1/"
  (cd "$1" && export LC_ALL=C && names=(*) && sha256sum -- "${names[@]}" >SHA256SUMS)
}
