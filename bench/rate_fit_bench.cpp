// A fit with rates that vary among sites (K = 4 gamma categories, alpha
// 0.5) to an alignment with such rates, against the one-rate fit to an
// alignment of one rate on the same tree, from counts and with a 100-block
// jackknife: each fit in the model of its data, both estimates inside the
// parameter space. (The one-rate fit to the gamma alignment puts theta at
// 0 and is no fair floor: its resampled fits move two parameters, not
// three.) The mixture evaluates tripleProb once per category, so the
// target is at most five times the one-rate fit. Alpha estimated by its
// profile (theta fixed) is reported beside them.
#include <benchmark/benchmark.h>

#include <limits>
#include <vector>

#include "drawn_counts.hpp"
#include "ratio.hpp"
#include "tarnwick_inference.h"

namespace {

using tarnwick_bench::summed;

// Two species trees: a shallow one (tau 0.002, t12 0.006, theta 0.004, as
// of human, chimpanzee and gorilla) and a deeper one (0.01 each), and the
// gamma shape 0.5 of the alignments with rates that vary.
constexpr double kTrees[2][4] = {{0.002, 0.006, 0.004, 0.004}, {0.01, 0.01, 0.01, 0.01}};
constexpr double kAlpha = 0.5;
constexpr int kCategories = 4;
constexpr int kSites = 1000000;
constexpr int kBlocks = 100;
constexpr double kOneRate = std::numeric_limits<double>::infinity();

std::vector<double> alignmentBlocks(int tree, double shape) {
    const double *kTruth = kTrees[tree];
    double p[5];
    const int one = 1;
    const int trace = 0;
    const int median = 0;
    const double invariant = 0.0;
    int status = 0;
    int where[2];
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    tarnwick_probabilities_rates(&one, &kTruth[0], &kTruth[1], &kTruth[2], &kTruth[3], &shape,
                                 &kCategories, &median, &invariant, &trace, p, &status, where,
                                 message, &size);
    return tarnwick_bench::drawnBlocks(p, kSites, kBlocks);
}

void fit(const std::vector<double> &counts, int blocks, int mode, double shape, int estimate) {
    const double fixed = kTrees[0][2];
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
    tarnwick_bench::fitCounts(counts, blocks, mode, kTrees[0][2], 0);
}

template <int Tree, int Blocks, bool Gamma>
void fitOf(benchmark::State &state) {
    const std::vector<double> blocks = alignmentBlocks(Tree, Gamma ? kAlpha : kOneRate);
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
    const std::vector<double> counts = summed(alignmentBlocks(0, kAlpha));
    for (auto _ : state) {
        fit(counts, 1, TARNWICK_FIT_FIXED_THETA, kOneRate, TARNWICK_RATES_ESTIMATE_GAMMA);
    }
}

void fitFixedThetaOneRate(benchmark::State &state) {
    const std::vector<double> counts = summed(alignmentBlocks(0, kOneRate));
    for (auto _ : state) {
        plainFit(counts, 1, TARNWICK_FIT_FIXED_THETA);
    }
}

// The model's evaluation itself: the probabilities of 1000 parameter sets,
// the K = 4 mixture against the module's one call per set.
template <bool Gamma>
void probabilitiesOf(benchmark::State &state) {
    constexpr int kSets = 1000;
    std::vector<double> tau(kSets);
    std::vector<double> t12(kSets, 0.006);
    std::vector<double> theta(kSets, 0.004);
    for (int i = 0; i < kSets; ++i) {
        tau[i] = 0.001 + 1e-6 * i;
    }
    std::vector<double> p(5 * kSets);
    const int n = kSets;
    const int trace = 0;
    const int median = 0;
    const double invariant = 0.0;
    int status = 0;
    int where[2];
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    for (auto _ : state) {
        if (Gamma) {
            tarnwick_probabilities_rates(&n, tau.data(), t12.data(), theta.data(), theta.data(),
                                         &kAlpha, &kCategories, &median, &invariant, &trace,
                                         p.data(), &status, where, message, &size);
        } else {
            tarnwick_probabilities(&n, tau.data(), t12.data(), theta.data(), theta.data(), &trace,
                                   p.data(), &status, where, message, &size);
        }
        benchmark::DoNotOptimize(p.data());
    }
}

const bool kRegistered =
    (tarnwick_bench::registerTimed("probabilities_one_rate_1000_sets", probabilitiesOf<false>),
     tarnwick_bench::registerTimed("probabilities_gamma_4_1000_sets", probabilitiesOf<true>),
     tarnwick_bench::registerTimed("fit_one_rate_from_counts_shallow", fitOf<0, 1, false>),
     tarnwick_bench::registerTimed("fit_gamma_4_from_counts_shallow", fitOf<0, 1, true>),
     tarnwick_bench::registerTimed("fit_one_rate_from_counts_deep", fitOf<1, 1, false>),
     tarnwick_bench::registerTimed("fit_gamma_4_from_counts_deep", fitOf<1, 1, true>),
     tarnwick_bench::registerTimed("fit_one_rate_jackknife_shallow", fitOf<0, kBlocks, false>),
     tarnwick_bench::registerTimed("fit_gamma_4_jackknife_shallow", fitOf<0, kBlocks, true>),
     tarnwick_bench::registerTimed("fit_one_rate_jackknife_deep", fitOf<1, kBlocks, false>),
     tarnwick_bench::registerTimed("fit_gamma_4_jackknife_deep", fitOf<1, kBlocks, true>),
     tarnwick_bench::registerTimed("fit_fixed_theta_one_rate", fitFixedThetaOneRate),
     tarnwick_bench::registerTimed("fit_fixed_theta_estimating_alpha", fitEstimatingAlpha)
         ->Repetitions(3),
     tarnwick_bench::addRatio("gamma (K = 4) probabilities over the module's",
                              "probabilities_gamma_4_1000_sets", "probabilities_one_rate_1000_sets",
                              5.0),
     tarnwick_bench::addRatio("gamma (K = 4) fit over one-rate fit, from counts, shallow tree",
                              "fit_gamma_4_from_counts_shallow", "fit_one_rate_from_counts_shallow",
                              5.0),
     tarnwick_bench::addRatio("gamma (K = 4) fit over one-rate fit, from counts, deep tree",
                              "fit_gamma_4_from_counts_deep", "fit_one_rate_from_counts_deep", 5.0),
     tarnwick_bench::addRatio("gamma (K = 4) fit over one-rate fit, jackknife, shallow tree",
                              "fit_gamma_4_jackknife_shallow", "fit_one_rate_jackknife_shallow",
                              5.0),
     tarnwick_bench::addRatio("gamma (K = 4) fit over one-rate fit, jackknife, deep tree",
                              "fit_gamma_4_jackknife_deep", "fit_one_rate_jackknife_deep", 5.0),
     tarnwick_bench::addRatio("fit estimating alpha over one-rate fit, theta fixed",
                              "fit_fixed_theta_estimating_alpha", "fit_fixed_theta_one_rate",
                              1000.0),
     tarnwick_bench::addLimit("fit estimating alpha (theta fixed)",
                              "fit_fixed_theta_estimating_alpha", 500.0));

}  // namespace
