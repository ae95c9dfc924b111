// The fit against the model itself: alignments drawn by the independent
// coalescent simulator at fixed seeds, fitted, and the estimates and
// intervals compared with the truth over many replicates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "coalescent_simulator.hpp"
#include "coverage.hpp"
#include "fitting.hpp"

namespace {

using tarnwick_test::CoalescentSimulator;
using tarnwick_test::Counts;
using tarnwick_test::Coverage;
using tarnwick_test::Fit;
using tarnwick_test::fitBlocks;
using tarnwick_test::Settings;
using tarnwick_test::Species;

// Blocks of sites, each site on its own gene tree (run 1) or runs of sites
// sharing one gene tree, as linked sites do.
std::vector<Counts> simulate(CoalescentSimulator &simulator, int blocks, int sitesPerBlock,
                             int run) {
    std::vector<Counts> out(static_cast<std::size_t>(blocks), Counts{});
    for (Counts &block : out) {
        tarnwick_test::GeneTree tree{};
        for (int i = 0; i < sitesPerBlock; ++i) {
            if (i % run == 0) {
                tree = simulator.tree();
            }
            block[simulator.site(tree)] += 1.0;
        }
    }
    return out;
}

constexpr Species kTruth{0.002, 0.006, 0.004, 0.004};
constexpr double kM12 = kTruth.t12 + kTruth.thetaRoot / 2.0;

// Unlinked sites: the Wald intervals of tau and m12 (on the log scale) cover
// the truth in 95 +- 3 % of the replicates and the mean estimates lie within
// Monte Carlo error of it, with theta free and with theta fixed at its truth.
TEST(FitOfSimulatedAlignments, IsUnbiasedAndItsIntervalsCoverWithThetaFreeAndFixed) {
    constexpr int kReplicates = 300;
    CoalescentSimulator simulator(kTruth, 20261222);
    Coverage tau[2];
    Coverage m12[2];
    const int modes[2] = {TARNWICK_FIT_ONE_THETA, TARNWICK_FIT_FIXED_THETA};
    for (int r = 0; r < kReplicates; ++r) {
        const std::vector<Counts> alignment = simulate(simulator, 1, 50000, 1);
        for (int i = 0; i < 2; ++i) {
            Settings s;
            s.mode = modes[i];
            s.fixed = kTruth.thetaRoot;
            const Fit f = fitBlocks(alignment, s);
            ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
            tau[i].add(f.estimate(TARNWICK_PARAM_TAU),
                       f[TARNWICK_FIT_WALD_LOWER + TARNWICK_PARAM_TAU],
                       f[TARNWICK_FIT_WALD_UPPER + TARNWICK_PARAM_TAU], kTruth.tau);
            m12[i].add(f.estimate(TARNWICK_PARAM_M12),
                       f[TARNWICK_FIT_WALD_LOWER + TARNWICK_PARAM_M12],
                       f[TARNWICK_FIT_WALD_UPPER + TARNWICK_PARAM_M12], kM12);
        }
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "theta free" : "theta fixed");
        EXPECT_NEAR(tau[i].rate(), 0.95, 0.03);
        EXPECT_NEAR(m12[i].rate(), 0.95, 0.03);
        EXPECT_NEAR(tau[i].mean(), kTruth.tau, 3.0 * tau[i].meanError());
        EXPECT_NEAR(m12[i].mean(), kM12, 3.0 * m12[i].meanError());
    }
}

// Linked sites: runs of sites share one gene tree, so the sites are not
// independent. The Wald intervals, which assume they are, visibly fail to
// cover; the delete-one-block jackknife over 100 blocks covers.
TEST(FitOfSimulatedAlignments, LinkedSitesNeedTheJackknife) {
    constexpr int kReplicates = 100;
    CoalescentSimulator simulator({0.01, 0.02, 0.01, 0.01}, 5151);
    Coverage wald;
    Coverage jackknife;
    for (int r = 0; r < kReplicates; ++r) {
        const Fit f = fitBlocks(simulate(simulator, 100, 3000, 1000));
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        const double tau = f.estimate(TARNWICK_PARAM_TAU);
        wald.add(tau, f[TARNWICK_FIT_WALD_LOWER + TARNWICK_PARAM_TAU],
                 f[TARNWICK_FIT_WALD_UPPER + TARNWICK_PARAM_TAU], 0.01);
        jackknife.add(tau, f[TARNWICK_FIT_JACKKNIFE_LOWER + TARNWICK_PARAM_TAU],
                      f[TARNWICK_FIT_JACKKNIFE_UPPER + TARNWICK_PARAM_TAU], 0.01);
    }
    EXPECT_LT(wald.rate(), 0.80);
    EXPECT_NEAR(jackknife.rate(), 0.95, 0.05);
    RecordProperty("wald", std::to_string(wald.rate()));
    RecordProperty("jackknife", std::to_string(jackknife.rate()));
}

}  // namespace

namespace {

// Loci of 500 sites: every site on its own gene tree, or all the sites of a
// locus on one (linked; one block per locus).
std::vector<Counts> loci(CoalescentSimulator &simulator, int count, bool linked) {
    std::vector<Counts> out(linked ? count : 1, Counts{});
    for (int l = 0; l < count; ++l) {
        tarnwick_test::GeneTree tree = simulator.tree();
        Counts &block = out[linked ? l : 0];
        for (int i = 0; i < 500; ++i) {
            if (!linked) {
                tree = simulator.tree();
            }
            block[simulator.site(tree)] += 1.0;
        }
    }
    return out;
}

// The interval the fit trusts covers the truth in 95 +- 3 % of the
// replicates for every parameter it trusts one for, with independent and
// with linked sites at a realistic scale: the full table, 400 replicates a
// row at more trees and scales, is docs/inference-calibration.md. This
// cheap version allows the band its own Monte Carlo error besides (two
// standard errors of a proportion of 0.95 over its replicates).
TEST(FitOfSimulatedAlignments, TheTrustedIntervalsCoverWithIndependentAndLinkedSites) {
    constexpr int kReplicates = 100;
    constexpr Species kTree{0.004, 0.01, 0.006, 0.006};
    const double truth[TARNWICK_PARAMS] = {kTree.tau, kTree.t12, kTree.thetaRoot, kTree.thetaInner,
                                           kTree.t12 + kTree.thetaRoot / 2.0};
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "linked" : "independent");
        CoalescentSimulator simulator(kTree, linked ? 4401 : 4402);
        int trusted[TARNWICK_PARAMS] = {};
        int covered[TARNWICK_PARAMS] = {};
        for (int r = 0; r < kReplicates; ++r) {
            const Fit f = fitBlocks(loci(simulator, 100, linked));
            ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
            for (int j = 0; j < TARNWICK_PARAMS; ++j) {
                if (f[TARNWICK_FIT_TRUSTED_METHOD + j] == TARNWICK_INTERVAL_NONE) {
                    continue;
                }
                ++trusted[j];
                covered[j] += f[TARNWICK_FIT_TRUSTED_LOWER + j] <= truth[j] &&
                              truth[j] <= f[TARNWICK_FIT_TRUSTED_UPPER + j];
            }
        }
        for (int j = 0; j < TARNWICK_PARAMS; ++j) {
            if (trusted[j] > 0) {
                const double monteCarlo = 2.0 * std::sqrt(0.95 * 0.05 / trusted[j]);
                EXPECT_NEAR(static_cast<double>(covered[j]) / trusted[j], 0.95, 0.03 + monteCarlo)
                    << "parameter " << j << ", " << trusted[j] << " trusted";
            }
        }
    }
}

}  // namespace
