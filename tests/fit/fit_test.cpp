// Properties of the maximum composite likelihood fit that follow from the
// mathematics of the model, checked on exact and on constructed counts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "capture.hpp"
#include "fitting.hpp"

namespace {

using tarnwick_test::Counts;
using tarnwick_test::expectedCounts;
using tarnwick_test::Fit;
using tarnwick_test::fitBlocks;
using tarnwick_test::fitCounts;
using tarnwick_test::Settings;
using tarnwick_test::Truth;

constexpr double kSites = 1e6;

// Realistic and textbook scales of the species tree, with one theta.
const Truth kGrid[] = {
    {0.002, 0.006, 0.004, 0.004}, {0.0005, 0.001, 0.002, 0.002}, {0.01, 0.02, 0.01, 0.01},
    {0.3, 0.1, 0.5, 0.5},         {1.0, 0.5, 0.3, 0.3},          {0.05, 0.2, 0.02, 0.02},
    {0.001, 0.05, 0.1, 0.1},
};

void expectRelative(double actual, double expected, double tolerance, const char *what) {
    EXPECT_NEAR(actual / expected, 1.0, tolerance) << what << ": " << actual << " for " << expected;
}

TEST(FitOfExactCounts, RecoversTheParametersWithZeroDeviance) {
    for (const Truth &x : kGrid) {
        SCOPED_TRACE(testing::Message()
                     << "tau " << x.tau << " t12 " << x.t12 << " theta " << x.thetaRoot);
        const Fit f = fitCounts(expectedCounts(x, kSites));
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        expectRelative(f.estimate(TARNWICK_PARAM_TAU), x.tau, 1e-6, "tau");
        expectRelative(f.estimate(TARNWICK_PARAM_T12), x.t12, 1e-6, "t12");
        expectRelative(f.estimate(TARNWICK_PARAM_THETA_ROOT), x.thetaRoot, 1e-6, "theta");
        expectRelative(f.estimate(TARNWICK_PARAM_M12), x.t12 + x.thetaRoot / 2, 1e-6, "m12");
        EXPECT_EQ(f.estimate(TARNWICK_PARAM_THETA_ROOT), f.estimate(TARNWICK_PARAM_THETA_INNER));
        EXPECT_LT(f[TARNWICK_FIT_DEVIANCE], 1e-6);
        EXPECT_EQ(f[TARNWICK_FIT_DF], 1.0);
    }
}

TEST(FitOfExactCounts, RecoversTauAndT12WithThetaFixed) {
    for (const Truth &x : kGrid) {
        Settings s;
        s.mode = TARNWICK_FIT_FIXED_THETA;
        s.fixed = x.thetaRoot;
        const Fit f = fitCounts(expectedCounts(x, kSites), s);
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        expectRelative(f.estimate(TARNWICK_PARAM_TAU), x.tau, 1e-6, "tau");
        expectRelative(f.estimate(TARNWICK_PARAM_T12), x.t12, 1e-6, "t12");
        EXPECT_EQ(f.estimate(TARNWICK_PARAM_THETA_ROOT), x.thetaRoot);
        EXPECT_EQ(f[TARNWICK_FIT_FREE + TARNWICK_PARAM_THETA_ROOT], 0.0);
        EXPECT_LT(f[TARNWICK_FIT_DEVIANCE], 1e-6);
    }
}

TEST(FitOfExactCounts, RecoversThreeParametersWithOneOfFourFixed) {
    const Truth x{0.05, 0.1, 0.08, 0.04};
    const struct {
        int mode;
        double fixed;
    } cases[] = {{TARNWICK_FIT_FIX_THETA_ROOT, x.thetaRoot},
                 {TARNWICK_FIT_FIX_THETA_INNER, x.thetaInner},
                 {TARNWICK_FIT_FIX_T12, x.t12},
                 {TARNWICK_FIT_FIX_TAU, x.tau}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        Settings s;
        s.mode = c.mode;
        s.fixed = c.fixed;
        const Fit f = fitCounts(expectedCounts(x, kSites), s);
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        expectRelative(f.estimate(TARNWICK_PARAM_TAU), x.tau, 1e-5, "tau");
        expectRelative(f.estimate(TARNWICK_PARAM_T12), x.t12, 1e-5, "t12");
        expectRelative(f.estimate(TARNWICK_PARAM_THETA_ROOT), x.thetaRoot, 1e-5, "thetaRoot");
        expectRelative(f.estimate(TARNWICK_PARAM_THETA_INNER), x.thetaInner, 1e-5, "thetaInner");
    }
}

// Where the data fix a parameter well its profile interval is close to the
// Wald interval on the log scale: tau, and m12, which with one theta is a
// coordinate of the fit (s / 2) and with theta fixed is t12 + theta / 2.
TEST(FitOfExactCounts, ProfileIntervalsOfWellDeterminedParametersAreNearlyWald) {
    const Counts n = expectedCounts({0.002, 0.006, 0.004, 0.004}, kSites);
    for (const int mode : {TARNWICK_FIT_ONE_THETA, TARNWICK_FIT_FIXED_THETA}) {
        Settings s;
        s.mode = mode;
        s.fixed = 0.004;
        const Fit f = fitCounts(n, s);
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        for (const int j : {TARNWICK_PARAM_TAU, TARNWICK_PARAM_M12}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " parameter " << j);
            const double lower = f[TARNWICK_FIT_PROFILE_LOWER + j];
            const double upper = f[TARNWICK_FIT_PROFILE_UPPER + j];
            EXPECT_LT(lower, f.estimate(j));
            EXPECT_GT(upper, f.estimate(j));
            expectRelative(lower, f[TARNWICK_FIT_WALD_LOWER + j], 0.01, "lower end");
            expectRelative(upper, f[TARNWICK_FIT_WALD_UPPER + j], 0.01, "upper end");
        }
    }
}

