#!/usr/bin/env bash
# Cross-builds both Windows modules with MinGW-w64, tarnwick.dll on the
# Universal C Runtime (preset windows-ucrt, the default) and on msvcrt.dll
# (preset windows-msvcrt), and runs the tests of each under Wine in one fresh,
# throw-away prefix. Each suite also loads the other's DLL and expects the
# runtime-sharing checks to fail with it. Any failure, Wine's included, fails
# the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."

prefix=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-wine.XXXXXX")
export WINEPREFIX=$prefix WINEDEBUG=-all
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
cleanup() {
  # Stop the prefix's wineserver before its folder goes.
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT

jobs=$(nproc)
cmake --preset windows-ucrt -DTARNWICK_OTHER_RUNTIME_MODULE="$PWD/build/windows-msvcrt/tarnwick.dll"
cmake --preset windows-msvcrt -DTARNWICK_OTHER_RUNTIME_MODULE="$PWD/build/windows-ucrt/tarnwick.dll"
cmake --build --preset windows-ucrt -j "$jobs"
cmake --build --preset windows-msvcrt -j "$jobs"
ctest --preset windows-ucrt -j "$jobs"
ctest --preset windows-msvcrt -j "$jobs"
