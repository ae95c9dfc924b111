// The fit of loci by their full likelihood on loci simulated with one gene
// tree each by the independent coalescent simulator.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "coalescent_simulator.hpp"
#include "loci/linked_loci.hpp"
#include "tarnwick_inference.h"

namespace {

// Loci of `sites` sites, each on one gene tree drawn afresh.
std::vector<double> simulateLoci(const tarnwick_test::Species &p, int loci, int sites,
                                 std::uint64_t seed) {
    tarnwick_test::CoalescentSimulator simulator(p, seed);
    std::vector<double> counts;
    for (int i = 0; i < loci; ++i) {
        const tarnwick_test::GeneTree tree = simulator.tree();
        double n[5] = {0, 0, 0, 0, 0};
        for (int s = 0; s < sites; ++s) {
            n[simulator.site(tree)] += 1.0;
        }
        counts.insert(counts.end(), n, n + 5);
    }
    return counts;
}

struct LociFit {
    std::vector<double> result = std::vector<double>(TARNWICK_FIT_RESULT_SIZE, 0.0);
    int status = -1;
    std::string message;
};

LociFit fitLoci(const std::vector<double> &counts, int mode, double fixedValue = 0.0,
                int bootstrap = 0, const std::vector<int> &blocks = {}, int threads = 2) {
    LociFit f;
    const int loci = static_cast<int>(counts.size() / 5);
    const double seed = 3;
    const double level = 0.95;
    char message[TARNWICK_MESSAGE_SIZE] = "";
    const int size = sizeof message;
    tarnwick_fit_loci(&loci, counts.data(), blocks.empty() ? nullptr : blocks.data(), &mode,
                      &fixedValue, &bootstrap, &seed, &level, &threads, f.result.data(), &f.status,
                      message, &size);
    f.message = message;
    return f;
}

const tarnwick_test::Species kTruth{0.004, 0.006, 0.01, 0.01};

TEST(LociFit, GivesTheSameBitsOnOneThreadAndOnThree) {
    const std::vector<double> counts = simulateLoci(kTruth, 30, 200, 5);
    const LociFit one = fitLoci(counts, TARNWICK_FIT_FIXED_THETA, 0.01, 0, {}, 1);
    const LociFit three = fitLoci(counts, TARNWICK_FIT_FIXED_THETA, 0.01, 0, {}, 3);
    ASSERT_EQ(one.status, TARNWICK_OK) << one.message;
    ASSERT_EQ(three.status, TARNWICK_OK) << three.message;
    for (int k = 0; k < TARNWICK_FIT_RESULT_SIZE; ++k) {
        const double a = one.result[static_cast<std::size_t>(k)];
        const double b = three.result[static_cast<std::size_t>(k)];
        EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b)))
            << "field " << k << ": " << a << " against " << b;
    }
}

TEST(LociFit, OneThetaRecoversEveryParameterWithIntervalsThatHoldIt) {
    const std::vector<double> counts = simulateLoci(kTruth, 60, 300, 11);
    const LociFit f = fitLoci(counts, TARNWICK_FIT_ONE_THETA);
    ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
    EXPECT_EQ(f.result[TARNWICK_FIT_LIKELIHOOD], TARNWICK_LIKELIHOOD_LOCI);
    EXPECT_EQ(f.result[TARNWICK_FIT_LOCI], 60.0);
    const double truth[4] = {kTruth.tau, kTruth.t12, kTruth.thetaRoot, kTruth.thetaInner};
    for (int k = 0; k < 3; ++k) {
        const double estimate = f.result[TARNWICK_FIT_ESTIMATE + k];
        const double se = f.result[TARNWICK_FIT_SE_WALD + k];
        EXPECT_LT(std::fabs(estimate - truth[k]), 4.0 * se) << "parameter " << k;
        EXPECT_LT(se, 0.3 * truth[k]) << "parameter " << k << " is weakly determined";
        EXPECT_LT(std::fabs(se / f.result[TARNWICK_FIT_SE_JACKKNIFE + k] - 1.0), 0.5)
            << "independent loci: the jackknife agrees with Wald";
        EXPECT_LE(f.result[TARNWICK_FIT_PROFILE_LOWER + k], estimate);
        EXPECT_GE(f.result[TARNWICK_FIT_PROFILE_UPPER + k], estimate);
        EXPECT_LE(f.result[TARNWICK_FIT_TRUSTED_LOWER + k], truth[k]) << "parameter " << k;
        EXPECT_GE(f.result[TARNWICK_FIT_TRUSTED_UPPER + k], truth[k]) << "parameter " << k;
        EXPECT_GT(f.result[TARNWICK_FIT_SE_JACKKNIFE + k], 0.0);
    }
    EXPECT_EQ(f.result[TARNWICK_FIT_ESTIMATE + 2], f.result[TARNWICK_FIT_ESTIMATE + 3]);
    EXPECT_LT(f.result[TARNWICK_FIT_TAU0_P], 1e-6);
    EXPECT_GT(f.result[TARNWICK_FIT_GOF_P], 0.001) << "loci drawn under the model fit it";
    EXPECT_EQ(f.result[TARNWICK_FIT_LOCI_GOF_DF], 5.0);
}

