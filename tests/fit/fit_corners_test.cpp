// The fit reaches the highest likelihood there is, whatever corner of the
// parameters the counts point to: against the truth of exact counts over a
// grid of species trees in every mode, and against an independent dense
// search of counts that no parameter set fits exactly.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iomanip>
#include <vector>

#include "dense_search.hpp"
#include "fitting.hpp"

namespace {

using tarnwick_test::Counts;
using tarnwick_test::expectedCounts;
using tarnwick_test::Fit;
using tarnwick_test::fitCounts;
using tarnwick_test::Settings;
using tarnwick_test::Truth;

constexpr double kSlack = 1e-6;
// Where the fit reports the parameters not identifiable (no incomplete
// lineage sorting with thetaInner or t12 fixed) the likelihood varies by
// about 1e-5 along the whole ridge of equal fits, and the dense search of
// the test finds no higher point than the fit either.
constexpr double kRidgeSlack = 1e-4;

struct Mode {
    int mode;
    const char *name;
    double Truth::*fixed;
};
const Mode kTwoThetaModes[] = {
    {TARNWICK_FIT_FIX_THETA_ROOT, "thetaRoot fixed", &Truth::thetaRoot},
    {TARNWICK_FIT_FIX_THETA_INNER, "thetaInner fixed", &Truth::thetaInner},
    {TARNWICK_FIT_FIX_T12, "t12 fixed", &Truth::t12},
    {TARNWICK_FIT_FIX_TAU, "tau fixed", &Truth::tau},
};

// Exact counts n p(x) with the fixed parameter at its truth: the truth's
// likelihood is attainable, so the fit's maximum is at least as high.
TEST(FitOfTwoThetaModes, ReachesTheLikelihoodOfTheTruthOverAGridOfTrees) {
    const double taus[] = {0.001, 0.01, 0.13};
    const double t12s[] = {0.002, 0.06};
    const double thetas[] = {0.002, 0.02, 0.5};
    const double sites[] = {1e6};
    int points = 0;
    for (const double tau : taus) {
        for (const double t12 : t12s) {
            for (const double root : thetas) {
                for (const double inner : thetas) {
                    for (const double n : sites) {
                        const Truth x{tau, t12, root, inner};
                        const Counts counts = expectedCounts(x, n);
                        const double truth =
                            tarnwick_test::logLikelihood(counts, {tau, t12, root, inner});
                        for (const Mode &m : kTwoThetaModes) {
                            Settings s;
                            s.mode = m.mode;
                            s.fixed = x.*m.fixed;
                            const Fit f = fitCounts(counts, s);
                            ++points;
                            ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
                            const bool ridge = f[TARNWICK_FIT_IDENTIFIABILITY] != 0.0;
                            EXPECT_GE(f[TARNWICK_FIT_LOGLIK],
                                      truth - (ridge ? kRidgeSlack : kSlack))
                                << std::setprecision(12) << m.name << ": tau " << tau << " t12 "
                                << t12 << " thetaRoot " << root << " thetaInner " << inner << " n "
                                << n << ": " << f.message;
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(points, 3 * 2 * 3 * 3 * 4);
}

// The example of a fit that once stopped at the corner thetaRoot = 0 below the truth.
TEST(FitOfTwoThetaModes, LeavesTheCornerThatThetaInnerFixedOnceStoppedAt) {
    Settings s;
    s.mode = TARNWICK_FIT_FIX_THETA_INNER;
    s.fixed = 0.002;
    const Fit f = fitCounts({650169, 238498, 48633, 48633, 14067}, s);
    ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
    EXPECT_GE(f[TARNWICK_FIT_LOGLIK], -975834.16);
}

// Counts off the model (exact counts with every class disturbed by a few
// per cent, and counts no parameters fit well): the fit reaches at least
// the independent dense search, in every mode.
TEST(FitOfCountsOffTheModel, ReachesTheDenseSearchInEveryMode) {
    struct Case {
        Counts counts;
        int mode;
        double fixed;
    };
    // Counts of a fit that once stopped 12 units below the crest of a ridge
    // (Fisher scoring alone; Newton steps finish the climb).
    std::vector<Case> cases{
        {{2586946, 1873868, 1863499, 1863499, 1817792}, TARNWICK_FIT_FIX_THETA_ROOT, 0.01}};
    const Truth trees[] = {{0.004, 0.008, 0.006, 0.006},
                           {0.2, 0.05, 0.1, 0.02},
                           {0.001, 0.02, 0.03, 0.004},
                           {0.01, 0.004, 0.01, 0.002}};
    const double disturbances[][5] = {{1.0, 1.03, 0.98, 1.01, 1.05}, {1.0, 0.97, 1.02, 0.99, 0.9}};
    for (const Truth &x : trees) {
        for (const auto &d : disturbances) {
            Counts c = expectedCounts(x, 1e5);
            for (int k = 0; k < 5; ++k) {
                c[k] = std::round(c[k] * d[k]);
            }
            cases.push_back({c, TARNWICK_FIT_ONE_THETA, 0.0});
            for (const Mode &m : kTwoThetaModes) {
                cases.push_back({c, m.mode, x.*m.fixed});
            }
        }
    }
    for (const Case &c : cases) {
        Settings s;
        s.mode = c.mode;
        s.fixed = c.fixed;
        const Fit f = fitCounts(c.counts, s);
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        const double scale = f.estimate(TARNWICK_PARAM_M12) + f.estimate(TARNWICK_PARAM_TAU);
        const tarnwick_test::SearchResult best =
            tarnwick_test::denseSearch(c.counts, c.mode, c.fixed, scale);
        EXPECT_GE(f[TARNWICK_FIT_LOGLIK], best.logLikelihood - kSlack)
            << std::setprecision(12) << "mode " << c.mode << " counts " << c.counts[0] << ","
            << c.counts[1] << "," << c.counts[2] << "," << c.counts[3] << "," << c.counts[4]
            << ": search at " << best.x[0] << " " << best.x[1] << " " << best.x[2] << " "
            << best.x[3];
    }
}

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