// At an interior maximum the one-theta fit reproduces the merged counts, so
// tau = 3/8 ln(A12 / A13) with A12 = 1 - 4/3 (f_yxx + f_xyx + f_xyz) and
// A13 = 1 - 4/3 (f_xxy + (f_yxx + f_xyx) / 2 + f_xyz), whatever the counts.
TEST(FitOfCounts, InteriorTauIsTheClosedForm) {
    // Exact counts moved off the model: the maximum stays inside.
    Counts moreXxy = expectedCounts({0.01, 0.02, 0.01, 0.01}, kSites);
    moreXxy[1] *= 1.01;
    Counts unevenPair = expectedCounts({0.3, 0.1, 0.5, 0.5}, kSites);
    unevenPair[2] *= 1.04;
    unevenPair[3] *= 0.96;
    Counts fewerXyz = expectedCounts({0.002, 0.006, 0.004, 0.004}, kSites);
    fewerXyz[4] *= 0.995;
    for (const Counts &n : {moreXxy, unevenPair, fewerXyz}) {
        const Fit f = fitCounts(n);
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        for (int j = 0; j < TARNWICK_PARAMS; ++j) {
            ASSERT_FALSE(f.atBoundary(j)) << j;
        }
        const double total = n[0] + n[1] + n[2] + n[3] + n[4];
        const double a12 = 1.0 - 4.0 / 3.0 * (n[2] + n[3] + n[4]) / total;
        const double a13 = 1.0 - 4.0 / 3.0 * (n[1] + (n[2] + n[3]) / 2.0 + n[4]) / total;
        expectRelative(f.estimate(TARNWICK_PARAM_TAU), 0.375 * std::log(a12 / a13), 1e-7, "tau");
    }
}

TEST(FitOfCounts, SwappingTaxa1And2LeavesTheEstimatesAndFlipsD) {
    const Counts n{893112, 52101, 20544, 20874, 13369};
    const Counts swapped{n[0], n[1], n[3], n[2], n[4]};
    const Fit f = fitCounts(n);
    const Fit g = fitCounts(swapped);
    ASSERT_EQ(f.status, TARNWICK_OK);
    ASSERT_EQ(g.status, TARNWICK_OK);
    for (int j = 0; j < TARNWICK_PARAMS; ++j) {
        EXPECT_DOUBLE_EQ(f.estimate(j), g.estimate(j)) << j;
    }
    EXPECT_DOUBLE_EQ(f[TARNWICK_FIT_SYMMETRY_D], -g[TARNWICK_FIT_SYMMETRY_D]);
    EXPECT_NEAR(f[TARNWICK_FIT_SYMMETRY_D], (20544.0 - 20874.0) / (20544.0 + 20874.0), 1e-15);
    EXPECT_DOUBLE_EQ(f[TARNWICK_FIT_SYMMETRY_P], g[TARNWICK_FIT_SYMMETRY_P]);
}