// theta's profile ends in one theta are where the fit with theta fixed there
// (the profile's maximum over tau and t12) lies half the critical value
// below the maximum: sqrt(2 (l_max - l_fixed)) = 1.96 within the profile's
// tolerance of 1e-3.
TEST(LociFit, ProfileEndsAreWhereTheFixedThetaFitFallsByHalfTheCriticalValue) {
    const std::vector<double> counts = simulateLoci(kTruth, 60, 300, 21);
    const LociFit f = fitLoci(counts, TARNWICK_FIT_ONE_THETA);
    ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
    const double lmax = f.result[TARNWICK_FIT_LOGLIK];
    const double z = 1.959963984540054;
    for (const int field : {TARNWICK_FIT_PROFILE_LOWER, TARNWICK_FIT_PROFILE_UPPER}) {
        const double end = f.result[static_cast<std::size_t>(field + TARNWICK_PARAM_THETA_ROOT)];
        const LociFit fixed = fitLoci(counts, TARNWICK_FIT_FIXED_THETA, end);
        ASSERT_EQ(fixed.status, TARNWICK_OK) << fixed.message;
        const double r = std::sqrt(2.0 * (lmax - fixed.result[TARNWICK_FIT_LOGLIK]));
        EXPECT_NEAR(r, z, 2e-3) << "theta " << end;
    }
}

TEST(LociFit, TheGoodnessOfFitSeesLociFromTwoSpeciesTreesThatTheTotalsCannot) {
    // Half the loci from a shallow tree with small populations, half from
    // the truth: one theta cannot make both spreads of 1-2 differences.
    tarnwick_test::CoalescentSimulator a(kTruth, 3);
    tarnwick_test::CoalescentSimulator b({0.004, 0.03, 0.002, 0.002}, 4);
    std::vector<double> counts;
    for (int i = 0; i < 60; ++i) {
        tarnwick_test::CoalescentSimulator &simulator = i % 2 == 1 ? b : a;
        const tarnwick_test::GeneTree tree = simulator.tree();
        double n[5] = {0, 0, 0, 0, 0};
        for (int s = 0; s < 400; ++s) {
            n[simulator.site(tree)] += 1.0;
        }
        counts.insert(counts.end(), n, n + 5);
    }
    const LociFit f = fitLoci(counts, TARNWICK_FIT_ONE_THETA);
    ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
    EXPECT_LT(f.result[TARNWICK_FIT_GOF_P], 0.01);
}

TEST(LociFit, LinkedNeighbouringLociWidenTheTrustedIntervalsByTheirJackknife) {
    // 120 loci in 12 jackknife blocks of 10 consecutive loci; with runs of 6
    // loci on average sharing one gene tree the blocks vary more than the
    // information of independent loci says, and the interval to trust is
    // the profile at the inflated critical value, still holding the truth.
    std::vector<int> blocks(120);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        blocks[i] = static_cast<int>(i / 10);
    }
    const double truth[3] = {kTruth.tau, kTruth.t12, kTruth.thetaRoot};
    for (const double lociPerTree : {1.0, 6.0}) {
        tarnwick_test::Linkage link;
        link.atLocus = 1.0 / lociPerTree;
        const std::vector<double> counts =
            tarnwick_test::linkedLociCounts(kTruth, 120, 300, link, 3);
        const LociFit f = fitLoci(counts, TARNWICK_FIT_ONE_THETA, 0.0, 0, blocks);
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        ASSERT_EQ(f.result[TARNWICK_FIT_BLOCKS], 12.0);
        if (lociPerTree > 1.0) {
            // Loci on one tree fall in one bin of the goodness of fit
            // together: its design effect over the blocks exceeds 1.
            EXPECT_GT(f.result[TARNWICK_FIT_GOF_P_ADJUSTED], f.result[TARNWICK_FIT_GOF_P]);
        }
        for (int k = 0; k < 3; ++k) {
            const double ratio =
                f.result[TARNWICK_FIT_SE_JACKKNIFE + k] / f.result[TARNWICK_FIT_SE_WALD + k];
            if (lociPerTree == 1.0) {
                EXPECT_LT(ratio, 1.1) << "independent loci, parameter " << k;
                continue;
            }
            EXPECT_GT(ratio, 1.2) << "linked loci, parameter " << k;
            EXPECT_EQ(f.result[TARNWICK_FIT_TRUSTED_METHOD + k], TARNWICK_INTERVAL_PROFILE_INFLATED)
                << "parameter " << k;
            EXPECT_LE(f.result[TARNWICK_FIT_TRUSTED_LOWER + k], truth[k]) << "parameter " << k;
            EXPECT_GE(f.result[TARNWICK_FIT_TRUSTED_UPPER + k], truth[k]) << "parameter " << k;
            // The profile at t's critical value on 11 df (12 blocks) times
            // ratio^2: near its quadratic part the interval widens by
            // ratio t_11 / z against the profile at the normal's.
            const double widening = (f.result[TARNWICK_FIT_TRUSTED_UPPER + k] -
                                     f.result[TARNWICK_FIT_TRUSTED_LOWER + k]) /
                                    (f.result[TARNWICK_FIT_PROFILE_UPPER + k] -
                                     f.result[TARNWICK_FIT_PROFILE_LOWER + k]);
            const double expected = ratio * 2.200985160082949 / 1.959963984540054;
            EXPECT_NEAR(widening, expected, 0.1 * expected) << "parameter " << k;
        }
    }
}

