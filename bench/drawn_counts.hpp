// Pieces the fit benchmarks share: block counts of an alignment drawn from
// five class probabilities, their sum, and one fit of them without a rate
// model, as the hosts call it.
#ifndef TARNWICK_BENCH_DRAWN_COUNTS_HPP
#define TARNWICK_BENCH_DRAWN_COUNTS_HPP

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <random>
#include <vector>

#include "tarnwick_inference.h"

namespace tarnwick_bench {

// The five site-pattern probabilities of a species tree (tau, t12,
// thetaRoot, thetaInner), cumulated, from the library's validated call of
// the module.
inline std::array<double, 5> cumulatedProbabilities(const double species[4]) {
    const int n = 1;
    const int trace = 0;
    double p[5];
    int status = 0;
    int where[2];
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    tarnwick_probabilities(&n, &species[0], &species[1], &species[2], &species[3], &trace, p,
                           &status, where, message, &size);
    std::array<double, 5> cumulated{};
    double sum = 0.0;
    for (int k = 0; k < 5; ++k) {
        sum += p[k];
        cumulated[static_cast<std::size_t>(k)] = sum;
    }
    return cumulated;
}

// `blocks` blocks of sites / blocks sites each, five counts a block, each
// site's class drawn from p[0..4] by one fixed generator (mt19937_64, seed
// 42), so that every run fits the same counts.
inline std::vector<double> drawnBlocks(const double p[5], int sites, int blocks) {
    std::mt19937_64 generator(42);
    std::discrete_distribution<int> site(p, p + 5);
    std::vector<double> counts(static_cast<std::size_t>(5 * blocks), 0.0);
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < sites / blocks; ++i) {
            counts[static_cast<std::size_t>(5 * b + site(generator))] += 1.0;
        }
    }
    return counts;
}

// The five counts of all the blocks together.
inline std::vector<double> summed(const std::vector<double> &blocks) {
    std::vector<double> total(5, 0.0);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        total[i % 5] += blocks[i];
    }
    return total;
}

// tarnwick_fit of `blocks` blocks of counts in `mode` (fixing `fixed` where
// the mode fixes one), with `replicates` bootstrap replicates of seed 7 and
// intervals at 0.95; tarnwick_fit_omitting, leaving out the parts `omit`
// names (TARNWICK_FIT_OMIT_*), when `omit` is not 0.
inline void fitCounts(const std::vector<double> &counts, int blocks, int mode, double fixed,
                      int replicates, int omit = 0) {
    const double seed = 7.0;
    const double level = 0.95;
    const int trace = 0;
    double result[TARNWICK_FIT_RESULT_SIZE];
    int status = 0;
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    if (omit == 0) {
        tarnwick_fit(&blocks, counts.data(), &mode, &fixed, &replicates, &seed, &level, &trace,
                     result, &status, message, &size);
    } else {
        tarnwick_fit_omitting(&blocks, counts.data(), &mode, &fixed, &replicates, &seed, &level,
                              &trace, &omit, result, &status, message, &size);
    }
    benchmark::DoNotOptimize(result);
}

}  // namespace tarnwick_bench

#endif
