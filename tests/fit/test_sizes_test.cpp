// The sizes of the fit's tests: how often each rejects at the 5 % level data
// drawn under its null hypothesis, at fixed seeds: within 5 +- 1.5 % of it,
// widened by two Monte Carlo errors of the rate over the data sets drawn. The
// suite draws a few hundred; TARNWICK_SIZE_SCALE=5 in the environment draws
// five times as many, as for the table of docs/inference-tests.md.
// Independent sites are one multinomial draw from the module's probabilities;
// linked loci share one gene tree of the independent coalescent simulator
// over 500 sites, in 100 blocks of loci.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "site_draws.hpp"

namespace {

using tarnwick_test::CoalescentSimulator;
using tarnwick_test::Counts;
using tarnwick_test::Fit;
using tarnwick_test::fitBlocks;
using tarnwick_test::fitCounts;
using tarnwick_test::Truth;

constexpr double kLevel = 0.05;
constexpr double kBand = 0.015;
constexpr double kZ = 1.959963984540054;  // the two-sided 5 % point of the normal

// `base` data sets times TARNWICK_SIZE_SCALE (1 when unset).
int dataSetsFor(int base) {
    const char *scale = std::getenv("TARNWICK_SIZE_SCALE");
    const int factor = scale != nullptr ? std::atoi(scale) : 1;
    return base * (factor > 0 ? factor : 1);
}

// The band about 5 % for a rate over n data sets.
double band(int n) { return kBand + 2.0 * std::sqrt(kLevel * (1.0 - kLevel) / n); }

// Rejections at the 5 % level of each named test over the data sets.
struct Sizes {
    int dataSets = 0;
    std::vector<std::string> names;
    std::vector<int> rejected;

    void add(const std::string &name, bool reject) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) {
                rejected[i] += reject ? 1 : 0;
                return;
            }
        }
        names.push_back(name);
        rejected.push_back(reject ? 1 : 0);
    }
    double of(const std::string &name) const {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) {
                return static_cast<double>(rejected[i]) / dataSets;
            }
        }
        return NAN;
    }
};

// The draws of a linked locus: the class probabilities on a gene tree add to
// 1 and match the frequencies of the simulator's own sites on that tree.
TEST(TestSizes, LinkedLociDrawTheSimulatorsSitesOnTheirTree) {
    CoalescentSimulator simulator({0.01, 0.02, 0.03, 0.03}, 5);
    for (const tarnwick_test::GeneTree &tree : {tarnwick_test::GeneTree{0, 1, 2, 0.05, 0.12},
                                                tarnwick_test::GeneTree{1, 2, 0, 0.3, 0.5}}) {
        const std::array<double, 5> p = tarnwick_test::classProbabilities(tree);
        double sum = 0.0;
        for (const double v : p) {
            sum += v;
        }
        EXPECT_NEAR(sum, 1.0, 1e-14);
        constexpr int kSites = 200000;
        Counts counts{};
        for (int i = 0; i < kSites; ++i) {
            counts[simulator.site(tree)] += 1.0;
        }
        for (int k = 0; k < 5; ++k) {
            EXPECT_NEAR(counts[k] / kSites, p[k], 4.0 * std::sqrt(p[k] * (1.0 - p[k]) / kSites))
                << tarnwick_test::kClassNames[k];
        }
    }
}

// Independent sites under the star tree (tau = 0) at a realistic scale: the
// test of tau = 0 (never missing: p = 1 where the estimate is the star), and
// the rooting test at its least favourable point, where the three classes
// xxy, yxx, xyx are exchangeable; the binomial symmetry test besides.
TEST(TestSizes, IndependentSitesUnderTheStarTree) {
    const std::array<double, 5> p = tarnwick_test::probabilities({0.0, 0.006, 0.004, 0.004});
    std::mt19937_64 rng(20261224);
    Sizes sizes;
    const int n = dataSetsFor(600);
    for (sizes.dataSets = 0; sizes.dataSets < n; ++sizes.dataSets) {
        const Fit f = fitCounts(tarnwick_test::multinomial(rng, p, 1e5));
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        ASSERT_FALSE(std::isnan(f[TARNWICK_FIT_TAU0_P]));
        sizes.add("tau = 0", f[TARNWICK_FIT_TAU0_P] < kLevel);
        sizes.add("rooting", f[TARNWICK_FIT_TREE_P] < kLevel);
        sizes.add("symmetry", f[TARNWICK_FIT_SYMMETRY_P] < kLevel);
    }
    for (const std::string &name : sizes.names) {
        EXPECT_NEAR(sizes.of(name), kLevel, band(n)) << name;
        RecordProperty(name, std::to_string(sizes.of(name)));
    }
}