TEST(FitOfCounts, ScalingTheCountsByKLeavesTheEstimatesAndDividesTheWaldErrorsBySqrtK) {
    const Counts n{893112, 52101, 20544, 20874, 13369};
    const double k = 16.0;
    Counts scaled{};
    for (int c = 0; c < 5; ++c) {
        scaled[c] = k * n[c];
    }
    for (const int mode : {TARNWICK_FIT_ONE_THETA, TARNWICK_FIT_FIXED_THETA}) {
        Settings s;
        s.mode = mode;
        s.fixed = 0.004;
        const Fit f = fitCounts(n, s);
        const Fit g = fitCounts(scaled, s);
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        ASSERT_EQ(g.status, TARNWICK_OK) << g.message;
        for (const int j : {TARNWICK_PARAM_TAU, TARNWICK_PARAM_T12, TARNWICK_PARAM_M12}) {
            expectRelative(g.estimate(j), f.estimate(j), 1e-7, "estimate");
            expectRelative(g.wald(j) * std::sqrt(k), f.wald(j), 1e-4, "Wald error");
        }
    }
}

// A theta "at 0" is the least theta of the accurate region, which the fit evaluates.
constexpr double kLeastTheta = 1e-7;

// Counts that put the maximum on each boundary: n_xxy below (n_yxx + n_xyx) / 2
// forces tau = 0; the xyz class, which splits m12 into t12 and theta, forces
// theta = 0 when it is commoner, and t12 = 0 when it is rarer, than any
// interior point allows.
TEST(FitOfCounts, FlagsTheBoundaryTheEstimateLiesOn) {
    Counts tauZero = expectedCounts({0.0, 0.01, 0.01, 0.01}, kSites);
    tauZero[1] *= 0.99;
    Counts thetaZero = expectedCounts({0.01, 0.02, 1e-7, 1e-7}, kSites);
    thetaZero[4] *= 1.02;
    Counts t12Zero = expectedCounts({0.01, 0.0, 0.02, 0.02}, kSites);
    t12Zero[4] *= 0.98;
    const struct {
        const char *name;
        Counts counts;
        int boundary;
    } cases[] = {{"tau", tauZero, TARNWICK_PARAM_TAU},
                 {"theta", thetaZero, TARNWICK_PARAM_THETA_ROOT},
                 {"t12", t12Zero, TARNWICK_PARAM_T12}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Fit f = fitCounts(c.counts);
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        for (int j = 0; j < TARNWICK_PARAM_M12; ++j) {
            const bool expected = j == c.boundary || (c.boundary == TARNWICK_PARAM_THETA_ROOT &&
                                                      j == TARNWICK_PARAM_THETA_INNER);
            EXPECT_EQ(f.atBoundary(j), expected) << j;
            if (expected) {
                EXPECT_EQ(f.estimate(j), j >= TARNWICK_PARAM_THETA_ROOT ? kLeastTheta : 0.0);
            }
        }
        // The estimates are the point the fit evaluated: they evaluate again.
        tarnwick_test::probabilities(
            {f.estimate(TARNWICK_PARAM_TAU), f.estimate(TARNWICK_PARAM_T12),
             f.estimate(TARNWICK_PARAM_THETA_ROOT), f.estimate(TARNWICK_PARAM_THETA_INNER)});
        // The message names the value reported: 1e-07 for a theta, 0 for a time.
        const std::string boundary = std::string("is at the boundary ") + c.name + " = " +
                                     (c.boundary == TARNWICK_PARAM_THETA_ROOT ? "1e-07" : "0");
        EXPECT_NE(f.message.find(boundary), std::string::npos) << f.message;
        EXPECT_EQ(f[TARNWICK_FIT_PROFILE_LOWER + c.boundary], 0.0);
    }
}

