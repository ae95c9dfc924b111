#!/usr/bin/env bash
# Bits across builds: the module built by g++ at -O0, by g++ at -O3 with
# -march=native and by clang++ at -O2 must each reproduce the golden table.
# Each build holds only the module and the golden test.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=${TARNWICK_BUILD_ROOT:-build}
jobs=$(nproc)

builds=(
  "gcc-O0|gcc|g++|-O0"
  "gcc-O3-native|gcc|g++|-O3 -march=native"
  "clang-O2|clang|clang++|-O2"
)

for build in "${builds[@]}"; do
  IFS='|' read -r name cc cxx flags <<<"$build"
  dir="$root/bits-$name"
  echo "-- $name: $cxx $flags"
  cmake -S . -B "$dir" -G Ninja -Wno-dev \
    -DCMAKE_BUILD_TYPE= \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DTARNWICK_BUILD_TOOLS=OFF -DTARNWICK_BUILD_BENCH=OFF >/dev/null
  cmake --build "$dir" -j "$jobs" --target golden_test
  ctest --test-dir "$dir" -R '^GoldenTable\.' --output-on-failure --no-tests=error
done
