// The fit's checks of the tree and of the model: the three rootings, the
// goodness of fit, and the test of tau = 0 at its edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fitting.hpp"

namespace {

using tarnwick_test::Counts;
using tarnwick_test::expectedCounts;
using tarnwick_test::Fit;
using tarnwick_test::fitBlocks;
using tarnwick_test::fitCounts;

bool says(const Fit &f, const std::string &text) {
    return f.message.find(text) != std::string::npos;
}

// The counts as ((1,3),2) sees them (taxa 1, 3, 2 as its 1, 2, 3): its xxy is
// xyx and its xyx is xxy; and as ((2,3),1) (taxa 2, 3, 1): xxy is yxx, yxx is
// xyx, xyx is xxy.
Counts swap23(const Counts &n) { return {n[0], n[3], n[2], n[1], n[4]}; }
Counts asRooting23(const Counts &n) { return {n[0], n[2], n[3], n[1], n[4]}; }

// Each rooting's maximum is the requested fit of the counts relabelled for it.
TEST(Rootings, EachLogLikelihoodIsTheFitOfTheRelabelledCounts) {
    const Counts n{56867, 1113, 584, 655, 11};
    const Fit f = fitCounts(n);
    ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
    EXPECT_EQ(f[TARNWICK_FIT_TREE_LOGLIK], f[TARNWICK_FIT_LOGLIK]);
    EXPECT_NEAR(f[TARNWICK_FIT_TREE_LOGLIK + 1], fitCounts(swap23(n))[TARNWICK_FIT_LOGLIK], 1e-6);
    EXPECT_NEAR(f[TARNWICK_FIT_TREE_LOGLIK + 2], fitCounts(asRooting23(n))[TARNWICK_FIT_LOGLIK],
                1e-6);
    EXPECT_EQ(f[TARNWICK_FIT_TREE_FAVOURED], 0.0);
    EXPECT_EQ(f[TARNWICK_FIT_TREE_P], 1.0);
    EXPECT_FALSE(says(f, "favour")) << f.message;
}

// Counts of a wrong outgroup: the favoured rooting, a tiny p and a caveat that
// names the taxa to swap; swapping them back makes the requested tree favoured.
TEST(Rootings, AWrongOutgroupIsFoundAndTheSwapNamed) {
    const Counts right{972447, 11733, 7794, 7861, 165};
    const struct {
        const char *name;
        Counts counts;
        int favoured;
        const char *swap;
    } cases[] = {
        {"outgroup 2", swap23(right), 1, "swap taxa 2 and 3 (taxa order 1,3,2)"},
        {"outgroup 1",
         {right[0], right[3], right[1], right[2], right[4]},
         2,
         "swap taxa 1 and 3 (taxa order 3,2,1)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Fit f = fitCounts(c.counts);
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        EXPECT_EQ(f[TARNWICK_FIT_TREE_FAVOURED], c.favoured);
        EXPECT_GT(f[TARNWICK_FIT_TREE_LOGLIK + c.favoured], f[TARNWICK_FIT_LOGLIK] + 100.0);
        EXPECT_LT(f[TARNWICK_FIT_TREE_P], 1e-100);
        EXPECT_TRUE(says(f, c.swap)) << f.message;
        EXPECT_EQ(f.message.find("the counts favour"), 0u) << "the rooting leads the caveats";
    }
    const Fit back = fitCounts(right);
    EXPECT_EQ(back[TARNWICK_FIT_TREE_FAVOURED], 0.0);
    EXPECT_FALSE(says(back, "favour")) << back.message;
}

// The p: n_xxy against the favoured pair's class, z = (n_f - n_xxy) /
// sqrt(n_f + n_xxy), referred to the larger of two standard normals of
// correlation 1/2 (P(max >= z) = 1 - Phi2(z, z; 1/2), integrated
// independently; 2/3 at z = 0, where P(both >= 0) = 1/4 + asin(1/2) / (2 pi));
// with exchangeable classes (a star tree) the requested tree keeps the tie.
TEST(Rootings, ThePIsTheLargerOfTwoCorrelatedContrasts) {
    const struct {
        Counts counts;
        double p;
    } cases[] = {
        {{20000, 50, 70, 40, 5}, 0.060804394720010535},  // z = 20 / sqrt(120)
        {{20000, 50, 40, 70, 5}, 0.060804394720010535},
        {{20000, 40, 50, 50, 5}, 0.23637293405132964},  // z = 10 / sqrt(90)
    };
    for (const auto &c : cases) {
        const Fit f = fitCounts(c.counts);
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        EXPECT_NE(f[TARNWICK_FIT_TREE_FAVOURED], 0.0);
        EXPECT_NEAR(f[TARNWICK_FIT_TREE_P], c.p, 1e-9);
        EXPECT_TRUE(says(f, "slightly")) << f.message;
    }
    const Fit star = fitCounts(expectedCounts({0.0, 0.01, 0.01, 0.01}, 1e6));
    EXPECT_EQ(star[TARNWICK_FIT_TREE_FAVOURED], 0.0);
    EXPECT_FALSE(says(star, "favour")) << star.message;
    EXPECT_NEAR(star[TARNWICK_FIT_TREE_P], 2.0 / 3.0, 1e-9);
}

// Where the requested rooting is favoured z < 0 and p = P(max(Z1, Z2) >= z)
// nears 1 (1 - 2.8e-8 at z = -4.47): its tail is kept below 0 too, and only
// below -9, where P(Z1 >= z) rounds to 1, is p exactly 1.
TEST(Rootings, ThePBelowZeroKeepsItsDistanceFromOne) {
    const struct {
        Counts counts;
        double p;
    } cases[] = {
        {{20000, 140, 110, 100, 5}, 0.9943443215863637},  // z = -30 / sqrt(250)
        {{20000, 200, 120, 100, 5}, 0.999999971958857},   // z = -80 / sqrt(320)
        {{20000, 900, 100, 100, 5}, 1.0},                 // z = -800 / sqrt(1000)
    };
    for (const auto &c : cases) {
        const Fit f = fitCounts(c.counts);
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        EXPECT_EQ(f[TARNWICK_FIT_TREE_FAVOURED], 0.0);
        EXPECT_NEAR(f[TARNWICK_FIT_TREE_P], c.p, 1e-10);
    }
}

// With blocks the test uses the jackknife z of (n_f - n_xxy) / (n_f + n_xxy);
// blocks that vary much more than sites would make it far weaker than the binomial.
TEST(Rootings, TheAdjustedPAllowsForBlocksThatVary) {
    std::vector<Counts> blocks;
    for (int b = 0; b < 20; ++b) {
        const bool odd = b % 2 == 1;
        blocks.push_back({9000, odd ? 90.0 : 10.0, odd ? 30.0 : 110.0, 50, 3});
    }
    const Fit f = fitBlocks(blocks);
    ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
    EXPECT_LT(f[TARNWICK_FIT_TREE_P], 0.01);
    EXPECT_GT(f[TARNWICK_FIT_TREE_P_ADJUSTED], 0.05);
    EXPECT_TRUE(std::isnan(fitCounts(blocks[0])[TARNWICK_FIT_TREE_P_ADJUSTED]));
}

// The deviance against chi2 on its degrees of freedom, one more for each
// estimate on a boundary; counts the model cannot make are rejected with a
// caveat, exact counts are not.
TEST(GoodnessOfFit, RejectsCountsTheModelCannotMakeAndNotItsOwn) {
    const Fit noXyz = fitCounts({972447, 11733, 7794, 7861, 0});
    ASSERT_EQ(noXyz.status, TARNWICK_OK) << noXyz.message;
    EXPECT_LT(noXyz[TARNWICK_FIT_GOF_P], 1e-50);
    EXPECT_TRUE(says(noXyz, "the model does not fit these counts")) << noXyz.message;

    const Fit exact = fitCounts(expectedCounts({0.002, 0.006, 0.004, 0.004}, 1e6));
    EXPECT_GT(exact[TARNWICK_FIT_GOF_P], 0.99);
    EXPECT_FALSE(says(exact, "does not fit")) << exact.message;

    // Interior: one df, the symmetry of yxx and xyx.
    Counts uneven = expectedCounts({0.01, 0.02, 0.01, 0.01}, 1e6);
    uneven[2] *= 1.01;
    uneven[3] *= 0.99;
    const Fit interior = fitCounts(uneven);
    const double d = interior[TARNWICK_FIT_DEVIANCE];
    EXPECT_NEAR(interior[TARNWICK_FIT_GOF_P], std::erfc(std::sqrt(d / 2.0)), 1e-12);
    // t12 at 0: two df, exp(-d / 2).
    const double atZero = noXyz[TARNWICK_FIT_DEVIANCE];
    ASSERT_TRUE(noXyz.atBoundary(TARNWICK_PARAM_T12));
    EXPECT_NEAR(std::log(noXyz[TARNWICK_FIT_GOF_P]), -atZero / 2.0, 1e-9 * atZero);
}

// The adjusted p applies where there are blocks: blocks that differ far more
// than sampling allows inflate the deviance, and the adjustment takes it back.
TEST(GoodnessOfFit, TheAdjustedPAllowsForBlocksThatVary) {
    std::vector<Counts> blocks;
    for (int b = 0; b < 20; ++b) {
        const bool odd = b % 2 == 1;
        blocks.push_back({47000, 1300, odd ? 900.0 : 300.0, odd ? 300.0 : 700.0, 25});
    }
    const Fit f = fitBlocks(blocks);
    ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
    EXPECT_LT(f[TARNWICK_FIT_GOF_P], 1e-3);
    EXPECT_GT(f[TARNWICK_FIT_GOF_P_ADJUSTED], 0.05);
    EXPECT_FALSE(says(f, "does not fit")) << f.message;
    EXPECT_TRUE(std::isnan(fitCounts(blocks[0])[TARNWICK_FIT_GOF_P_ADJUSTED]));
}

struct StarPoint {
    double logLikelihood;
    double t12;
    double theta;
};

// The log-likelihood of the star tree (tau = 0, one theta) at each point of a grid.
std::vector<StarPoint> starGrid(const Counts &n, const std::vector<double> &t12s,
                                const std::vector<double> &thetas) {
    std::vector<double> tau;
    std::vector<double> t12;
    std::vector<double> theta;
    for (const double a : t12s) {
        for (const double b : thetas) {
            tau.push_back(0.0);
            t12.push_back(a);
            theta.push_back(b);
        }
    }
    const int count = static_cast<int>(tau.size());
    std::vector<double> p(5 * tau.size());
    const int trace = 0;
    int status = -1;
    int where[2];
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    tarnwick_probabilities(&count, tau.data(), t12.data(), theta.data(), theta.data(), &trace,
                           p.data(), &status, where, message, &size);
    EXPECT_EQ(status, TARNWICK_OK) << message;
    std::vector<StarPoint> out;
    for (int s = 0; s < count; ++s) {
        double l = 0.0;
        for (int k = 0; k < 5; ++k) {
            l += n[k] > 0.0 ? n[k] * std::log(p[k * count + s]) : 0.0;
        }
        out.push_back({l, t12[s], theta[s]});
    }
    return out;
}

// Grid points from centre e^-span to centre e^span, with `edge` (a boundary) first.
std::vector<double> logGrid(double centre, double span, double edge, double least) {
    constexpr int kSide = 61;
    std::vector<double> v{edge};
    for (int i = 0; i < kSide; ++i) {
        v.push_back(std::fmax(least, centre * std::exp(-span + 2.0 * span * i / (kSide - 1))));
    }
    return v;
}

// The star tree's best fit by a dense search in the test: a log grid over t12
// and theta (their boundaries t12 = 0 and theta = 1e-7, the least the module
// evaluates, included), then each of the ten best points narrowed down by
// grids a fifth as wide about the best, twelve times.
double starLogLikelihood(const Counts &n) {
    std::vector<StarPoint> coarse =
        starGrid(n, logGrid(1e-3, 9.0, 0.0, 0.0), logGrid(1e-3, 9.0, 1e-7, 1e-7));
    std::sort(coarse.begin(), coarse.end(), [](const StarPoint &a, const StarPoint &b) {
        return a.logLikelihood > b.logLikelihood;
    });
    double best = -INFINITY;
    for (std::size_t start = 0; start < 10; ++start) {
        StarPoint at = coarse[start];
        double span = 9.0 * 2.0 / 60.0;
        for (int round = 0; round < 12; ++round, span /= 5.0) {
            const std::vector<StarPoint> fine =
                starGrid(n, logGrid(std::fmax(at.t12, 1e-12), span, 0.0, 0.0),
                         logGrid(at.theta, span, 1e-7, 1e-7));
            for (const StarPoint &p : fine) {
                if (p.logLikelihood > at.logLikelihood) {
                    at = p;
                }
            }
        }
        best = std::fmax(best, at.logLikelihood);
    }
    return best;
}

// Moderate statistics: p is half the chi2_1 tail (the mixture of chi2_0 and
// chi2_1 for a parameter on its boundary), not the whole of it, and the
// statistic is twice the gap to the star tree's best fit found in the test;
// in the second the star's best fit has theta at 0, and the star fitted
// without its boundaries would have made the statistic 6.51.
TEST(TauZeroTest, ModerateStatisticsHaveTheMixturePAgainstTheStarTreesBestFit) {
    const struct {
        Counts counts;
        double statistic;
        double p;
    } cases[] = {
        {{9000, 180, 150, 150, 20}, 3.573, 0.02936},
        {{9754, 96, 80, 66, 4}, 4.2042, 0.02016},
    };
    for (const auto &c : cases) {
        const Fit f = fitCounts(c.counts);
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        const double statistic = f[TARNWICK_FIT_TAU0_STATISTIC];
        EXPECT_NEAR(statistic, 2.0 * (f[TARNWICK_FIT_LOGLIK] - starLogLikelihood(c.counts)), 2e-3);
        EXPECT_NEAR(statistic, c.statistic, 5e-4);
        EXPECT_NEAR(f[TARNWICK_FIT_TAU0_P], 0.5 * std::erfc(std::sqrt(statistic / 2.0)), 1e-15);
        EXPECT_NEAR(f[TARNWICK_FIT_TAU0_P], c.p, 5e-5);
    }
}

// Where the estimate is the star tree, or on the ridge where tau and theta go
// to 0 together (every coalescence at t12: a star), the statistic is 0 and p
// is 1, never missing; where the two maxima are one point reached by two
// climbs their rounding (4e-12 here) is no statistic, and p does not drop to 1/2.
TEST(TauZeroTest, AStarTreeEstimateHasStatisticZeroAndPOne) {
    const struct {
        const char *name;
        Counts counts;
    } cases[] = {
        {"the ridge", {976476, 7761, 7793, 7843, 127}},
        {"rounding", {9792, 67, 77, 63, 1}},
        {"tau at 0", {1000000, 7000, 7300, 7200, 100}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Fit f = fitCounts(c.counts);
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        EXPECT_EQ(f[TARNWICK_FIT_TAU0_STATISTIC], 0.0);
        EXPECT_EQ(f[TARNWICK_FIT_TAU0_P], 1.0);
        // The test's search comes within 1e-3 of the maximum along the valley of t12 and theta.
        EXPECT_NEAR(f[TARNWICK_FIT_LOGLIK], starLogLikelihood(c.counts), 1e-3);
    }
}

// The adjusted test divides the statistic by the jackknife inflation of the
// contrast n_xxy - (n_yxx + n_xyx) / 2; blocks that vary far more than sites
// would make a clear rejection a doubtful one.
TEST(TauZeroTest, TheAdjustedPAllowsForBlocksThatVary) {
    std::vector<Counts> blocks;
    for (int b = 0; b < 20; ++b) {
        const bool odd = b % 2 == 1;
        blocks.push_back({4800, odd ? 60.0 : 20.0, 35, 35, 4});
    }
    const Fit f = fitBlocks(blocks);
    ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
    EXPECT_LT(f[TARNWICK_FIT_TAU0_P], 0.01);
    EXPECT_GT(f[TARNWICK_FIT_TAU0_P_ADJUSTED], 0.05);
    EXPECT_TRUE(std::isnan(fitCounts(blocks[1])[TARNWICK_FIT_TAU0_P_ADJUSTED]));
}

}  // namespace
