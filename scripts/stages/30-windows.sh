#!/usr/bin/env bash
# Cross-builds tarnwick.dll with MinGW-w64 (preset mingw) and runs its tests
# under Wine in a fresh, throw-away prefix. Any failure, Wine's included,
# fails the stage.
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
cmake --preset mingw
cmake --build --preset mingw -j "$jobs"
ctest --preset mingw -j "$jobs"
