// The substitution step as a model: over many draws, each descendant code
// comes up as often as the Jukes–Cantor transition probabilities say.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "simulation.hpp"

namespace tarnwick_test {
namespace {

constexpr unsigned kSeed = 31337u;
constexpr int kDraws = 1000000;
constexpr int kCodes = 4;
// Each count may stray this many standard errors from its expectation. The
// draw takes only 32768 values, which moves a probability by at most 2^-15,
// far inside the bound at this number of draws.
constexpr double kStandardErrors = 5.0;

TEST(JukesCantorStep, DescendantFrequenciesMatchTheTransitionProbabilities) {
    NextNucleotideFn *const nextNucleotide = simulation().nextNucleotide;
    for (double branchLength : {0.05, 0.4, 1.5}) {
        SCOPED_TRACE(testing::Message() << "branch " << branchLength);
        long counts[kCodes][kCodes] = {};
        long outOfRange = 0;
        std::srand(kSeed);
        for (int i = 0; i < kDraws; ++i) {
            const int ancestral = i % kCodes + 1;
            const int descendant = nextNucleotide(ancestral, branchLength);
            if (descendant < 1 || descendant > kCodes) {
                ++outOfRange;
                continue;
            }
            ++counts[ancestral - 1][descendant - 1];
        }
        ASSERT_EQ(outOfRange, 0);

        // P(same) = 1/4 + 3/4 e^(-4b/3), P(each other base) = 1/4 - 1/4 e^(-4b/3).
        const double decay = std::exp(-4.0 * branchLength / 3.0);
        const double pSame = 0.25 + 0.75 * decay;
        const double pChange = 0.25 - 0.25 * decay;
        const double perAncestral = kDraws / kCodes;
        for (int a = 0; a < kCodes; ++a) {
            for (int d = 0; d < kCodes; ++d) {
                const double p = a == d ? pSame : pChange;
                const double expected = perAncestral * p;
                const double bound = kStandardErrors * std::sqrt(perAncestral * p * (1.0 - p));
                EXPECT_NEAR(counts[a][d], expected, bound)
                    << "ancestral " << a + 1 << ", descendant " << d + 1;
            }
        }
    }
}

}  // namespace
}  // namespace tarnwick_test