// Independent sites under a tree with an inner branch: the goodness of fit
// (t12 or theta lands on 0 in about half the data sets; each such estimate
// adds a degree of freedom) and the symmetry test; the rooting test then
// never rejects the true tree.
TEST(TestSizes, IndependentSitesUnderAnInnerBranch) {
    const std::array<double, 5> p = tarnwick_test::probabilities({0.002, 0.006, 0.004, 0.004});
    std::mt19937_64 rng(4096);
    Sizes sizes;
    const int n = dataSetsFor(600);
    for (sizes.dataSets = 0; sizes.dataSets < n; ++sizes.dataSets) {
        const Fit f = fitCounts(tarnwick_test::multinomial(rng, p, 1e5));
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        sizes.add("goodness of fit", f[TARNWICK_FIT_GOF_P] < kLevel);
        sizes.add("symmetry", f[TARNWICK_FIT_SYMMETRY_P] < kLevel);
        sizes.add("rooting", f[TARNWICK_FIT_TREE_P] < kLevel);
    }
    EXPECT_NEAR(sizes.of("goodness of fit"), kLevel, band(n));
    EXPECT_NEAR(sizes.of("symmetry"), kLevel, band(n));
    EXPECT_EQ(sizes.of("rooting"), 0.0);
    for (const std::string &name : sizes.names) {
        RecordProperty(name, std::to_string(sizes.of(name)));
    }
}

// Linked loci under the star tree: the tests that assume independent sites
// reject too often, and their block-adjusted versions (the statistic over the
// jackknife inflation of its contrast, the jackknife z) hold their size.
TEST(TestSizes, LinkedLociUnderTheStarTreeNeedTheAdjustedTests) {
    CoalescentSimulator simulator({0.0, 0.01, 0.01, 0.01}, 77);
    std::mt19937_64 rng(78);
    Sizes sizes;
    const int n = dataSetsFor(400);
    for (sizes.dataSets = 0; sizes.dataSets < n; ++sizes.dataSets) {
        const Fit f = fitBlocks(tarnwick_test::linkedLoci(simulator, rng, 1000, 500, 100));
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        sizes.add("tau = 0", f[TARNWICK_FIT_TAU0_P] < kLevel);
        sizes.add("tau = 0 adjusted", f[TARNWICK_FIT_TAU0_P_ADJUSTED] < kLevel);
        sizes.add("rooting adjusted", f[TARNWICK_FIT_TREE_P_ADJUSTED] < kLevel);
        sizes.add("symmetry z", std::fabs(f[TARNWICK_FIT_SYMMETRY_Z]) > kZ);
    }
    EXPECT_GT(sizes.of("tau = 0"), kLevel + 2.0 * band(n));
    EXPECT_NEAR(sizes.of("tau = 0 adjusted"), kLevel, band(n));
    EXPECT_NEAR(sizes.of("rooting adjusted"), kLevel, band(n));
    EXPECT_NEAR(sizes.of("symmetry z"), kLevel, band(n));
    for (const std::string &name : sizes.names) {
        RecordProperty(name, std::to_string(sizes.of(name)));
    }
}

// Linked loci under a tree with an inner branch: the goodness of fit with the
// deviance's parts over their inflations, and the symmetry test's jackknife z.
TEST(TestSizes, LinkedLociUnderAnInnerBranch) {
    CoalescentSimulator simulator({0.005, 0.01, 0.01, 0.01}, 91);
    std::mt19937_64 rng(92);
    Sizes sizes;
    const int n = dataSetsFor(400);
    for (sizes.dataSets = 0; sizes.dataSets < n; ++sizes.dataSets) {
        const Fit f = fitBlocks(tarnwick_test::linkedLoci(simulator, rng, 1000, 500, 100));
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        sizes.add("goodness of fit", f[TARNWICK_FIT_GOF_P] < kLevel);
        sizes.add("goodness of fit adjusted", f[TARNWICK_FIT_GOF_P_ADJUSTED] < kLevel);
        sizes.add("symmetry z", std::fabs(f[TARNWICK_FIT_SYMMETRY_Z]) > kZ);
    }
    EXPECT_NEAR(sizes.of("goodness of fit adjusted"), kLevel, band(n));
    EXPECT_NEAR(sizes.of("symmetry z"), kLevel, band(n));
    for (const std::string &name : sizes.names) {
        RecordProperty(name, std::to_string(sizes.of(name)));
    }
}

}  // namespace
