# Shared by run.sh and test.sh.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="$ROOT/build/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko: nothing to download, and no dialog asking for them.
export WINEDLLOVERRIDES="mscoree,mshtml="

build_windows() {  # extra cmake arguments
  cmake -S "$ROOT" -B "$ROOT/build/win" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build "$ROOT/build/win" -j "$(nproc)"
}

prepare_prefix() {
  if [ ! -e "$WINEPREFIX/.vextorin-ready" ] || [ ! -e "$WINEPREFIX/.vextorin-fonts" ]; then
    echo "Creating the private Wine prefix in $WINEPREFIX (once)"
    VEXTORIN_E2E_DISPLAY="$DISPLAY" python3 -c "import sys; sys.path.insert(0, '$ROOT/e2e'); import harness; harness.prepare_prefix()"
  fi
}

# The native Linux program, optimised, without the test builds.
build_native() {  # extra cmake arguments
  cmake -S "$ROOT" -B "$ROOT/build/linux" -DCMAKE_BUILD_TYPE=Release \
    -DVEXTORIN_NATIVE_TEST_MINUTE_MS= "$@" >/dev/null
  cmake --build "$ROOT/build/linux" -j "$(nproc)" --target vextorin
}

# The Windows zip and setup, from the Windows build made by build_windows.
package_windows() {
  cmake --build "$ROOT/build/win" --target package setup
}

# The Debian package of the native program: its release build and what the package adds.
package_deb() {
  build_native -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
  cmake --build "$ROOT/build/linux" -j "$(nproc)" --target linux_package_files
  (cd "$ROOT/build/linux" && cpack -G DEB >/dev/null)
}
