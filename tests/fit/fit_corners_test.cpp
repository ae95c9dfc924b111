// The fit reaches the highest likelihood there is, whatever corner of the
// parameters the counts point to: against the truth of exact counts over a
// grid of species trees in every mode, and against an independent dense
// search of counts that no parameter set fits exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iomanip>
#include <limits>
#include <random>
#include <vector>

#include "dense_search.hpp"
#include "fitting.hpp"
#include "site_draws.hpp"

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

// The corner of small t12, large thetaRoot and small thetaInner, where
// climbs on the log scale once stopped at t12 = 0 or at a second optimum
// with tau or thetaInner fixed (the failure chaotic in the fixed value):
// counts near exact ones of trees there, and 10^7 sites drawn from
// (0.002, 0.0003, 0.017, 0.0012). The truth lies in the submodel, so the
// fit reaches its likelihood, and the independent dense search's.
TEST(FitOfTwoThetaModes, ReachesTheMaximumWithTauOrThetaInnerFixedInTheCornerOfSmallT12) {
    struct Case {
        Counts counts;
        int mode;
        double fixed;
        Truth truth;
    };
    std::vector<Case> cases{
        {{97535424, 1883185, 287773, 287773, 5846},
         TARNWICK_FIT_FIX_TAU,
         0.0014533744235602412,
         {0.0014533744235602412, 0.00046157, 0.0184844, 0.00176837}},
        {{97918286, 1858100, 110712, 110712, 2190},
         TARNWICK_FIT_FIX_THETA_INNER,
         0.000930564,
         {0.00126897, 0.000130721, 0.0173724, 0.000930564}},
        {{9816990, 165067, 8879, 8879, 185},
         TARNWICK_FIT_FIX_THETA_INNER,
         0.000925918,
         {}},  // a truth not known: the dense search alone
    };
    const Truth corner{0.002, 0.0003, 0.017, 0.0012};
    std::mt19937_64 rng(2024);
    for (int draw = 0; draw < 10; ++draw) {
        const Counts c = tarnwick_test::multinomial(rng, tarnwick_test::probabilities(corner), 1e7);
        cases.push_back({c, TARNWICK_FIT_FIX_TAU, corner.tau, corner});
        cases.push_back({c, TARNWICK_FIT_FIX_THETA_INNER, corner.thetaInner, corner});
    }
    for (const Case &c : cases) {
        Settings s;
        s.mode = c.mode;
        s.fixed = c.fixed;
        const Fit f = fitCounts(c.counts, s);
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        const Truth &x = c.truth;
        const double truth = x.tau > 0.0 ? tarnwick_test::logLikelihood(
                                               c.counts, {x.tau, x.t12, x.thetaRoot, x.thetaInner})
                                         : -std::numeric_limits<double>::infinity();
        const double scale = f.estimate(TARNWICK_PARAM_M12) + f.estimate(TARNWICK_PARAM_TAU);
        const double dense =
            tarnwick_test::denseSearch(c.counts, c.mode, c.fixed, scale).logLikelihood;
        const double best = std::max(truth, dense);
        EXPECT_GE(f[TARNWICK_FIT_LOGLIK], best - 1e-3)
            << std::setprecision(12) << "mode " << c.mode << " fixed " << c.fixed << " counts "
            << c.counts[0] << "," << c.counts[1] << "," << c.counts[2] << "," << c.counts[3] << ","
            << c.counts[4] << ": truth " << truth << ", dense search " << dense;
    }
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
