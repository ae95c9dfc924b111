// Measures what rates that vary among sites do to the fit, for
// docs/rate-variation.md:
//
// 1. Bias. Alignments drawn by the independent coalescent simulator with a
//    gamma rate of shape 0.5 per site (the continuous distribution), fitted
//    with one rate, and with alpha = 0.5 in 4 and in 16 categories: the mean
//    relative error of tau and m12 over the replicates with twice its Monte
//    Carlo error, and the error of the fit to the expected counts (the
//    large-sample limit; the continuous gamma integrated in the test with
//    2000 categories).
// 2. Identifiability of alpha from one set of counts. With theta free, the
//    best fit at each alpha to expected counts: the deviance is 0 (the
//    saturated likelihood, an exact ridge) over a range of alpha that ends
//    where t12 or theta reaches 0; with theta fixed, alpha's profile
//    interval at 10^6 sites, and how a wrong fixed theta moves it.
//
// Usage: measure_rate_variation [--quick]   (--quick: a few small replicates)
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "coalescent_simulator.hpp"
#include "gamma_quadrature.hpp"
#include "rate_fitting.hpp"

namespace {

using tarnwick_test::Counts;
using tarnwick_test::Fit;
using tarnwick_test::RateSettings;
using tarnwick_test::Settings;
using tarnwick_test::Truth;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kAlpha = 0.5;

struct Tree {
    const char *name;
    Truth truth;
};

const Tree kTrees[] = {
    {"shallow (tau 0.002, t12 0.006, theta 0.004)", {0.002, 0.006, 0.004, 0.004}},
    {"deep (tau 0.05, t12 0.1, theta 0.05)", {0.05, 0.1, 0.05, 0.05}}};

double meanAge(const Truth &x) { return x.t12 + x.thetaRoot / 2.0; }

struct Mean {
    double sum = 0.0;
    double squares = 0.0;
    int n = 0;
    void add(double v) {
        sum += v;
        squares += v * v;
        ++n;
    }
    double mean() const { return sum / n; }
    double error() const { return std::sqrt((squares / n - mean() * mean()) / n); }
};

// The expected counts of sites with continuous gamma rates: the module's
// probabilities averaged over the mean rates of many categories.
Counts continuousGammaCounts(const Truth &x, double sites) {
    const std::vector<double> rates =
        tarnwick_test::GammaQuadrature(kAlpha).categoryRates(2000, false);
    Counts c{};
    for (const double r : rates) {
        const Truth scaled{r * x.tau, r * x.t12, r * x.thetaRoot, r * x.thetaInner};
        if (scaled.thetaRoot < 1e-7) {
            c[0] += sites / rates.size();  // too slow to differ from xxx at this size
            continue;
        }
        const std::array<double, 5> p = tarnwick_test::probabilities(scaled);
        for (int k = 0; k < 5; ++k) {
            c[k] += sites / rates.size() * p[k];
        }
    }
    return c;
}

void biasTable(bool quick) {
    const RateSettings models[3] = {
        {kInfinity, 4, 0, 0.0, 0}, {kAlpha, 4, 0, 0.0, 0}, {kAlpha, 16, 0, 0.0, 0}};
    const char *const modelNames[3] = {"one rate", "alpha 0.5, K 4", "alpha 0.5, K 16"};
    std::printf(
        "| tree | fit | tau bias | m12 bias | mean theta | tau bias, expected counts | m12 "
        "bias, expected counts |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const Tree &tree : kTrees) {
        const bool shallow = tree.truth.tau < 0.01;
        const int replicates = quick ? 3 : 100;
        const int sites = quick ? 20000 : (shallow ? 1000000 : 200000);
        tarnwick_test::CoalescentSimulator simulator(
            {tree.truth.tau, tree.truth.t12, tree.truth.thetaRoot, tree.truth.thetaInner}, 2026);
        Mean tau[3];
        Mean m12[3];
        Mean theta[3];
        for (int r = 0; r < replicates; ++r) {
            Counts counts{};
            for (int i = 0; i < sites; ++i) {
                counts[simulator.gammaSite(kAlpha)] += 1.0;
            }
            for (int m = 0; m < 3; ++m) {
                const Fit f = tarnwick_test::fitRates({counts}, Settings{}, models[m]);
                tau[m].add(f.estimate(TARNWICK_PARAM_TAU) / tree.truth.tau - 1.0);
                m12[m].add(f.estimate(TARNWICK_PARAM_M12) / meanAge(tree.truth) - 1.0);
                theta[m].add(f.estimate(TARNWICK_PARAM_THETA_ROOT));
            }
        }
        const Counts expected = continuousGammaCounts(tree.truth, 1e9);
        for (int m = 0; m < 3; ++m) {
            const Fit f = tarnwick_test::fitRates({expected}, Settings{}, models[m]);
            std::printf(
                "| %s, %d x %d sites | %s | %+.1f %% +- %.1f | %+.1f %% +- %.1f | %.2g | %+.2f %% "
                "| "
                "%+.2f %% |\n",
                tree.name, replicates, sites, modelNames[m], 100 * tau[m].mean(),
                200 * tau[m].error(), 100 * m12[m].mean(), 200 * m12[m].error(), theta[m].mean(),
                100 * (f.estimate(TARNWICK_PARAM_TAU) / tree.truth.tau - 1.0),
                100 * (f.estimate(TARNWICK_PARAM_M12) / meanAge(tree.truth) - 1.0));
        }
    }
}

void identifiability() {
    const RateSettings truthRates{kAlpha, 4, 0, 0.0, 0};
    std::printf(
        "\nTheta free: the best fit at each alpha to the expected counts of alpha = 0.5 (10^6 "
        "sites)\n\n");
    std::printf(
        "| tree | alpha | deviance | tau | t12 | theta | m12 |\n|---|---|---|---|---|---|---|\n");
    for (const Tree &tree : kTrees) {
        const Counts counts = tarnwick_test::expectedMixtureCounts(tree.truth, truthRates, 1e6);
        for (const double alpha : {0.2, 0.3, 0.4, 0.45, 0.5, 0.55, 0.6, 0.7, 1.0, 2.0, kInfinity}) {
            const Fit f = tarnwick_test::fitRates({counts}, Settings{}, {alpha, 4, 0, 0.0, 0});
            std::printf("| %s | %g | %.2g | %.4g | %.4g | %.4g | %.4g |\n", tree.name, alpha,
                        f[TARNWICK_FIT_DEVIANCE], f.estimate(TARNWICK_PARAM_TAU),
                        f.estimate(TARNWICK_PARAM_T12), f.estimate(TARNWICK_PARAM_THETA_ROOT),
                        f.estimate(TARNWICK_PARAM_M12));
        }
    }
    std::printf(
        "\nTheta fixed: alpha estimated from the expected counts of alpha = 0.5 (10^6 sites)\n\n");
    std::printf(
        "| tree | fixed theta | alpha | SE | 95 %% profile interval | one rate: statistic, p |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const Tree &tree : kTrees) {
        const Counts counts = tarnwick_test::expectedMixtureCounts(tree.truth, truthRates, 1e6);
        for (const double factor : {1.0, 0.8, 1.25}) {
            Settings s;
            s.mode = TARNWICK_FIT_FIXED_THETA;
            s.fixed = factor * tree.truth.thetaRoot;
            const Fit f = tarnwick_test::fitRates(
                {counts}, s, {kInfinity, 4, 0, 0.0, TARNWICK_RATES_ESTIMATE_GAMMA});
            std::printf("| %s | %g (truth x %g) | %.4g | %.3g | [%.4g, %.4g] | %.3g, %.3g |\n",
                        tree.name, s.fixed, factor, f[TARNWICK_FIT_GAMMA_SHAPE],
                        f[TARNWICK_FIT_GAMMA_SE], f[TARNWICK_FIT_GAMMA_LOWER],
                        f[TARNWICK_FIT_GAMMA_UPPER], f[TARNWICK_FIT_RATES_STATISTIC],
                        f[TARNWICK_FIT_RATES_P]);
        }
    }
    std::printf(
        "\nInvariant sites: expected counts of a proportion 0.3 of invariant sites (10^6 "
        "sites)\n\n");
    std::printf("| tree | fit | invariant | deviance or SE | tau | t12 | theta |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    const RateSettings invariantTruth{kInfinity, 4, 0, 0.3, 0};
    for (const Tree &tree : kTrees) {
        const Counts counts = tarnwick_test::expectedMixtureCounts(tree.truth, invariantTruth, 1e6);
        for (const double invariant : {0.0, 0.1, 0.2, 0.3, 0.4, 0.5}) {
            const Fit f =
                tarnwick_test::fitRates({counts}, Settings{}, {kInfinity, 4, 0, invariant, 0});
            std::printf("| %s | theta free | %g | deviance %.2g | %.4g | %.4g | %.4g |\n",
                        tree.name, invariant, f[TARNWICK_FIT_DEVIANCE],
                        f.estimate(TARNWICK_PARAM_TAU), f.estimate(TARNWICK_PARAM_T12),
                        f.estimate(TARNWICK_PARAM_THETA_ROOT));
        }
        Settings s;
        s.mode = TARNWICK_FIT_FIXED_THETA;
        s.fixed = tree.truth.thetaRoot;
        const Fit f = tarnwick_test::fitRates(
            {counts}, s, {kInfinity, 4, 0, 0.0, TARNWICK_RATES_ESTIMATE_INVARIANT});
        std::printf(
            "| %s | theta fixed, estimated | %.4g [%.4g, %.4g] | SE %.3g | %.4g | %.4g | %.4g |\n",
            tree.name, f[TARNWICK_FIT_INVARIANT], f[TARNWICK_FIT_INVARIANT_LOWER],
            f[TARNWICK_FIT_INVARIANT_UPPER], f[TARNWICK_FIT_INVARIANT_SE],
            f.estimate(TARNWICK_PARAM_TAU), f.estimate(TARNWICK_PARAM_T12),
            f.estimate(TARNWICK_PARAM_THETA_ROOT));
    }
}

}  // namespace

int main(int argc, char **argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    biasTable(quick);
    identifiability();
    return 0;
}
