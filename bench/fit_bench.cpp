// The fits of the inference library against their time targets: one fit
// from counts, a fit with the 100-block jackknife of a 10^6-site alignment,
// the same with 1000 bootstrap replicates, and the scan's fit of a window.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "drawn_counts.hpp"
#include "ratio.hpp"
#include "tarnwick_inference.h"

namespace {

// A realistic species tree: tau 0.002, t12 0.006, theta 0.004.
constexpr double kTruth[4] = {0.002, 0.006, 0.004, 0.004};
constexpr int kSites = 1000000;
constexpr int kBlocks = 100;

// A 100 kb window of the scan: tau 0.004, t12 0.008, theta 0.006, 10^5
// sites in the scan's 20 sub-blocks.
constexpr double kWindowTruth[4] = {0.004, 0.008, 0.006, 0.006};
constexpr int kWindowSites = 100000;
constexpr int kWindowBlocks = TARNWICK_SCAN_SUB_BLOCKS;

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
    return tarnwick_bench::drawnBlocks(p, sites, blocks);
}

void fit(const std::vector<double> &counts, int blocks, int replicates, int omit = 0) {
    tarnwick_bench::fitCounts(counts, blocks, TARNWICK_FIT_ONE_THETA, 0.0, replicates, omit);
}

void fitFromCounts(benchmark::State &state) {
    const std::vector<double> total = tarnwick_bench::summed(alignmentBlocks());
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

// The scan's fit of one window as the scan fits it: without the test of
// tau = 0, which a window's row does not report, and without refits (the
// one-step jackknife, the rootings climbed from the estimate: the target);
// and the same with a fresh fit of every replicate and rooting.
void fitWindow(benchmark::State &state) {
    const std::vector<double> blocks = alignmentBlocks(kWindowTruth, kWindowSites, kWindowBlocks);
    for (auto _ : state) {
        fit(blocks, kWindowBlocks, 0, TARNWICK_FIT_OMIT_TAU_ZERO_TEST | TARNWICK_FIT_OMIT_REFITS);
    }
}

void fitWindowWithRefits(benchmark::State &state) {
    const std::vector<double> blocks = alignmentBlocks(kWindowTruth, kWindowSites, kWindowBlocks);
    for (auto _ : state) {
        fit(blocks, kWindowBlocks, 0, TARNWICK_FIT_OMIT_TAU_ZERO_TEST);
    }
}

const bool kRegistered =
    (tarnwick_bench::registerTimed("fit_from_counts", fitFromCounts),
     tarnwick_bench::registerTimed("fit_100_block_jackknife_1e6_sites", fitWithJackknife),
     tarnwick_bench::registerTimed("fit_1000_bootstrap_replicates", fitWithBootstrap)
         ->Repetitions(3)
         ->MinTime(1e-3),
     tarnwick_bench::registerTimed("fit_window_1e5_sites", fitWindow),
     tarnwick_bench::registerTimed("fit_window_1e5_sites_with_refits", fitWindowWithRefits),
     tarnwick_bench::addLimit("a scan window's fit", "fit_window_1e5_sites", 1.0),
     tarnwick_bench::addLimit("fit from counts", "fit_from_counts", 5.0),
     tarnwick_bench::addLimit("fit with a 100-block jackknife", "fit_100_block_jackknife_1e6_sites",
                              500.0),
     tarnwick_bench::addLimit("fit with 1000 bootstrap replicates", "fit_1000_bootstrap_replicates",
                              5000.0));

}  // namespace
