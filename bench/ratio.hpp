// Benchmarks that measure an export against its floor, the least work its
// contract allows, in the same run, and report the ratio of the two.
#ifndef TARNWICK_BENCH_RATIO_HPP
#define TARNWICK_BENCH_RATIO_HPP

#include <benchmark/benchmark.h>

#include <string>

namespace tarnwick_bench {

// Repetitions of each benchmark, interleaved at random with those of the
// others; a ratio compares the fastest repetition of each side, the one least
// disturbed by the rest of the machine.
inline constexpr int kRepetitions = 9;
inline constexpr double kMinTimeSeconds = 0.2;

// Registers `function` under `name` with the repetitions above.
benchmark::internal::Benchmark *registerTimed(const std::string &name,
                                              void (*function)(benchmark::State &));

// Reports "label: X.XX" after the run, X the time of the benchmark named
// `measured` over that of `floor`, and whether it is at most `target`.
bool addRatio(const std::string &label, const std::string &measured, const std::string &floor,
              double target);

// Reports "label: X ms" after the run, X the fastest time of the benchmark
// named `measured` (registered with registerTimed), and whether it is at most
// `targetMilliseconds`: for targets that are a time of their own, not a
// multiple of a floor.
bool addLimit(const std::string &label, const std::string &measured, double targetMilliseconds);

}  // namespace tarnwick_bench

#endif
