#!/usr/bin/env bash
# The README's first command on a machine with only CMake and a C++
# compiler: run as written in a copy of the sources, with neither a generator
# nor a parallel level chosen in the environment (so CMake takes its default
# generator, not Ninja, and the build preset alone makes the build parallel)
# and CMake told to find none of the packages such a machine lacks
# (GoogleTest, Benchmark, zlib's headers, htslib). The default preset builds the
# module, the inference library and the command line only: no test, no
# benchmark.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=${TARNWICK_BUILD_ROOT:-build}
copy="$root/first-command"

command=$(awk '/^## Installation/ { section = 1 }
               section && /^```sh/ { getline; print; exit }' README.md)
case "$command" in
  "cmake --preset default "*) ;;
  *) echo "the README's first command is not the default preset's build: $command" >&2; exit 1 ;;
esac
absent="-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"
absent+=" -DCMAKE_DISABLE_FIND_PACKAGE_ZLIB=ON -DCMAKE_DISABLE_FIND_PACKAGE_HTSlib=ON"
run=${command/cmake --preset default /cmake --preset default $absent }

rm -rf "$copy"
mkdir -p "$copy"
git ls-files -z | xargs -0 cp --parents -t "$copy"
echo "-- $command"
out=$(cd "$copy" && env -u CMAKE_GENERATOR -u CMAKE_BUILD_PARALLEL_LEVEL bash -c "$run" 2>&1) || {
  echo "$out" | tail -n 40 >&2
  echo "the README's first command failed" >&2
  exit 1
}
grep -q '^CMAKE_GENERATOR:INTERNAL=Unix Makefiles$' "$copy/build/default/CMakeCache.txt" || {
  echo "the default preset did not fall back to CMake's default generator" >&2
  exit 1
}
grep -q '^BUILD_TESTING:BOOL=OFF$' "$copy/build/default/CMakeCache.txt" &&
  grep -q '^TARNWICK_BUILD_BENCH:BOOL=OFF$' "$copy/build/default/CMakeCache.txt" || {
  echo "the default preset builds the tests or the benchmarks" >&2
  exit 1
}
echo "$out" | tail -n 2
echo "$out" | tail -n 1 | grep -q $'^0.3\t0.1\t0.5\t0.2\t0.31220000170023809\t' || {
  echo "the README's first command did not print the probabilities" >&2
  exit 1
}