// A maximum may lie on two boundaries at once: each is flagged and set to 0,
// and where tau and thetaInner go to 0 together (only their ratio matters)
// the fit says the parameters are not identifiable and keeps m12 at the point
// it evaluates. Beside a positive thetaRoot that ratio still keeps lineages 1
// and 2 together into the root population, which the star tree does not: the
// test of tau = 0 measures the star against it, and rejects it here.
TEST(FitOfCounts, FlagsEveryBoundaryOfAMaximumOnTwo) {
    const Fit noDivergenceOfTaxa1And2 = fitCounts({1000, 10, 0, 0, 0});
    ASSERT_EQ(noDivergenceOfTaxa1And2.status, TARNWICK_OK) << noDivergenceOfTaxa1And2.message;
    EXPECT_TRUE(noDivergenceOfTaxa1And2.atBoundary(TARNWICK_PARAM_T12));
    EXPECT_TRUE(noDivergenceOfTaxa1And2.atBoundary(TARNWICK_PARAM_THETA_ROOT));
    EXPECT_TRUE(noDivergenceOfTaxa1And2.atBoundary(TARNWICK_PARAM_M12));
    EXPECT_EQ(noDivergenceOfTaxa1And2.estimate(TARNWICK_PARAM_T12), 0.0);
    EXPECT_EQ(noDivergenceOfTaxa1And2.estimate(TARNWICK_PARAM_THETA_ROOT), kLeastTheta);
    EXPECT_EQ(noDivergenceOfTaxa1And2.estimate(TARNWICK_PARAM_M12), kLeastTheta / 2.0);
    EXPECT_GT(noDivergenceOfTaxa1And2.estimate(TARNWICK_PARAM_TAU), 1e-3);
    EXPECT_LT(noDivergenceOfTaxa1And2[TARNWICK_FIT_TAU0_P], 1e-3);

    Settings s;
    s.mode = TARNWICK_FIT_FIX_T12;
    s.fixed = 0.008;
    const Fit ridge = fitCounts({56867, 1113, 584, 655, 11}, s);
    ASSERT_EQ(ridge.status, TARNWICK_OK) << ridge.message;
    EXPECT_TRUE(ridge.atBoundary(TARNWICK_PARAM_TAU));
    EXPECT_TRUE(ridge.atBoundary(TARNWICK_PARAM_THETA_INNER));
    EXPECT_EQ(ridge[TARNWICK_FIT_IDENTIFIABILITY], 1.0);
    EXPECT_NE(ridge.message.find("only their ratio"), std::string::npos) << ridge.message;
    EXPECT_GT(ridge.estimate(TARNWICK_PARAM_M12), 0.01);
    EXPECT_LT(ridge[TARNWICK_FIT_TAU0_P], 1e-40);
}

// Under tau = 0 the likelihood-ratio statistic is a 50:50 mixture of chi2_0
// and chi2_1: a statistic of 0 has p = 1, and a positive one half the chi2_1 tail.
TEST(FitOfCounts, TestsTauAgainstZeroWithTheMixtureOfChiSquares) {
    Counts tauZero = expectedCounts({0.0, 0.01, 0.01, 0.01}, kSites);
    tauZero[1] *= 0.99;
    const Fit atZero = fitCounts(tauZero);
    ASSERT_EQ(atZero.status, TARNWICK_OK);
    EXPECT_EQ(atZero[TARNWICK_FIT_TAU0_STATISTIC], 0.0);
    EXPECT_EQ(atZero[TARNWICK_FIT_TAU0_P], 1.0);

    const Fit away = fitCounts(expectedCounts({0.002, 0.006, 0.004, 0.004}, 1e5));
    ASSERT_EQ(away.status, TARNWICK_OK);
    const double statistic = away[TARNWICK_FIT_TAU0_STATISTIC];
    EXPECT_GT(statistic, 0.0);
    EXPECT_NEAR(away[TARNWICK_FIT_TAU0_P], 0.5 * std::erfc(std::sqrt(statistic / 2.0)), 1e-15);
}

// Without incomplete lineage sorting (tau / thetaInner above about 9) fixing
// thetaInner or t12 leaves the other three unidentified: the fit says so.
TEST(FitWarns, WhereFixingThetaInnerOrT12LosesIdentifiability) {
    const Truth x{0.1, 0.01, 0.01, 0.01};
    const Counts n = expectedCounts(x, kSites);
    const struct {
        int mode;
        double fixed;
        bool lost;
    } cases[] = {{TARNWICK_FIT_FIX_THETA_INNER, x.thetaInner, true},
                 {TARNWICK_FIT_FIX_T12, x.t12, true},
                 {TARNWICK_FIT_ONE_THETA, 0.0, false},
                 {TARNWICK_FIT_FIXED_THETA, x.thetaRoot, false}};
    for (const auto &c : cases) {
        Settings s;
        s.mode = c.mode;
        s.fixed = c.fixed;
        const Fit f = fitCounts(n, s);
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        EXPECT_EQ(f[TARNWICK_FIT_IDENTIFIABILITY], c.lost ? 1.0 : 0.0) << c.mode;
        EXPECT_EQ(f.message.find("not identifiable") != std::string::npos, c.lost) << f.message;
    }
}

