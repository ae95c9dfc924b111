// rndu: one value of the host's generator, scaled by 2^-15.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "simulation.hpp"

namespace tarnwick_test {
namespace {

constexpr unsigned kSeed = 20240611u;
// Enough draws that every one of the 32768 values turns up.
constexpr std::size_t kDraws = std::size_t{1} << 20;

TEST(Rndu, EveryDrawIsAMultipleOfTwoToTheMinusFifteenInTheUnitInterval) {
    RnduFn *const rndu = simulation().rndu;
    std::srand(kSeed);
    std::vector<bool> seen(kDrawValues, false);
    int offGrid = 0;
    for (std::size_t i = 0; i < kDraws; ++i) {
        const double u = rndu();
        const double steps = u * kDrawValues;
        if (!(u >= 0.0 && u < 1.0) || steps != std::floor(steps)) {
            ++offGrid;
            continue;
        }
        seen[static_cast<std::size_t>(steps)] = true;
    }
    EXPECT_EQ(offGrid, 0);
    // All 32768 values come up, 0 and 32767/32768 among them, so the draw
    // spans the whole grid and never reaches 1.
    int missing = 0;
    for (bool s : seen) {
        missing += s ? 0 : 1;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_TRUE(seen.front());
    EXPECT_TRUE(seen.back());
}

TEST(Rndu, EachDrawIsTheTopFifteenBitsOfTheNextRandValue) {
    const std::vector<int> expected = drawsAfterSeed(kSeed, kDraws);
    RnduFn *const rndu = simulation().rndu;
    std::srand(kSeed);
    std::size_t mismatches = 0;
    std::size_t first = kDraws;
    for (std::size_t i = 0; i < kDraws; ++i) {
        if (rndu() != expected[i] * kDrawScale && mismatches++ == 0) {
            first = i;
        }
    }
    EXPECT_EQ(mismatches, 0u) << "first differing draw: " << first;
}

TEST(Rndu, OneDrawAdvancesTheGeneratorByExactlyOneValue) {
    for (unsigned seed : {1u, 7u, kSeed}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        simulation().rndu();
        EXPECT_TRUE(generatorAdvancedBy(seed, 1));
    }
}

}  // namespace
}  // namespace tarnwick_test
