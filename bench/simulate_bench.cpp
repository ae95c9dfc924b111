// simnucleotides on a million sites against its floor: the same million
// calls of rand and nothing else.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "ratio.hpp"
#include "tarnwick.h"

namespace {

constexpr int kSites = 1000000;
constexpr double kBranchLength = 1.0;
constexpr unsigned kSeed = 1u;
// The cost of the simulation may exceed that of its draws by this factor.
constexpr double kTarget = 1.35;

void simulateSites(benchmark::State &state) {
    std::vector<int> seq(kSites);
    for (int i = 0; i < kSites; ++i) {
        seq[i] = i % 4 + 1;
    }
    std::vector<int> out(kSites);
    const int count = kSites;
    const double branchLength = kBranchLength;
    std::srand(kSeed);
    for (auto _ : state) {
        simnucleotides(seq.data(), &count, &branchLength, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void drawOnly(benchmark::State &state) {
    std::srand(kSeed);
    for (auto _ : state) {
        for (int i = 0; i < kSites; ++i) {
            benchmark::DoNotOptimize(std::rand());
        }
    }
}

const bool kRegistered =
    (tarnwick_bench::registerTimed("simnucleotides_1e6_sites", simulateSites),
     tarnwick_bench::registerTimed("rand_loop_1e6_calls", drawOnly),
     tarnwick_bench::addRatio("simnucleotides / rand loop", "simnucleotides_1e6_sites",
                              "rand_loop_1e6_calls", kTarget));

}  // namespace
