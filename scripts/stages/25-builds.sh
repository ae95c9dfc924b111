#!/usr/bin/env bash
# Bits across builds: the module built by g++ at -O0, by g++ at -O3 with
# -march=native and by clang++ at -O2 must each reproduce the golden table.
# Each build holds only the module and the golden test.
#
# A build by a foreign build system (R, for one) uses flags the module does
# not choose. The builds with appended flags pass them after the module's
# own (scripts/append-flags), so they have the last word: contraction into
# fused multiply-adds (-ffp-contract=fast with -mfma or -march=native) and
# reassociation. The guards in src/module/arithmetic.hpp must keep every bit,
# and the module's object code must hold no fused multiply-add.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=${TARNWICK_BUILD_ROOT:-build}
jobs=$(nproc)

# -mfma only where the processor runs it: the golden test is compiled with
# the same flags and runs here.
fma=""
if grep -qw fma /proc/cpuinfo 2>/dev/null; then
  fma="-mfma"
fi
contract="-march=native $fma -ffp-contract=fast"
reassociate="-fassociative-math -freciprocal-math -fno-signed-zeros -fno-trapping-math"

# name|C compiler|C++ compiler|flags|flags appended after the module's own
builds=(
  "gcc-O0|gcc|g++|-O0|"
  "gcc-O3-native|gcc|g++|-O3 -march=native|"
  "clang-O2|clang|clang++|-O2|"
  "gcc-O2-contract-fast|gcc|g++|-O2|$contract"
  "gcc-O3-contract-fast-reassociate|gcc|g++|-O3|$contract $reassociate"
  # Clang fuses in its code generator under an explicit -ffp-contract=fast
  # whatever the source says; its default, -ffp-contract=on, fuses within an
  # expression, which the pragmas stop.
  "clang-O2-contract-on-reassociate|clang|clang++|-O2|-march=native $fma -ffp-contract=on $reassociate"
)

for build in "${builds[@]}"; do
  IFS='|' read -r name cc cxx flags appended <<<"$build"
  dir="$root/bits-$name"
  echo "-- $name: $cxx $flags${appended:+ ... $appended}"
  launcher=()
  if [ -n "$appended" ]; then
    read -r -a extra <<<"$appended"
    launcher=("-DCMAKE_CXX_COMPILER_LAUNCHER=$PWD/scripts/append-flags;$(IFS=';'; echo "${extra[*]}");--")
  fi
  cmake -S . -B "$dir" -G Ninja -Wno-dev \
    -DCMAKE_BUILD_TYPE= \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" "${launcher[@]}" \
    -DTARNWICK_BUILD_TOOLS=OFF -DTARNWICK_BUILD_BENCH=OFF >/dev/null
  cmake --build "$dir" -j "$jobs" --target golden_test
  if [ -n "$appended" ]; then
    fused=$(objdump -d --no-show-raw-insn "$dir/libtarnwick.so" | grep -cE '\bv?f(n?m(add|sub))' || true)
    if [ "$fused" -ne 0 ]; then
      echo "$name: the module's object code holds $fused fused multiply-add instructions" >&2
      objdump -d --no-show-raw-insn "$dir/libtarnwick.so" | grep -E '\bv?f(n?m(add|sub))' | head >&2
      exit 1
    fi
  fi
  ctest --test-dir "$dir" -R '^GoldenTable\.' --output-on-failure --no-tests=error
done