// The words match the ratio: above about 9 lineage sorting is all but
// complete and the parameters are lost; at a ratio of 0.00045 (nearly no
// sorting) a tau whose Wald error is 19 times its value is weakly
// determined, not unidentifiable, and keeps its profile interval.
TEST(FitWarns, InWordsThatMatchTheRatioOfTauToThetaInner) {
    Settings s;
    s.mode = TARNWICK_FIT_FIX_THETA_INNER;
    s.fixed = 0.004;
    const Fit sorted = fitCounts(expectedCounts({0.05, 0.006, 0.004, 0.004}, kSites), s);
    ASSERT_EQ(sorted.status, TARNWICK_OK) << sorted.message;
    EXPECT_EQ(sorted[TARNWICK_FIT_IDENTIFIABILITY], 1.0);
    EXPECT_NE(sorted.message.find("lineage sorting is all but complete"), std::string::npos)
        << sorted.message;

    const Fit unsorted = fitCounts({970553, 9758, 9633, 9870, 186}, s);
    ASSERT_EQ(unsorted.status, TARNWICK_OK) << unsorted.message;
    EXPECT_EQ(unsorted[TARNWICK_FIT_IDENTIFIABILITY], 0.0);
    EXPECT_EQ(unsorted.message.find("not identifiable"), std::string::npos) << unsorted.message;
    EXPECT_EQ(unsorted.message.find("complete"), std::string::npos) << unsorted.message;
    EXPECT_NE(unsorted.message.find("tau / thetaInner = 0.00044887"), std::string::npos)
        << unsorted.message;
    EXPECT_NE(unsorted.message.find("weakly determined"), std::string::npos) << unsorted.message;
    EXPECT_EQ(unsorted[TARNWICK_FIT_TRUSTED_METHOD + TARNWICK_PARAM_TAU],
              TARNWICK_INTERVAL_PROFILE);
}

TEST(FitRefuses, FourFreeParametersWithTheReason) {
    Settings s;
    s.mode = TARNWICK_FIT_ALL_FREE;
    const Fit f = fitCounts(expectedCounts({0.002, 0.006, 0.004, 0.004}, kSites), s);
    EXPECT_EQ(f.status, TARNWICK_STATUS_BAD_ARGUMENT);
    EXPECT_NE(f.message.find("three degrees of freedom"), std::string::npos) << f.message;
}

TEST(FitRefuses, CountsWhosePDistanceReachesThreeQuarters) {
    const Counts saturated{1000, 3000, 3000, 3000, 6000};  // three independent bases
    const Fit f = fitCounts(saturated);
    EXPECT_EQ(f.status, TARNWICK_STATUS_NO_ESTIMATE);
    EXPECT_NE(f.message.find("3/4"), std::string::npos) << f.message;
}

TEST(FitRefuses, BadSettingsNamingThem) {
    const Counts n{893112, 52101, 20544, 20874, 13369};
    const struct {
        Settings settings;
        std::vector<Counts> blocks;
        const char *named;
    } cases[] = {
        {{TARNWICK_FIT_FIXED_THETA, 0.0, 0, 1.0, 0.95}, {n}, "theta"},
        {{TARNWICK_FIT_FIX_TAU, -1.0, 0, 1.0, 0.95}, {n}, "tau"},
        {{TARNWICK_FIT_FIX_THETA_ROOT, 1e-200, 0, 1.0, 0.95}, {n}, "thetaRoot must lie from"},
        {{TARNWICK_FIT_FIXED_THETA, 2e150, 0, 1.0, 0.95}, {n}, "where the probabilities are"},
        {{TARNWICK_FIT_ONE_THETA, 0.0, 0, 1.0, 1.5}, {n}, "level"},
        {{TARNWICK_FIT_ONE_THETA, 0.0, 10, 1.0, 0.95}, {n}, "two or more blocks"},
        {{TARNWICK_FIT_ONE_THETA, 0.0, 10, -3.0, 0.95}, {n, n}, "seed"},
        {{}, {{1, 2, -3, 4, 5}}, "nYXX"},
    };
    for (const auto &c : cases) {
        const Fit f = fitBlocks(c.blocks, c.settings);
        EXPECT_EQ(f.status, TARNWICK_STATUS_BAD_ARGUMENT) << c.named;
        EXPECT_NE(f.message.find(c.named), std::string::npos) << f.message;
    }
}

