#!/usr/bin/env bash
# Sanitizers: the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer (LeakSanitizer included, so the reload cycles
# must leave nothing behind); the threads test and the scan on several
# threads under ThreadSanitizer; and
# valgrind on the command-line host's demonstration, a single call, a table
# and a simulation.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=${TARNWICK_BUILD_ROOT:-build}
jobs=$(nproc)

echo "-- AddressSanitizer and UndefinedBehaviorSanitizer: every test"
cmake --preset sanitize -B "$root/sanitize" >/dev/null
cmake --build "$root/sanitize" -j "$jobs"
ctest --test-dir "$root/sanitize" -j "$jobs" --output-on-failure

echo "-- ThreadSanitizer: sixteen threads on the module"
cmake -S . -B "$root/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARNWICK_SANITIZE=thread -DTARNWICK_WERROR=ON \
  -DTARNWICK_BUILD_TOOLS=OFF -DTARNWICK_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/tsan" -j "$jobs" --target threads_test scan_engine_test
TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" "$root/tsan/threads_test"
echo "-- ThreadSanitizer: the scan's windows fitted on eight threads"
TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" "$root/tsan/scan_engine_test" \
  --gtest_filter='ScanRows.AreTheFitsOfTheirWindowsAndTheSameForEveryNumberOfThreads'

echo "-- valgrind: the command-line host"
ci="$root/ci"
cmake --preset ci -B "$ci" >/dev/null
cmake --build "$ci" -j "$jobs" --target tarnwick_cli
memcheck=(valgrind -q --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect)
"${memcheck[@]}" "$ci/tarnwick" demo >/dev/null
"${memcheck[@]}" "$ci/tarnwick" probs 0.3 0.1 0.5 0.2 >/dev/null
"${memcheck[@]}" "$ci/tarnwick" probs --table docs/examples/params.csv --keep-trace >/dev/null
"${memcheck[@]}" "$ci/tarnwick" simulate --branch 0.5 --seed 7 --fasta docs/examples/in.fa >/dev/null
echo "valgrind: no errors"
