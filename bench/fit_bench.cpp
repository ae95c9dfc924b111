// The fits of the inference library against their time targets: one fit
// from counts, a fit with the 100-block jackknife of a 10^6-site alignment,
// the same with 1000 bootstrap replicates, and the scan's fit of a window.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "ratio.hpp"
#include "tarnwick_inference.h"

namespace {

// A realistic species tree: tau 0.002, t12 0.006, theta 0.004.
constexpr double kTruth[4] = {0.002, 0.006, 0.004, 0.004};
constexpr int kSites = 1000000;
constexpr int kBlocks = 100;

// A 100 kb window of the scan: tau 0.004, t12 0.008, theta 0.006, 10^5
// sites in 10 sub-blocks.
constexpr double kWindowTruth[4] = {0.004, 0.008, 0.006, 0.006};
constexpr int kWindowSites = 100000;
constexpr int kWindowBlocks = 10;

// `blocks` blocks of sites / blocks sites each, drawn from the model's class
// probabilities at `truth`.
std::vector<double> alignmentBlocks(const double (&truth)[4] = kTruth, int sites = kSites,
                                    int blocks = kBlocks) {
    double p[5];
    const int one = 1;
    const int trace = 0;
    int status = 0;
    int where[2];
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    tarnwick_probabilities(&one, &truth[0], &truth[1], &truth[2], &truth[3], &trace, p, &status,
                           where, message, &size);
    std::mt19937_64 generator(42);
    std::discrete_distribution<int> site(p, p + 5);
    std::vector<double> counts(5 * static_cast<std::size_t>(blocks), 0.0);
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < sites / blocks; ++i) {
            counts[5 * b + site(generator)] += 1.0;
        }
    }
    return counts;
}

void fit(const std::vector<double> &counts, int blocks, int replicates, int omit = 0) {
    const int mode = TARNWICK_FIT_ONE_THETA;
    const double fixed = 0.0;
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

void fitFromCounts(benchmark::State &state) {
    const std::vector<double> blocks = alignmentBlocks();
    std::vector<double> total(5, 0.0);
    for (int b = 0; b < kBlocks; ++b) {
        for (int k = 0; k < 5; ++k) {
            total[k] += blocks[5 * b + k];
        }
    }
    for (auto _ : state) {
        fit(total, 1, 0);
    }
}

void fitWithJackknife(benchmark::State &state) {
    const std::vector<double> blocks = alignmentBlocks();
    for (auto _ : state) {
        fit(blocks, kBlocks, 0);
    }
}

void fitWithBootstrap(benchmark::State &state) {
    const std::vector<double> blocks = alignmentBlocks();
    for (auto _ : state) {
        fit(blocks, kBlocks, 1000);
    }
}

// The scan's fit of one window: without the rootings, which a window's row
// does not report (the target), and with them.
void fitWindow(benchmark::State &state) {
    const std::vector<double> blocks = alignmentBlocks(kWindowTruth, kWindowSites, kWindowBlocks);
    for (auto _ : state) {
        fit(blocks, kWindowBlocks, 0, TARNWICK_FIT_OMIT_ROOTINGS);
    }
}

void fitWindowWithRootings(benchmark::State &state) {
    const std::vector<double> blocks = alignmentBlocks(kWindowTruth, kWindowSites, kWindowBlocks);
    for (auto _ : state) {
        fit(blocks, kWindowBlocks, 0);
    }
}

const bool kRegistered =
    (tarnwick_bench::registerTimed("fit_from_counts", fitFromCounts),
     tarnwick_bench::registerTimed("fit_100_block_jackknife_1e6_sites", fitWithJackknife),
     tarnwick_bench::registerTimed("fit_1000_bootstrap_replicates", fitWithBootstrap)
         ->Repetitions(3)
         ->MinTime(1e-3),
     tarnwick_bench::registerTimed("fit_window_1e5_sites", fitWindow),
     tarnwick_bench::registerTimed("fit_window_1e5_sites_with_rootings", fitWindowWithRootings),
     tarnwick_bench::addLimit("a scan window's fit", "fit_window_1e5_sites", 1.0),
     tarnwick_bench::addLimit("fit from counts", "fit_from_counts", 5.0),
     tarnwick_bench::addLimit("fit with a 100-block jackknife", "fit_100_block_jackknife_1e6_sites",
                              500.0),
     tarnwick_bench::addLimit("fit with 1000 bootstrap replicates", "fit_1000_bootstrap_replicates",
                              5000.0));

}  // namespace