// A fit omitting a part leaves out that part's fields alone: the rootings
// their fields and their caveat (the first, joined by "; "), the test of
// tau = 0 its fields (the estimate then fits the star tree only where its
// bound could reach the maximum, and no face where the interior fits the
// counts exactly, as the model's own expected counts are). Every other
// field but the counts of work is the full fit's to the bit.
TEST(FitOmitting, LeavesEveryOtherFieldAndCaveatAsTheFullFit) {
    const Counts favoured{893112, 52101, 20544, 20874, 13369};
    const Counts otherRooting{893112, 20544, 52101, 20874, 13369};
    const Counts atTauZero{893112, 30000, 30100, 29900, 13369};
    const struct {
        std::vector<Counts> blocks;
        Settings settings;
    } cases[] = {
        {{favoured}, {}},
        {{otherRooting}, {}},
        {{atTauZero, favoured}, {}},
        {{favoured, otherRooting}, {TARNWICK_FIT_FIXED_THETA, 0.004, 0, 1.0, 0.9}},
        {{favoured, atTauZero}, {TARNWICK_FIT_FIX_THETA_INNER, 0.004}},
        {{expectedCounts({0.01, 0.02, 0.02, 0.02}, 1e5)}, {}},
        {{expectedCounts({0.004, 0.008, 0.006, 0.006}, 4e4),
          expectedCounts({0.004, 0.008, 0.006, 0.006}, 6e4)},
         {}},
    };
    auto isTree = [](int k) {
        return (k >= TARNWICK_FIT_TREE_LOGLIK && k <= TARNWICK_FIT_TREE_P) ||
               k == TARNWICK_FIT_TREE_P_ADJUSTED;
    };
    auto isTauZero = [](int k) {
        return k == TARNWICK_FIT_TAU0_STATISTIC || k == TARNWICK_FIT_TAU0_P ||
               k == TARNWICK_FIT_TAU0_P_ADJUSTED;
    };
    const int omits[] = {TARNWICK_FIT_OMIT_ROOTINGS, TARNWICK_FIT_OMIT_TAU_ZERO_TEST,
                         TARNWICK_FIT_OMIT_ROOTINGS | TARNWICK_FIT_OMIT_TAU_ZERO_TEST};
    for (const auto &c : cases) {
        const Fit full = fitBlocks(c.blocks, c.settings);
        ASSERT_EQ(full.status, TARNWICK_OK) << full.message;
        for (const int omit : omits) {
            Settings omitting = c.settings;
            omitting.omit = omit;
            const Fit light = fitBlocks(c.blocks, omitting);
            ASSERT_EQ(light.status, TARNWICK_OK) << light.message;
            const bool rootings = (omit & TARNWICK_FIT_OMIT_ROOTINGS) != 0;
            const bool tauZero = (omit & TARNWICK_FIT_OMIT_TAU_ZERO_TEST) != 0;
            for (int k = 0; k < TARNWICK_FIT_RESULT_SIZE; ++k) {
                if ((rootings && isTree(k)) || (tauZero && isTauZero(k))) {
                    EXPECT_TRUE(std::isnan(light[k])) << k << " omit " << omit;
                } else if (std::isnan(full[k])) {
                    EXPECT_TRUE(std::isnan(light[k])) << k << " omit " << omit;
                } else if (k != TARNWICK_FIT_EVALUATIONS && k != TARNWICK_FIT_ITERATIONS) {
                    EXPECT_EQ(light[k], full[k]) << k << " omit " << omit;
                }
            }
            EXPECT_LT(light[TARNWICK_FIT_EVALUATIONS], full[TARNWICK_FIT_EVALUATIONS]) << omit;
            if (!rootings) {
                EXPECT_EQ(light.message, full.message);
                continue;
            }
            // The full caveat is the rooting's, then "; " and the rest, or
            // the rest alone.
            const std::string &rest = light.message;
            const std::string kRooting = "favour the tree";
            EXPECT_EQ(rest.find(kRooting), std::string::npos) << rest;
            ASSERT_GE(full.message.size(), rest.size());
            EXPECT_EQ(full.message.substr(full.message.size() - rest.size()), rest);
            const std::string rooting = full.message.substr(0, full.message.size() - rest.size());
            EXPECT_TRUE(rooting.empty() || rooting.find(kRooting) != std::string::npos) << rooting;
        }
    }
    Settings unknown;
    unknown.omit = 8;
    const Fit refused = fitCounts(favoured, unknown);
    EXPECT_EQ(refused.status, TARNWICK_STATUS_BAD_ARGUMENT);
    EXPECT_NE(refused.message.find("omit"), std::string::npos) << refused.message;
}

