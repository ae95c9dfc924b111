// The flags and intervals of a fit at its edges: the weak flag, the profile
// that re-maximises the other parameters, the trusted interval within the
// model's constraints, and bootstrap replicates fitted afresh.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dense_search.hpp"
#include "fitting.hpp"

namespace {

using tarnwick_test::Counts;
using tarnwick_test::expectedCounts;
using tarnwick_test::Fit;
using tarnwick_test::fitCounts;
using tarnwick_test::Settings;

}  // namespace

namespace {

// A weak estimate: a relative Wald error above a quarter (m12 of few sites,
// 0.303), and the estimates of counts with next to no divergence.
TEST(FitFlagsWeak, ARelativeWaldErrorAboveAQuarterOrNone) {
    const Fit few = fitCounts({300, 10, 5, 5, 1});
    ASSERT_EQ(few.status, TARNWICK_OK) << few.message;
    EXPECT_NEAR(few.wald(TARNWICK_PARAM_M12) / few.estimate(TARNWICK_PARAM_M12), 0.303, 0.002);
    EXPECT_EQ(few[TARNWICK_FIT_WEAK + TARNWICK_PARAM_M12], 1.0);

    const Fit singular = fitCounts({985, 5, 5, 5, 0});
    ASSERT_EQ(singular.status, TARNWICK_OK) << singular.message;
    EXPECT_EQ(singular[TARNWICK_FIT_WEAK + TARNWICK_PARAM_M12], 1.0);
}

// With theta at 0 the Wald error of t12 is that of the face theta = 0; its
// profile, with theta free to leave 0, is far wider: t12 stays weak and its
// trusted interval is the profile, which covers the truth 0.006.
TEST(FitFlagsWeak, AParameterAtZeroLeavesTheOthersWeak) {
    const Fit f = fitCounts({194476, 2295, 1582, 1608, 39});
    ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
    ASSERT_TRUE(f.atBoundary(TARNWICK_PARAM_THETA_ROOT));
    EXPECT_EQ(f[TARNWICK_FIT_WEAK + TARNWICK_PARAM_T12], 1.0);
    EXPECT_EQ(f[TARNWICK_FIT_TRUSTED_METHOD + TARNWICK_PARAM_T12], TARNWICK_INTERVAL_PROFILE);
    EXPECT_LT(f[TARNWICK_FIT_TRUSTED_LOWER + TARNWICK_PARAM_T12], 0.006);
}

// With theta at 0, tau and theta go to 0 together (only their ratio
// determined) where tau is too short to carry mutations of its own; a tau
// that does (2.3e-5 over 10^7 sites, about 230 of them) is identified
// however large its ratio to theta (about 233 here).
TEST(FitRidge, TauAndThetaGoToZeroTogetherOnlyWhereTauIsNegligible) {
    const struct {
        Counts counts;
        bool ridge;
    } cases[] = {{{9763097, 78849, 78507, 78279, 1268}, false},
                 {{976476, 7761, 7793, 7843, 127}, true}};
    for (const auto &c : cases) {
        const Fit f = fitCounts(c.counts);
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        EXPECT_TRUE(f.atBoundary(TARNWICK_PARAM_THETA_ROOT)) << c.counts[0];
        EXPECT_EQ(f[TARNWICK_FIT_IDENTIFIABILITY], c.ridge ? 1.0 : 0.0) << f.message;
        EXPECT_EQ(f.message.find("only their ratio") != std::string::npos, c.ridge) << f.message;
        EXPECT_EQ(f.atBoundary(TARNWICK_PARAM_TAU), c.ridge) << c.counts[0];
        if (!c.ridge) {
            EXPECT_NEAR(f.estimate(TARNWICK_PARAM_TAU), 2.33e-5, 0.01e-5);
        }
    }
}

// The profile interval re-maximises every other parameter, thetaRoot
// leaving 0 included: t12 = 0.09836 (deviance 3.40 < 3.84) lies inside,
// and each end is where the profile deviance is chi2(0.95) = 3.8415.
TEST(FitProfile, ReMaximisesTheOthersAndSolvesEachEnd) {
    Settings s;
    s.mode = TARNWICK_FIT_FIX_THETA_INNER;
    s.fixed = 0.2;
    const Counts counts{62454, 77564, 18414, 18595, 22973};
    const Fit f = fitCounts(counts, s);
    ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
    EXPECT_LT(f[TARNWICK_FIT_PROFILE_LOWER + TARNWICK_PARAM_T12], 0.09836);
    EXPECT_GT(f[TARNWICK_FIT_PROFILE_UPPER + TARNWICK_PARAM_T12], 0.09836);
    // At each end the profile, maximised over tau and thetaRoot by a search
    // of the test's own (a grid, then a pattern search), is 3.8415 below
    // twice the maximum.
    for (const int end : {TARNWICK_FIT_PROFILE_LOWER, TARNWICK_FIT_PROFILE_UPPER}) {
        const double t12 = f[end + TARNWICK_PARAM_T12];
        double best = -1e300;
        double tau = 0.0;
        double root = 0.0;
        for (double t = 0.2; t < 0.6; t *= 1.001) {
            for (double logRoot = -16.1; logRoot < 0.0; logRoot += 0.05) {
                const double r = std::fmax(std::exp(logRoot), tarnwick_test::kLeastTheta);
                const double v = tarnwick_test::logLikelihood(counts, {t, t12, r, 0.2});
                if (v > best) {
                    best = v;
                    tau = t;
                    root = r;
                }
            }
        }
        for (double h = 0.01; h > 1e-9; h *= 0.5) {
            for (bool improved = true; improved;) {
                improved = false;
                for (const double factor : {std::exp(h), std::exp(-h)}) {
                    const double trials[2][2] = {{tau * factor, root},
                                                 {tau, std::fmax(root * factor, 1e-7)}};
                    for (const auto &trial : trials) {
                        const double v =
                            tarnwick_test::logLikelihood(counts, {trial[0], t12, trial[1], 0.2});
                        if (v > best) {
                            best = v;
                            tau = trial[0];
                            root = trial[1];
                            improved = true;
                        }
                    }
                }
            }
        }
        EXPECT_NEAR(2.0 * (f[TARNWICK_FIT_LOGLIK] - best), 3.841458820694124, 2e-3)
            << "end at t12 " << t12;
    }
}

// With one theta the counts fix m12 = t12 + theta / 2 far better than its
// split: as m12 moves from the estimate (t12 0.0075, theta 0.0070) to the
// upper end, the maximum slides along that ridge to t12 0.0019 and theta
// 0.0195, past a second valley at t12 = 0 that is 0.14 lower. A climb from
// the estimate carried to the new m12 ends in that valley; the profile
// finds the ridge's maximum, and its upper end is where the deviance of the
// test's own search over tau and the split (a grid, then a pattern search)
// is chi2(0.95) = 3.8415.
TEST(FitProfile, FollowsTheMaximumAlongTheRidgeOfT12AndTheta) {
    const Counts counts{95995, 1838, 1065, 1065, 34};
    const Fit f = fitCounts(counts);
    ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
    const double m12 = f[TARNWICK_FIT_PROFILE_UPPER + TARNWICK_PARAM_M12];
    auto at = [&](double tau, double phi) {
        const double theta = 2.0 * m12 * phi;
        return tarnwick_test::logLikelihood(counts, {tau, m12 - theta / 2.0, theta, theta});
    };
    double best = -1e300;
    double tau = 0.0;
    double phi = 0.0;
    for (double t = 0.002; t < 0.007; t *= 1.004) {
        for (double p = 0.001; p < 1.0; p += 0.001) {
            const double v = at(t, p);
            if (v > best) {
                best = v;
                tau = t;
                phi = p;
            }
        }
    }
    for (double h = 0.01; h > 1e-10; h *= 0.5) {
        for (bool improved = true; improved;) {
            improved = false;
            for (const double sign : {1.0, -1.0}) {
                const double trials[2][2] = {{tau * std::exp(sign * h), phi},
                                             {tau, std::fmin(phi + sign * h, 1.0 - 1e-9)}};
                for (const auto &trial : trials) {
                    const double v = at(trial[0], trial[1]);
                    if (v > best) {
                        best = v;
                        tau = trial[0];
                        phi = trial[1];
                        improved = true;
                    }
                }
            }
        }
    }
    EXPECT_NEAR(2.0 * (f[TARNWICK_FIT_LOGLIK] - best), 3.841458820694124, 2e-3)
        << "end at m12 " << m12;
}

// With two thetas the likelihood has several valleys: here the estimate
// has thetaRoot at 0, and as thetaInner falls the maximum moves to a
// thetaRoot near its truth. The profile finds it: thetaInner's truth 0.004
// (profile deviance 0.30) lies inside, as does the whole way down to 0.
TEST(FitProfile, FollowsTheOthersIntoAnotherValleyWithTwoThetas) {
    Settings s;
    s.mode = TARNWICK_FIT_FIX_T12;
    s.fixed = 0.01;
    const Fit f = fitCounts({953074, 22731, 11888, 11815, 492}, s);
    ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
    ASSERT_TRUE(f.atBoundary(TARNWICK_PARAM_THETA_ROOT));
    EXPECT_EQ(f[TARNWICK_FIT_PROFILE_LOWER + TARNWICK_PARAM_THETA_INNER], 0.0);
    EXPECT_GT(f[TARNWICK_FIT_PROFILE_UPPER + TARNWICK_PARAM_THETA_INNER], 0.004);
}

// The trusted interval respects the model: no end below 0, and with one
// theta no t12 above m12's upper end nor theta above twice it.
TEST(FitTrusted, StaysWithinTheModelsConstraints) {
    const Counts sets[] = {{300, 10, 5, 5, 1},
                           {9477, 183, 92, 121, 4},
                           {194476, 2295, 1582, 1608, 39},
                           {56867, 1113, 584, 655, 11}};
    for (const Counts &c : sets) {
        std::vector<Counts> blocks(10);
        for (int b = 0; b < 10; ++b) {
            for (int k = 0; k < 5; ++k) {
                blocks[b][k] = std::floor(c[k] / 10.0) + (b < static_cast<int>(c[k]) % 10 ? 1 : 0);
            }
        }
        for (const Fit &f : {fitCounts(c), tarnwick_test::fitBlocks(blocks)}) {
            ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
            const double m12 = f[TARNWICK_FIT_TRUSTED_UPPER + TARNWICK_PARAM_M12];
            for (int j = 0; j < TARNWICK_PARAMS; ++j) {
                if (f[TARNWICK_FIT_TRUSTED_METHOD + j] == TARNWICK_INTERVAL_NONE) {
                    continue;
                }
                EXPECT_GE(f[TARNWICK_FIT_TRUSTED_LOWER + j], 0.0) << j;
                EXPECT_LE(f[TARNWICK_FIT_TRUSTED_LOWER + j], f[TARNWICK_FIT_TRUSTED_UPPER + j]);
            }
            // NaN ends (none to trust) compare false: only trusted ones are checked.
            EXPECT_FALSE(f[TARNWICK_FIT_TRUSTED_UPPER + TARNWICK_PARAM_T12] > m12);
            EXPECT_FALSE(f[TARNWICK_FIT_TRUSTED_UPPER + TARNWICK_PARAM_THETA_ROOT] > 2.0 * m12);
            // A weak interval from 0 to nearly its bound is none.
            for (const int j : {TARNWICK_PARAM_T12, TARNWICK_PARAM_THETA_ROOT}) {
                const double bound = j == TARNWICK_PARAM_T12 ? m12 : 2.0 * m12;
                EXPECT_FALSE(f[TARNWICK_FIT_WEAK + j] != 0.0 &&
                             f[TARNWICK_FIT_TRUSTED_LOWER + j] == 0.0 &&
                             f[TARNWICK_FIT_TRUSTED_UPPER + j] >= 0.9 * bound)
                    << j;
            }
        }
    }
}

// Seeds that differ only above 2^32 draw different replicates.
TEST(FitBootstrap, SeedsDifferingAbove2To32DrawDifferentReplicates) {
    std::vector<Counts> blocks;
    for (int b = 0; b < 20; ++b) {
        blocks.push_back(expectedCounts({0.004 + 0.0004 * (b % 5), 0.01, 0.006, 0.006}, 3000));
    }
    Settings s;
    s.bootstrap = 30;
    s.seed = 5.0;
    const Fit low = tarnwick_test::fitBlocks(blocks, s);
    s.seed = 5.0 + 4294967296.0;
    const Fit high = tarnwick_test::fitBlocks(blocks, s);
    ASSERT_EQ(low.status, TARNWICK_OK) << low.message;
    EXPECT_NE(low[TARNWICK_FIT_SE_BOOTSTRAP + TARNWICK_PARAM_TAU],
              high[TARNWICK_FIT_SE_BOOTSTRAP + TARNWICK_PARAM_TAU]);
}

// Each replicate is fitted afresh: with the data's t12 at 0 the replicates
// still spread above it.
TEST(FitBootstrap, ReplicatesLeaveTheBoundaryOfTheData) {
    std::vector<Counts> blocks;
    const Counts apes{56867, 1113, 584, 655, 11};
    for (int b = 0; b < 50; ++b) {
        Counts c{};
        for (int k = 0; k < 5; ++k) {
            c[k] = std::floor(apes[k] / 50.0) + (b < static_cast<int>(apes[k]) % 50 ? 1 : 0);
        }
        blocks.push_back(c);
    }
    Settings s;
    s.bootstrap = 200;
    s.seed = 1.0;
    const Fit f = tarnwick_test::fitBlocks(blocks, s);
    ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
    ASSERT_TRUE(f.atBoundary(TARNWICK_PARAM_T12));
    EXPECT_GT(f[TARNWICK_FIT_SE_BOOTSTRAP + TARNWICK_PARAM_T12], 0.0);
    EXPECT_GT(f[TARNWICK_FIT_BOOTSTRAP_UPPER + TARNWICK_PARAM_T12], 0.0);
}

}  // namespace
