// The fit with rates that vary among sites against alignments drawn by the
// independent coalescent simulator with a rate per site: with the right
// alpha the estimates are unbiased and the intervals cover; the fit that
// assumes one rate is biased on the same data. And the test of one rate
// against alignments of one rate.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "coalescent_simulator.hpp"
#include "coverage.hpp"
#include "gamma_quadrature.hpp"
#include "rate_fitting.hpp"

namespace {

using tarnwick_test::CoalescentSimulator;
using tarnwick_test::Counts;
using tarnwick_test::Coverage;
using tarnwick_test::Fit;
using tarnwick_test::RateSettings;
using tarnwick_test::Settings;

constexpr tarnwick_test::Species kTruth{0.05, 0.1, 0.05, 0.05};
constexpr double kM12 = kTruth.t12 + kTruth.thetaRoot / 2.0;
constexpr double kAlpha = 0.5;

// A tree deep enough for sites to change more than once (a fifth of the
// sites differ between taxa 1 and 3), sites drawn at the four category rates
// of alpha = 0.5 (integrated in the test), each site on its own gene tree:
// the fit with alpha = 0.5 and K = 4 is the model of the data (with 1e5
// sites per replicate its small-sample bias is well below the Monte Carlo
// error). Its Wald intervals of tau and m12 cover the
// truth in 95 +- 3 % of the replicates, its mean estimates lie within four
// Monte Carlo errors of the truth, and the fit with one rate misses tau and
// m12 by more than ten.
TEST(FitOfAlignmentsWithGammaRates, IsUnbiasedWithTheRightAlphaAndBiasedWithOneRate) {
    constexpr int kReplicates = 200;
    constexpr int kSites = 100000;
    const std::vector<double> rates =
        tarnwick_test::GammaQuadrature(kAlpha).categoryRates(4, false);
    CoalescentSimulator simulator(kTruth, 20261224);
    Coverage tau[2];
    Coverage m12[2];
    RateSettings models[2];
    models[0].shape = kAlpha;
    for (int r = 0; r < kReplicates; ++r) {
        Counts counts{};
        for (int i = 0; i < kSites; ++i) {
            counts[simulator.siteAtOneOf(rates)] += 1.0;
        }
        for (int m = 0; m < 2; ++m) {
            const Fit f = tarnwick_test::fitRates({counts}, Settings{}, models[m]);
            ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
            tau[m].add(f.estimate(TARNWICK_PARAM_TAU),
                       f[TARNWICK_FIT_WALD_LOWER + TARNWICK_PARAM_TAU],
                       f[TARNWICK_FIT_WALD_UPPER + TARNWICK_PARAM_TAU], kTruth.tau);
            m12[m].add(f.estimate(TARNWICK_PARAM_M12),
                       f[TARNWICK_FIT_WALD_LOWER + TARNWICK_PARAM_M12],
                       f[TARNWICK_FIT_WALD_UPPER + TARNWICK_PARAM_M12], kM12);
        }
    }
    EXPECT_NEAR(tau[0].rate(), 0.95, 0.03);
    EXPECT_NEAR(m12[0].rate(), 0.95, 0.03);
    EXPECT_LT(std::fabs(tau[0].mean() - kTruth.tau), 4.0 * tau[0].meanError()) << tau[0].mean();
    EXPECT_LT(std::fabs(m12[0].mean() - kM12), 4.0 * m12[0].meanError()) << m12[0].mean();
    EXPECT_GT(std::fabs(tau[1].mean() - kTruth.tau), 10.0 * tau[1].meanError()) << tau[1].mean();
    EXPECT_GT(std::fabs(m12[1].mean() - kM12), 10.0 * m12[1].meanError()) << m12[1].mean();
}

// Under one rate the likelihood-ratio test of one rate against an estimated
// alpha (theta fixed) holds its level: multinomial counts of the one-rate
// probabilities put alpha on its boundary (statistic 0, p = 1) about half
// the time, p < 0.25 in 25 +- 10 % of the replicates and p < 0.05 in
// 5 +- 3 %, as the reference distribution 1/2 chi2_0 + 1/2 chi2_1 says (chi2_1
// alone would give 12.5 % and 2.5 %).
TEST(TestOfOneRate, HoldsItsLevelUnderOneRate) {
    constexpr int kReplicates = 120;
    constexpr int kSites = 100000;
    const tarnwick_test::Truth truth{0.05, 0.1, 0.05, 0.05};
    const Counts expected = tarnwick_test::expectedCounts(truth, 1.0);
    std::mt19937_64 generator(20261225);
    std::discrete_distribution<int> site(expected.begin(), expected.end());
    Settings s;
    s.mode = TARNWICK_FIT_FIXED_THETA;
    s.fixed = truth.thetaRoot;
    RateSettings r;
    r.estimate = TARNWICK_RATES_ESTIMATE_GAMMA;
    int onBoundary = 0;
    int belowQuarter = 0;
    int rejected = 0;
    for (int i = 0; i < kReplicates; ++i) {
        Counts counts{};
        for (int k = 0; k < kSites; ++k) {
            counts[site(generator)] += 1.0;
        }
        const Fit f = tarnwick_test::fitRates({counts}, s, r);
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        onBoundary += f[TARNWICK_FIT_RATES_P] == 1.0 ? 1 : 0;
        belowQuarter += f[TARNWICK_FIT_RATES_P] < 0.25 ? 1 : 0;
        rejected += f[TARNWICK_FIT_RATES_P] < 0.05 ? 1 : 0;
    }
    EXPECT_NEAR(static_cast<double>(onBoundary) / kReplicates, 0.5, 0.12);
    EXPECT_NEAR(static_cast<double>(belowQuarter) / kReplicates, 0.25, 0.1);
    EXPECT_NEAR(static_cast<double>(rejected) / kReplicates, 0.05, 0.03);
}

}  // namespace