// Without refits the jackknife's replicates are one scoring step each from
// the estimate: over twenty blocks of linked-looking counts (their pair
// classes swinging from block to block) its standard errors are those of the
// fresh fits to a few per cent, its rootings' maxima are theirs, and every
// field that no replicate feeds is the full fit's to the bit.
TEST(FitOmittingRefits, TheOneStepJackknifeAndRootingsMatchTheRefits) {
    const Counts mean = expectedCounts({0.004, 0.008, 0.006, 0.006}, 5000.0);
    const struct {
        const char *name;
        std::array<int, 3> pairs;  // the classes xxy, yxx, xyx as the rootings see them
    } cases[] = {{"((1,2),3)", {1, 2, 3}}, {"((2,3),1)", {2, 3, 1}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Counts> blocks;
        for (int b = 0; b < 20; ++b) {
            Counts n = mean;
            const double swing = 0.3 * std::sin(1.7 * b);
            n[static_cast<size_t>(c.pairs[0])] = mean[1] * (1.0 + swing);
            n[static_cast<size_t>(c.pairs[1])] = mean[2] * (1.0 - swing);
            n[static_cast<size_t>(c.pairs[2])] = mean[3] * (1.0 + 0.5 * swing);
            n[0] = mean[0] * (1.0 + 0.05 * std::cos(2.3 * b));
            blocks.push_back(n);
        }
        Settings refits;
        refits.omit = TARNWICK_FIT_OMIT_TAU_ZERO_TEST;
        Settings oneStep;
        oneStep.omit = TARNWICK_FIT_OMIT_TAU_ZERO_TEST | TARNWICK_FIT_OMIT_REFITS;
        const Fit a = fitBlocks(blocks, refits);
        const Fit b = fitBlocks(blocks, oneStep);
        ASSERT_EQ(a.status, TARNWICK_OK) << a.message;
        ASSERT_EQ(b.status, TARNWICK_OK) << b.message;
        for (const int i : {TARNWICK_PARAM_TAU, TARNWICK_PARAM_M12}) {
            if (a[TARNWICK_FIT_AT_BOUNDARY + i] == 1.0) {
                continue;  // tau at 0 under the other rooting's counts: no error
            }
            const double refit = a[TARNWICK_FIT_SE_JACKKNIFE + i];
            ASSERT_GT(refit, 0.0);
            EXPECT_NEAR(b[TARNWICK_FIT_SE_JACKKNIFE + i], refit, 0.02 * refit) << i;
            EXPECT_NEAR(b[TARNWICK_FIT_JACKKNIFE_LOWER + i], a[TARNWICK_FIT_JACKKNIFE_LOWER + i],
                        0.02 * a[TARNWICK_FIT_JACKKNIFE_LOWER + i])
                << i;
        }
        for (int r = 0; r < 3; ++r) {
            const double refit = a[TARNWICK_FIT_TREE_LOGLIK + r];
            EXPECT_NEAR(b[TARNWICK_FIT_TREE_LOGLIK + r], refit, 1e-9 * std::fabs(refit)) << r;
        }
        EXPECT_EQ(b[TARNWICK_FIT_TREE_FAVOURED], a[TARNWICK_FIT_TREE_FAVOURED]);
        for (const int field :
             {TARNWICK_FIT_ESTIMATE, TARNWICK_FIT_SE_WALD, TARNWICK_FIT_WALD_LOWER,
              TARNWICK_FIT_PROFILE_LOWER, TARNWICK_FIT_PROFILE_UPPER}) {
            for (int i = 0; i < TARNWICK_PARAMS; ++i) {
                const double x = a[field + i];
                EXPECT_TRUE(x == b[field + i] || (std::isnan(x) && std::isnan(b[field + i])))
                    << field << " " << i;
            }
        }
        EXPECT_EQ(b[TARNWICK_FIT_LOGLIK], a[TARNWICK_FIT_LOGLIK]);
        EXPECT_EQ(b[TARNWICK_FIT_SYMMETRY_Z], a[TARNWICK_FIT_SYMMETRY_Z]);
    }
}

TEST(FitOutput, NoTraceLineReachesStandardOutput) {
    const Counts n{893112, 52101, 20544, 20874, 13369};
    Fit f;
    const std::string out = tarnwick_test::captureStdout([&] { f = fitCounts(n); });
    EXPECT_EQ(f.status, TARNWICK_OK);
    EXPECT_EQ(out, "");
    EXPECT_GT(f[TARNWICK_FIT_EVALUATIONS], 0.0);
}

TEST(FitOutput, BootstrapIsReproducibleForASeedAndLeavesRandAlone) {
    std::vector<Counts> blocks;
    for (int b = 0; b < 20; ++b) {
        blocks.push_back({44600.0 + 37 * (b % 7), 2600.0 + 11 * (b % 5), 1020.0 + 13 * (b % 3),
                          1040.0 - 9 * (b % 4), 660.0 + 7 * (b % 6)});
    }
    Settings s;
    s.bootstrap = 50;
    s.seed = 7;
    std::srand(11);
    const int before = std::rand();
    std::srand(11);
    const Fit a = fitBlocks(blocks, s);
    EXPECT_EQ(std::rand(), before) << "the bootstrap drew from the C runtime's generator";
    const Fit b = fitBlocks(blocks, s);
    s.seed = 8;
    const Fit c = fitBlocks(blocks, s);
    ASSERT_EQ(a.status, TARNWICK_OK) << a.message;
    EXPECT_EQ(a[TARNWICK_FIT_REPLICATES], 50.0);
    EXPECT_EQ(a[TARNWICK_FIT_SE_BOOTSTRAP + TARNWICK_PARAM_TAU],
              b[TARNWICK_FIT_SE_BOOTSTRAP + TARNWICK_PARAM_TAU]);
    EXPECT_NE(a[TARNWICK_FIT_SE_BOOTSTRAP + TARNWICK_PARAM_TAU],
              c[TARNWICK_FIT_SE_BOOTSTRAP + TARNWICK_PARAM_TAU]);
    EXPECT_GT(a[TARNWICK_FIT_SE_BOOTSTRAP + TARNWICK_PARAM_TAU], 0.0);
}

}  // namespace

