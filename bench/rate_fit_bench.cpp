// A fit with rates that vary among sites (K = 4 gamma categories) against
// the same fit with one rate, from counts and with a 100-block jackknife:
// the mixture evaluates tripleProb once per category, so the target is at
// most five times the one-rate fit. Alpha estimated by its profile (theta
// fixed) is reported beside them.
#include <benchmark/benchmark.h>

#include <limits>
#include <random>
#include <vector>

#include "ratio.hpp"
#include "tarnwick_inference.h"

namespace {

// A realistic species tree (tau 0.002, t12 0.006, theta 0.004) whose sites
// have gamma rates of shape 0.5.
constexpr double kTruth[4] = {0.002, 0.006, 0.004, 0.004};
constexpr double kAlpha = 0.5;
constexpr int kCategories = 4;
constexpr int kSites = 1000000;
constexpr int kBlocks = 100;
constexpr double kOneRate = std::numeric_limits<double>::infinity();

std::vector<double> alignmentBlocks() {
    double p[5];
    const int one = 1;
    const int trace = 0;
    const int median = 0;
    const double invariant = 0.0;
    int status = 0;
    int where[2];
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    tarnwick_probabilities_rates(&one, &kTruth[0], &kTruth[1], &kTruth[2], &kTruth[3], &kAlpha,
                                 &kCategories, &median, &invariant, &trace, p, &status, where,
                                 message, &size);
    std::mt19937_64 generator(42);
    std::discrete_distribution<int> site(p, p + 5);
    std::vector<double> counts(5 * kBlocks, 0.0);
    for (int b = 0; b < kBlocks; ++b) {
        for (int i = 0; i < kSites / kBlocks; ++i) {
            counts[5 * b + site(generator)] += 1.0;
        }
    }
    return counts;
}

std::vector<double> summed(const std::vector<double> &blocks) {
    std::vector<double> total(5, 0.0);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        total[i % 5] += blocks[i];
    }
    return total;
}

void fit(const std::vector<double> &counts, int blocks, int mode, double shape, int estimate) {
    const double fixed = kTruth[2];
    const int replicates = 0;
    const double seed = 7.0;
    const double level = 0.95;
    const int trace = 0;
    const int median = 0;
    const double invariant = 0.0;
    double result[TARNWICK_FIT_RESULT_SIZE];
    int status = 0;
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    tarnwick_fit_rates(&blocks, counts.data(), &mode, &fixed, &replicates, &seed, &level, &trace,
                       &shape, &kCategories, &median, &invariant, &estimate, result, &status,
                       message, &size);
    benchmark::DoNotOptimize(result);
}

// The one-rate side is tarnwick_fit itself, as the hosts call it without a
// rate model.
void plainFit(const std::vector<double> &counts, int blocks, int mode) {
    const double fixed = kTruth[2];
    const int replicates = 0;
    const double seed = 7.0;
    const double level = 0.95;
    const int trace = 0;
    double result[TARNWICK_FIT_RESULT_SIZE];
    int status = 0;
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    tarnwick_fit(&blocks, counts.data(), &mode, &fixed, &replicates, &seed, &level, &trace, result,
                 &status, message, &size);
    benchmark::DoNotOptimize(result);
}

template <int Blocks, bool Gamma>
void fitOf(benchmark::State &state) {
    const std::vector<double> blocks = alignmentBlocks();
    const std::vector<double> counts = Blocks == 1 ? summed(blocks) : blocks;
    for (auto _ : state) {
        if (Gamma) {
            fit(counts, Blocks, TARNWICK_FIT_ONE_THETA, kAlpha, TARNWICK_RATES_ESTIMATE_NONE);
        } else {
            plainFit(counts, Blocks, TARNWICK_FIT_ONE_THETA);
        }
    }
}

void fitEstimatingAlpha(benchmark::State &state) {
    const std::vector<double> counts = summed(alignmentBlocks());
    for (auto _ : state) {
        fit(counts, 1, TARNWICK_FIT_FIXED_THETA, kOneRate, TARNWICK_RATES_ESTIMATE_GAMMA);
    }
}

void fitFixedThetaOneRate(benchmark::State &state) {
    const std::vector<double> counts = summed(alignmentBlocks());
    for (auto _ : state) {
        plainFit(counts, 1, TARNWICK_FIT_FIXED_THETA);
    }
}

const bool kRegistered =
    (tarnwick_bench::registerTimed("fit_one_rate_from_counts", fitOf<1, false>),
     tarnwick_bench::registerTimed("fit_gamma_4_from_counts", fitOf<1, true>),
     tarnwick_bench::registerTimed("fit_one_rate_100_block_jackknife", fitOf<kBlocks, false>),
     tarnwick_bench::registerTimed("fit_gamma_4_100_block_jackknife", fitOf<kBlocks, true>),
     tarnwick_bench::registerTimed("fit_fixed_theta_one_rate", fitFixedThetaOneRate),
     tarnwick_bench::registerTimed("fit_fixed_theta_estimating_alpha", fitEstimatingAlpha)
         ->Repetitions(3),
     tarnwick_bench::addRatio("gamma (K = 4) fit over one-rate fit, from counts",
                              "fit_gamma_4_from_counts", "fit_one_rate_from_counts", 5.0),
     tarnwick_bench::addRatio("gamma (K = 4) fit over one-rate fit, 100-block jackknife",
                              "fit_gamma_4_100_block_jackknife", "fit_one_rate_100_block_jackknife",
                              5.0),
     tarnwick_bench::addRatio("fit estimating alpha over one-rate fit, theta fixed",
                              "fit_fixed_theta_estimating_alpha", "fit_fixed_theta_one_rate",
                              1000.0),
     tarnwick_bench::addLimit("fit estimating alpha (theta fixed)",
                              "fit_fixed_theta_estimating_alpha", 500.0));

}  // namespace
