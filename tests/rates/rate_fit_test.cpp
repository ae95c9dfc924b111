// Fits with rates that vary among sites: the fixed rate model recovers the
// parameters of its own noise-free counts, one rate is the plain fit to the
// bit, a rate parameter is estimated only where the counts can tell it, and
// the likelihood-ratio test against one rate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "rate_fitting.hpp"

namespace {

using tarnwick_test::Counts;
using tarnwick_test::expectedMixtureCounts;
using tarnwick_test::Fit;
using tarnwick_test::fitRates;
using tarnwick_test::RateSettings;
using tarnwick_test::Settings;
using tarnwick_test::Truth;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr Truth kTruth{0.002, 0.006, 0.004, 0.004};
constexpr double kSites = 1e6;

double relative(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

// Noise-free counts of a rate model, fitted with that model fixed, give back
// tau, t12 and theta within 1e-6.
TEST(FitWithRates, RecoversTheParametersOfItsOwnCounts) {
    const RateSettings models[] = {{0.5, 4, 0, 0.0, 0},
                                   {0.2, 4, 0, 0.0, 0},
                                   {2.0, 8, 1, 0.0, 0},
                                   {kInfinity, 4, 0, 0.3, 0},
                                   {1.0, 4, 0, 0.1, 0}};
    for (const RateSettings &r : models) {
        const Counts counts = expectedMixtureCounts(kTruth, r, kSites);
        const Fit f = fitRates({counts}, Settings{}, r);
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        EXPECT_LT(relative(f.estimate(TARNWICK_PARAM_TAU), kTruth.tau), 1e-6) << r.shape;
        EXPECT_LT(relative(f.estimate(TARNWICK_PARAM_T12), kTruth.t12), 1e-6) << r.shape;
        EXPECT_LT(relative(f.estimate(TARNWICK_PARAM_THETA_ROOT), kTruth.thetaRoot), 1e-6)
            << r.shape;
        EXPECT_EQ(f[TARNWICK_FIT_GAMMA_SHAPE], r.shape);
        EXPECT_EQ(f[TARNWICK_FIT_INVARIANT], r.invariant);
        // The exact model fits its own counts better than one rate does.
        EXPECT_GT(f[TARNWICK_FIT_RATES_STATISTIC], 0.0);
    }
}

// With one rate and no invariant sites the fit is tarnwick_fit's, every
// field but the rate fields to the bit (the count of module calls too).
TEST(FitWithRates, OneRateIsThePlainFitToTheBit) {
    const std::vector<Counts> blocks = {
        {9000, 300, 120, 110, 4}, {8900, 320, 100, 130, 6}, {9100, 280, 115, 105, 3}};
    Settings s;
    s.bootstrap = 20;
    const Fit plain = tarnwick_test::fitBlocks(blocks, s);
    const Fit rates = fitRates(blocks, s, RateSettings{});
    ASSERT_EQ(plain.status, TARNWICK_OK) << plain.message;
    ASSERT_EQ(rates.status, TARNWICK_OK) << rates.message;
    EXPECT_EQ(plain.message, rates.message);
    for (int i = 0; i < TARNWICK_FIT_RESULT_SIZE; ++i) {
        if (i >= TARNWICK_FIT_RATES && i <= TARNWICK_FIT_RATES_WEAK) {
            continue;
        }
        EXPECT_EQ(std::memcmp(&plain.result[i], &rates.result[i], sizeof(double)), 0)
            << "field " << i << ": " << plain.result[i] << " against " << rates.result[i];
    }
    EXPECT_TRUE(std::isnan(plain[TARNWICK_FIT_GAMMA_SHAPE]));
    EXPECT_EQ(rates[TARNWICK_FIT_GAMMA_SHAPE], kInfinity);
    EXPECT_EQ(rates[TARNWICK_FIT_RATES_STATISTIC], 0.0);
}

// The other rootings are fitted under the same rate model: the maximum of
// ((1,3),2) is that of the counts relabelled so that it is the requested
// tree (taxa 1, 3, 2: xxy and xyx swap).
TEST(FitWithRates, ComparesTheRootingsUnderTheSameRates) {
    const RateSettings r{0.5, 4, 0, 0.0, 0};
    const Counts counts = expectedMixtureCounts({0.05, 0.1, 0.05, 0.05}, r, 1e5);
    const Counts relabelled = {counts[0], counts[3], counts[2], counts[1], counts[4]};
    const Fit f = fitRates({counts}, Settings{}, r);
    const Fit other = fitRates({relabelled}, Settings{}, r);
    ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
    ASSERT_EQ(other.status, TARNWICK_OK) << other.message;
    EXPECT_NEAR(f[TARNWICK_FIT_TREE_LOGLIK + 1], other[TARNWICK_FIT_LOGLIK], 1e-6);
    EXPECT_EQ(f[TARNWICK_FIT_TREE_FAVOURED], 0.0);
}

// A rate parameter is estimated only beside two free parameters; the
// refusals give the reason.
TEST(FitWithRates, RefusesMoreFreeParametersThanDegreesOfFreedom) {
    const Counts counts = expectedMixtureCounts(kTruth, {0.5, 4, 0, 0.0, 0}, kSites);
    const struct {
        int mode;
        int estimate;
        const char *reason;
    } cases[] = {
        {TARNWICK_FIT_ONE_THETA, TARNWICK_RATES_ESTIMATE_GAMMA, "three degrees of freedom"},
        {TARNWICK_FIT_FIX_TAU, TARNWICK_RATES_ESTIMATE_INVARIANT, "fourth free parameter"},
        {TARNWICK_FIT_FIXED_THETA, TARNWICK_RATES_ESTIMATE_BOTH, "cannot both"},
        {TARNWICK_FIT_FIXED_THETA, 7, "estimateRates"}};
    for (const auto &c : cases) {
        Settings s;
        s.mode = c.mode;
        s.fixed = kTruth.thetaRoot;
        RateSettings r;
        r.estimate = c.estimate;
        const Fit f = fitRates({counts}, s, r);
        EXPECT_EQ(f.status, TARNWICK_STATUS_BAD_ARGUMENT) << c.mode;
        EXPECT_NE(f.message.find(c.reason), std::string::npos) << f.message;
    }
}

// With theta fixed, alpha (or the invariant proportion) is estimated from
// noise-free counts of its own model, its profile interval holds the truth,
// and the likelihood-ratio test rejects one rate; counts of one rate put
// the estimate on the boundary with statistic 0 and p = 1.
TEST(FitWithRates, EstimatesARateParameterWithThetaFixedAndTestsOneRate) {
    Settings s;
    s.mode = TARNWICK_FIT_FIXED_THETA;
    s.fixed = kTruth.thetaRoot;
    const struct {
        RateSettings truth;
        int estimate;
        int field;
        double value;
    } cases[] = {
        {{0.5, 4, 0, 0.0, 0}, TARNWICK_RATES_ESTIMATE_GAMMA, TARNWICK_FIT_GAMMA_SHAPE, 0.5},
        {{kInfinity, 4, 0, 0.3, 0},
         TARNWICK_RATES_ESTIMATE_INVARIANT,
         TARNWICK_FIT_INVARIANT,
         0.3}};
    for (const auto &c : cases) {
        RateSettings r = c.truth;
        r.estimate = c.estimate;
        const Fit f = fitRates({expectedMixtureCounts(kTruth, c.truth, 1e7)}, s, r);
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        EXPECT_LT(relative(f[c.field], c.value), 1e-3) << f[c.field];
        EXPECT_LT(f[c.field + 2], c.value);
        EXPECT_GT(f[c.field + 3], c.value);
        EXPECT_GT(f[c.field + 1], 0.0);
        EXPECT_LT(relative(f.estimate(TARNWICK_PARAM_TAU), kTruth.tau), 1e-3);
        EXPECT_GT(f[TARNWICK_FIT_RATES_STATISTIC], 10.0);
        EXPECT_LT(f[TARNWICK_FIT_RATES_P], 1e-3);

        const Fit none = fitRates({tarnwick_test::expectedCounts(kTruth, 1e7)}, s, r);
        ASSERT_EQ(none.status, TARNWICK_OK) << none.message;
        EXPECT_EQ(none[c.field], c.estimate == TARNWICK_RATES_ESTIMATE_GAMMA ? kInfinity : 0.0);
        EXPECT_EQ(none[TARNWICK_FIT_RATES_STATISTIC], 0.0);
        EXPECT_EQ(none[TARNWICK_FIT_RATES_P], 1.0);
        EXPECT_NE(none.message.find("no rate variation") == std::string::npos &&
                      none.message.find("at 0") == std::string::npos,
                  true)
            << none.message;
    }
}

}  // namespace
