// The full likelihood of a locus against an independent high-precision
// integration, and a locus of one site against the module's site-pattern
// probabilities.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "reference_integral.hpp"
#include "tarnwick.h"
#include "tarnwick_inference.h"

namespace {

struct Point {
    double tau, t12, thetaRoot, thetaInner;
};

std::vector<double> logLikelihoods(const std::vector<std::array<double, 5>> &loci, const Point &p,
                                   int refinement = 0) {
    const int count = static_cast<int>(loci.size());
    std::vector<double> flat;
    for (const auto &locus : loci) {
        flat.insert(flat.end(), locus.begin(), locus.end());
    }
    std::vector<double> out(loci.size(), 0.0);
    int status = -1;
    int where[2] = {-1, -1};
    char message[TARNWICK_MESSAGE_SIZE] = "";
    const int size = sizeof message;
    tarnwick_locus_log_likelihood(&count, flat.data(), &p.tau, &p.t12, &p.thetaRoot, &p.thetaInner,
                                  &refinement, out.data(), &status, where, message, &size);
    EXPECT_EQ(status, TARNWICK_OK) << message;
    return out;
}

// Parameter sets across the space the fits visit: human-like depths, two
// unequal thetas, no inner branch, no 1-2 split time, a long inner branch,
// tiny and large populations.
const Point kPoints[] = {
    {0.004, 0.008, 0.006, 0.006}, {0.002, 0.006, 0.004, 0.002}, {0.0, 0.005, 0.01, 0.01},
    {0.003, 0.0, 0.005, 0.008},   {0.05, 0.01, 0.004, 0.004},   {0.004, 0.008, 1e-5, 1e-5},
    {0.01, 0.02, 0.05, 0.02},     {0.001, 0.002, 0.02, 1e-4},
};

TEST(LocusLikelihood, OneSiteLocusIsTheSitePatternProbability) {
    const std::vector<std::array<double, 5>> loci = {
        {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 0, 1}};
    for (const Point &p : kPoints) {
        double pi[5];
        tripleProb(&p.tau, &p.t12, &p.thetaRoot, &p.thetaInner, &pi[0], &pi[1], &pi[2], &pi[3],
                   &pi[4]);
        const std::vector<double> logL = logLikelihoods(loci, p);
        for (int k = 0; k < 5; ++k) {
            EXPECT_NEAR(std::exp(logL[static_cast<std::size_t>(k)]) / pi[k], 1.0, 1e-10)
                << "class " << k << " at tau " << p.tau << " t12 " << p.t12 << " thetaRoot "
                << p.thetaRoot << " thetaInner " << p.thetaInner;
        }
    }
}

// Loci of 100 to 5000 sites: few and many differences, each pair class
// ahead in turn, an all-equal locus and one of many xyz.
const std::array<double, 5> kLoci[] = {
    {990, 7, 1, 2, 0},  {95, 3, 1, 1, 0},      {4900, 60, 20, 18, 2}, {5000, 0, 0, 0, 0},
    {1000, 2, 9, 1, 0}, {4000, 25, 20, 20, 1}, {960, 10, 14, 12, 4},  {2000, 0, 0, 0, 1},
};

// The suite checks a few pairs that span the table: 5000 sites, no inner
// branch, no 1-2 split time, unequal thetas, a tiny population, a large one.
struct Pair {
    std::size_t locus;
    std::size_t point;
};
const Pair kChecked[] = {{2, 0}, {0, 2}, {6, 3}, {1, 5}, {7, 6}, {4, 7}};

TEST(LocusLikelihood, AgreesWithAnIndependentIntegrationToOnePartIn1e8) {
    for (const Pair &pair : kChecked) {
        const std::array<double, 5> &locus = kLoci[pair.locus];
        const Point &p = kPoints[pair.point];
        const double logL = logLikelihoods({locus}, p)[0];
        const long double reference = tarnwick_test::referenceLogLikelihood(
            locus, {p.tau, p.t12, p.thetaRoot, p.thetaInner}, 1e-11L);
        EXPECT_NEAR(logL / static_cast<double>(reference), 1.0, 1e-8)
            << "locus " << pair.locus << " at tau " << p.tau << " t12 " << p.t12 << " thetaRoot "
            << p.thetaRoot << " thetaInner " << p.thetaInner << ": " << logL << " against "
            << static_cast<double>(reference);
    }
}

// A count above 64 in a power class, or one that is not whole, is summed in
// logs rather than through the table of powers; both ways agree with the
// reference, and a locus's value does not depend on the loci beside it.
TEST(LocusLikelihood, CountsBeyondTheTableOfPowersAgreeWithTheReference) {
    const std::vector<std::array<double, 5>> loci = {
        {3000, 100, 40, 30, 5}, {3000, 30, 90, 10, 1}, {990.5, 7, 1, 2.5, 0}};
    const Point &p = kPoints[0];
    const std::vector<double> together = logLikelihoods(loci, p);
    for (std::size_t i = 0; i < loci.size(); ++i) {
        const long double reference = tarnwick_test::referenceLogLikelihood(
            loci[i], {p.tau, p.t12, p.thetaRoot, p.thetaInner}, 1e-11L);
        EXPECT_NEAR(together[i] / static_cast<double>(reference), 1.0, 1e-8) << "locus " << i;
        EXPECT_EQ(logLikelihoods({loci[i]}, p)[0], together[i]) << "locus " << i;
    }
}

TEST(LocusLikelihood, RefiningTheRuleLeavesTheLikelihoodInPlace) {
    std::vector<std::array<double, 5>> loci(std::begin(kLoci), std::end(kLoci));
    for (const Point &p : kPoints) {
        const std::vector<double> coarse = logLikelihoods(loci, p, 0);
        const std::vector<double> fine = logLikelihoods(loci, p, 2);
        for (std::size_t i = 0; i < loci.size(); ++i) {
            EXPECT_NEAR(coarse[i], fine[i], 1e-8 * std::fabs(fine[i])) << "locus " << i;
        }
    }
}

TEST(LocusLikelihood, SwappingTaxaOneAndTwoSwapsYxxAndXyx) {
    const std::vector<std::array<double, 5>> loci = {{900, 5, 8, 2, 1}, {900, 5, 2, 8, 1}};
    const std::vector<double> logL = logLikelihoods(loci, kPoints[1]);
    EXPECT_DOUBLE_EQ(logL[0], logL[1]);
}

TEST(LocusLikelihood, RefusesParametersOutsideTheRegionAndBadCounts) {
    const int one = 1;
    const int refinement = 0;
    double out = 0.0;
    int status = 0;
    int where[2] = {-1, -1};
    char message[TARNWICK_MESSAGE_SIZE] = "";
    const int size = sizeof message;
    const double counts[5] = {10, 1, 0, 0, 0};
    const double bad[5] = {10, -1, 0, 0, 0};
    const double tau = 0.01, t12 = 0.01, theta = 0.01, negative = -0.01;
    tarnwick_locus_log_likelihood(&one, counts, &tau, &negative, &theta, &theta, &refinement, &out,
                                  &status, where, message, &size);
    EXPECT_EQ(status, TARNWICK_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(where[0], 1);
    tarnwick_locus_log_likelihood(&one, bad, &tau, &t12, &theta, &theta, &refinement, &out, &status,
                                  where, message, &size);
    EXPECT_EQ(status, TARNWICK_STATUS_BAD_ARGUMENT);
    EXPECT_NE(std::string(message).find("locus 1"), std::string::npos) << message;
}

}  // namespace
