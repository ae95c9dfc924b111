// The profile deviance at given values, the curve the hosts draw: 0 at the
// estimate, the chi-square quantile at the profile interval's ends, and the
// maximum over the other parameters found by an independent search.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "fitting.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_test {
namespace {

// Checks the deviances of tarnwick_profile against a fit and against a likelihood maximised in the
// test itself, and checks which requests it refuses. profile() wraps the C call for a single block
// and gathers its outputs in a Curve, whose status says whether the numbers may be read. The tests
// share one set of counts, the expected counts of a known truth. logLikelihood and maximumOf give
// a second route to each deviance, 2 (maximum - best), so the library's maximum must leave out the
// same constant as logLikelihood does.
struct Curve {
    int status = -1;
    std::string message;
    std::vector<double> deviance;
    double maximum = 0.0;
};

Curve profile(const Counts &counts, int parameter, const std::vector<double> &values,
              int mode = TARNWICK_FIT_ONE_THETA, double fixed = 0.0) {
    Curve c;
    // A deviance cannot fall to -1, so this value marks an entry the call left unwritten.
    c.deviance.assign(values.size(), -1.0);
    const int blocks = 1;
    const int n = static_cast<int>(values.size());
    char message[TARNWICK_MESSAGE_SIZE] = "";
    const int size = sizeof message;
    tarnwick_profile(&blocks, counts.data(), &mode, &fixed, &parameter, &n, values.data(),
                     c.deviance.data(), &c.maximum, &c.status, message, &size);
    c.message = message;
    return c;
}

Counts rounded(Counts c) {
    for (double &v : c) {
        v = std::round(v);
    }
    return c;
}

// The truth has tau 0.004 and m12 = t12 + theta / 2 = 0.008 + 0.003 = 0.011. Rounding to whole
// sites shifts the estimates slightly, so a test that needs the estimate takes it from a fit.
const Counts kCounts = rounded(expectedCounts({0.004, 0.008, 0.006, 0.006}, 2e5));

double logLikelihood(const Counts &n, const Truth &x) {
    const std::array<double, 5> p = probabilities(x);
    double l = 0.0;
    for (int k = 0; k < 5; ++k) {
        l += n[k] * std::log(p[k]);
    }
    return l;
}

// Golden-section search for the maximum of a concave f on [a, b].
template <typename F>
double maximumOf(F f, double a, double b, int steps) {
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    for (int step = 0; step < steps; ++step) {
        const double x1 = b - g * (b - a);
        const double x2 = a + g * (b - a);
        // On [0, 1] the inner points are 0.382 and 0.618; if the second is higher, a concave f
        // cannot peak below 0.382, so that part is dropped. The ends themselves are never
        // evaluated.
        if (f(x1) < f(x2)) {
            a = x1;
        } else {
            b = x2;
        }
    }
    return f((a + b) / 2);
}

TEST(ProfileCurve, IsZeroAtTheEstimateAndRisesAwayFromIt) {
    const Fit f = fitCounts(kCounts);
    ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
    for (const int p : {TARNWICK_PARAM_TAU, TARNWICK_PARAM_M12}) {
        SCOPED_TRACE(p);
        const double e = f.estimate(p);
        const Curve c = profile(kCounts, p, {0.8 * e, 0.9 * e, e, 1.1 * e, 1.2 * e});
        ASSERT_EQ(c.status, TARNWICK_OK) << c.message;
        EXPECT_NEAR(c.maximum, f[TARNWICK_FIT_LOGLIK], 1e-9 * std::fabs(c.maximum));
        EXPECT_NEAR(c.deviance[2], 0.0, 1e-6);
        EXPECT_GT(c.deviance[0], c.deviance[1]);
        EXPECT_GT(c.deviance[1], c.deviance[2]);
        EXPECT_GT(c.deviance[4], c.deviance[3]);
        EXPECT_GT(c.deviance[3], c.deviance[2]);
    }
}

// The profile maximises over every other free parameter: with theta fixed,
// tau's over t12; with one theta, m12's over tau and the split of m12 into
// t12 and theta / 2. Searches in the test find the same maxima.
TEST(ProfileCurve, MaximisesOverTheOtherParameters) {
    const double theta = 0.006;
    const std::vector<double> taus = {0.001, 0.003, 0.004, 0.006, 0.009};
    const Curve c = profile(kCounts, TARNWICK_PARAM_TAU, taus, TARNWICK_FIT_FIXED_THETA, theta);
    ASSERT_EQ(c.status, TARNWICK_OK) << c.message;
    for (size_t i = 0; i < taus.size(); ++i) {
        SCOPED_TRACE(taus[i]);
        const double best = maximumOf(
            [&](double t12) {
                return logLikelihood(kCounts, {taus[i], t12, theta, theta});
            },
            1e-6, 0.05, 100);
        EXPECT_NEAR(c.deviance[i], 2.0 * (c.maximum - best), 1e-5);
    }
    const std::vector<double> ages = {0.0104, 0.0107, 0.0114, 0.0117};
    const Curve m = profile(kCounts, TARNWICK_PARAM_M12, ages);
    ASSERT_EQ(m.status, TARNWICK_OK) << m.message;
    for (size_t i = 0; i < ages.size(); ++i) {
        SCOPED_TRACE(ages[i]);
        const double v = ages[i];
        // At v = 0.0104 theta stops just below 0.0208, where t12 = v - theta / 2 would reach 0.
        // The nested searches cost 91 x 91 likelihoods per age, hence fewer steps and a looser
        // tolerance than for tau.
        const double best = maximumOf(
            [&](double th) {
                return maximumOf(
                    [&](double tau) {
                        return logLikelihood(kCounts, {tau, v - th / 2, th, th});
                    },
                    1e-6, 0.03, 45);
            },
            1e-5, 2 * v - 1e-7, 45);
        EXPECT_NEAR(m.deviance[i], 2.0 * (m.maximum - best), 1e-3);
    }
}

TEST(ProfileCurve, ValuesTheModelCannotTakeAreNaNAndFixedParametersRefused) {
    // A theta of 0 or below gives NaN in its own entry only: the status stays OK and the other
    // values are still evaluated.
    const Curve c = profile(kCounts, TARNWICK_PARAM_THETA_ROOT, {-0.001, 0.0, 0.006});
    ASSERT_EQ(c.status, TARNWICK_OK) << c.message;
    EXPECT_TRUE(std::isnan(c.deviance[0]));
    EXPECT_TRUE(std::isnan(c.deviance[1]));
    EXPECT_FALSE(std::isnan(c.deviance[2]));
    EXPECT_EQ(profile(kCounts, TARNWICK_PARAM_THETA_ROOT, {0.006}, TARNWICK_FIT_FIXED_THETA, 0.006)
                  .status,
              TARNWICK_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(
        profile(kCounts, TARNWICK_PARAM_M12, {0.01}, TARNWICK_FIT_FIX_THETA_ROOT, 0.006).status,
        TARNWICK_STATUS_BAD_ARGUMENT);
    // 7 is no parameter's number, and must be refused by status.
    EXPECT_EQ(profile(kCounts, 7, {0.01}).status, TARNWICK_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(profile(kCounts, TARNWICK_PARAM_TAU, {0.01}, TARNWICK_FIT_ALL_FREE).status,
              TARNWICK_STATUS_BAD_ARGUMENT);
}

}  // namespace
}  // namespace tarnwick_test