namespace {

// Linked blocks: each block is one of a few count sets, so the blocks vary
// more than independent sites would. The inflation is the mean over tau and
// m12 of (SE_jackknife / SE_Wald)^2, not below 1, and 1 for one block.
TEST(FitInflation, IsTheMeanSquaredRatioOfJackknifeToWaldErrorsOfTauAndM12) {
    const Truth a{0.004, 0.01, 0.006, 0.006};
    const Truth b{0.008, 0.014, 0.008, 0.008};
    std::vector<Counts> blocks;
    for (int i = 0; i < 20; ++i) {
        blocks.push_back(expectedCounts(i % 2 == 0 ? a : b, 5000.0));
    }
    const Fit linked = fitBlocks(blocks);
    ASSERT_EQ(linked.status, TARNWICK_OK) << linked.message;
    double sum = 0.0;
    for (const int j : {TARNWICK_PARAM_TAU, TARNWICK_PARAM_M12}) {
        const double ratio =
            linked[TARNWICK_FIT_SE_JACKKNIFE + j] / linked[TARNWICK_FIT_SE_WALD + j];
        sum += ratio * ratio;
    }
    EXPECT_GT(sum / 2.0, 1.0);
    EXPECT_NEAR(linked[TARNWICK_FIT_INFLATION], sum / 2.0, 1e-12);

    Counts total{};
    for (const Counts &block : blocks) {
        for (int k = 0; k < 5; ++k) {
            total[k] += block[k];
        }
    }
    EXPECT_EQ(fitCounts(total)[TARNWICK_FIT_INFLATION], 1.0);
}

}  // namespace