TEST(LociFit, TheDefaultBlocksGatherRunsOfLinkedNeighbouringLoci) {
    // 100 loci whose runs of 3 on average share one gene tree: the default
    // blocks are 20 runs of 5 consecutive loci, so the jackknife sees the
    // linkage and its errors exceed the information's, which blocks of one
    // locus each would not.
    tarnwick_test::Linkage link;
    link.atLocus = 1.0 / 3.0;
    const std::vector<double> counts = tarnwick_test::linkedLociCounts(kTruth, 100, 300, link, 7);
    const LociFit f = fitLoci(counts, TARNWICK_FIT_ONE_THETA);
    ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
    EXPECT_EQ(f.result[TARNWICK_FIT_BLOCKS], 20.0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_GT(f.result[TARNWICK_FIT_SE_JACKKNIFE + k],
                  1.15 * f.result[TARNWICK_FIT_SE_WALD + k])
            << "parameter " << k;
    }
    // Fewer loci than 20: one block each.
    const LociFit few = fitLoci(simulateLoci(kTruth, 12, 300, 8), TARNWICK_FIT_ONE_THETA);
    ASSERT_EQ(few.status, TARNWICK_OK) << few.message;
    EXPECT_EQ(few.result[TARNWICK_FIT_BLOCKS], 12.0);
}

TEST(LociFit, TheGoodnessOfFitHoldsItsLevelOnLociOfFewDifferences) {
    // 200 loci of 300 sites hold about a dozen 1-2 differences each: the
    // transform of so discrete a count is a wide step, and its mid-point
    // would fill the bins unevenly (p below 1e-4 in five of six such data
    // sets); spread over the step, the bins fill evenly under the model.
    for (const std::uint64_t seed : {1u, 2u}) {
        const std::vector<double> counts =
            tarnwick_test::linkedLociCounts(kTruth, 200, 300, tarnwick_test::Linkage{}, seed);
        const LociFit f = fitLoci(counts, TARNWICK_FIT_FIXED_THETA, kTruth.thetaRoot);
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        EXPECT_GT(f.result[TARNWICK_FIT_GOF_P], 0.05) << "seed " << seed;
        EXPECT_GT(f.result[TARNWICK_FIT_GOF_P_ADJUSTED], 0.05) << "seed " << seed;
    }
}

TEST(LociFit, TwoThetasAreBothIdentifiedFromTheSpreadOverLoci) {
    const tarnwick_test::Species truth{0.004, 0.006, 0.012, 0.004};
    const std::vector<double> counts = simulateLoci(truth, 12, 2000, 6);
    const LociFit f = fitLoci(counts, TARNWICK_FIT_ALL_FREE);
    ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
    const double values[4] = {truth.tau, truth.t12, truth.thetaRoot, truth.thetaInner};
    for (int k = 0; k < 4; ++k) {
        const double estimate = f.result[TARNWICK_FIT_ESTIMATE + k];
        const double se = f.result[TARNWICK_FIT_SE_WALD + k];
        EXPECT_LT(std::fabs(estimate - values[k]), 4.0 * se) << "parameter " << k;
        EXPECT_EQ(f.result[TARNWICK_FIT_FREE + k], 1.0);
    }
    EXPECT_GT(f.result[TARNWICK_FIT_ESTIMATE + 2], f.result[TARNWICK_FIT_ESTIMATE + 3])
        << "thetaRoot three times thetaInner";
}

TEST(LociFit, AFixedThetaIsHeldAndTheOthersFitted) {
    const std::vector<double> counts = simulateLoci(kTruth, 40, 200, 7);
    const LociFit f = fitLoci(counts, TARNWICK_FIT_FIXED_THETA, 0.01);
    ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
    EXPECT_EQ(f.result[TARNWICK_FIT_ESTIMATE + 2], 0.01);
    EXPECT_EQ(f.result[TARNWICK_FIT_ESTIMATE + 3], 0.01);
    EXPECT_EQ(f.result[TARNWICK_FIT_FREE + 2], 0.0);
    EXPECT_EQ(f.result[TARNWICK_FIT_FREE + 0], 1.0);
}

TEST(LociFit, CountsAveragedOverSamplesAreRefusedWithTheReason) {
    std::vector<double> counts = simulateLoci(kTruth, 10, 100, 1);
    counts[1] += 0.5;
    const LociFit f = fitLoci(counts, TARNWICK_FIT_ONE_THETA);
    EXPECT_EQ(f.status, TARNWICK_STATUS_BAD_DATA);
    EXPECT_NE(f.message.find("one sequence per species"), std::string::npos) << f.message;
}

// With one theta thetaRoot and thetaInner are one parameter: every field
// of the one is the other's, its bootstrap included, and a fixed
// parameter is neither weak nor at 0 and has no interval to trust.
TEST(LociFit, OneThetaReportsThetaInnerAsThetaRootAndAFixedParameterAsFixed) {
    const std::vector<double> counts = simulateLoci(kTruth, 40, 200, 17);
    const int fields[] = {TARNWICK_FIT_ESTIMATE,
                          TARNWICK_FIT_FREE,
                          TARNWICK_FIT_WEAK,
                          TARNWICK_FIT_AT_BOUNDARY,
                          TARNWICK_FIT_SE_WALD,
                          TARNWICK_FIT_SE_JACKKNIFE,
                          TARNWICK_FIT_SE_BOOTSTRAP,
                          TARNWICK_FIT_WALD_LOWER,
                          TARNWICK_FIT_WALD_UPPER,
                          TARNWICK_FIT_JACKKNIFE_LOWER,
                          TARNWICK_FIT_JACKKNIFE_UPPER,
                          TARNWICK_FIT_PROFILE_LOWER,
                          TARNWICK_FIT_PROFILE_UPPER,
                          TARNWICK_FIT_BOOTSTRAP_LOWER,
                          TARNWICK_FIT_BOOTSTRAP_UPPER,
                          TARNWICK_FIT_TRUSTED_METHOD,
                          TARNWICK_FIT_TRUSTED_LOWER,
                          TARNWICK_FIT_TRUSTED_UPPER};
    const LociFit f = fitLoci(counts, TARNWICK_FIT_ONE_THETA, 0.0, 6);
    ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
    for (const int field : fields) {
        const double root = f.result[static_cast<std::size_t>(field + TARNWICK_PARAM_THETA_ROOT)];
        const double inner = f.result[static_cast<std::size_t>(field + TARNWICK_PARAM_THETA_INNER)];
        EXPECT_TRUE(root == inner || (std::isnan(root) && std::isnan(inner)))
            << "field " << field << ": " << root << " against " << inner;
    }
    EXPECT_FALSE(std::isnan(f.result[TARNWICK_FIT_TRUSTED_LOWER + TARNWICK_PARAM_THETA_INNER]));
    const LociFit fixed = fitLoci(counts, TARNWICK_FIT_FIX_TAU, 0.004);
    ASSERT_EQ(fixed.status, TARNWICK_OK) << fixed.message;
    EXPECT_EQ(fixed.result[TARNWICK_FIT_FREE + TARNWICK_PARAM_TAU], 0.0);
    EXPECT_EQ(fixed.result[TARNWICK_FIT_WEAK + TARNWICK_PARAM_TAU], 0.0);
    EXPECT_EQ(fixed.result[TARNWICK_FIT_AT_BOUNDARY + TARNWICK_PARAM_TAU], 0.0);
    EXPECT_EQ(fixed.result[TARNWICK_FIT_TRUSTED_METHOD + TARNWICK_PARAM_TAU],
              TARNWICK_INTERVAL_NONE);
    EXPECT_EQ(fixed.result[TARNWICK_FIT_ESTIMATE + TARNWICK_PARAM_TAU], 0.004);
}

}  // namespace
