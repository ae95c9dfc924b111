// simnucleotides: one substitution step per site, in index order, all
// arguments by address.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "simulation.hpp"

namespace tarnwick_test {
namespace {

constexpr unsigned kSeed = 424242u;
// Never a code the module writes, so an overwritten cell shows.
constexpr int kUntouched = -777;

// Codes 1 to 4 and codes that match no base, repeated to `length` sites.
std::vector<int> mixedSequence(std::size_t length) {
    static const int kCodes[] = {1, 2, 3, 4, 2, 0, 3, 5, 1, -1, 4, INT_MIN, 4, INT_MAX};
    std::vector<int> seq(length);
    for (std::size_t i = 0; i < length; ++i) {
        seq[i] = kCodes[i % (sizeof kCodes / sizeof kCodes[0])];
    }
    return seq;
}

// simnucleotides from srand(seed) on `seq`, into a fresh array of its length.
std::vector<int> simulateFromSeed(unsigned seed, const std::vector<int> &seq, double branchLength) {
    const int count = static_cast<int>(seq.size());
    std::vector<int> out(seq.size(), kUntouched);
    std::srand(seed);
    simulation().simnucleotides(seq.data(), &count, &branchLength, out.data());
    return out;
}

TEST(Simnucleotides, CountsOfZeroOrLessReadNothingWriteNothingAndDrawNothing) {
    for (int count : {0, -1, -1000, INT_MIN}) {
        SCOPED_TRACE(count);
        const double branchLength = 1.0;
        std::vector<int> out(4, kUntouched);
        std::srand(kSeed);
        // No sequence at all: reading a site would crash.
        simulation().simnucleotides(nullptr, &count, &branchLength, out.data());
        EXPECT_EQ(out, std::vector<int>(4, kUntouched));
        EXPECT_TRUE(generatorAdvancedBy(kSeed, 0));
    }
}

TEST(Simnucleotides, ACountOfOneDrawsOnceAndWritesOnlyTheFirstSite) {
    const int seq[] = {3, 3, 3, 3};
    std::srand(kSeed);
    const int expected = simulation().nextNucleotide(seq[0], 1.0);

    const int count = 1;
    const double branchLength = 1.0;
    int out[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
    std::srand(kSeed);
    simulation().simnucleotides(seq, &count, &branchLength, out);
    EXPECT_TRUE(generatorAdvancedBy(kSeed, 1));
    EXPECT_EQ(out[0], expected);
    EXPECT_EQ(out[1], kUntouched);
    EXPECT_EQ(out[2], kUntouched);
    EXPECT_EQ(out[3], kUntouched);
}

TEST(Simnucleotides, EverySiteIsOneStepOnTheNextDrawAndTheGeneratorAdvancesByTheCount) {
    for (std::size_t count : {2u, 3u, 1000u, 65537u}) {
        for (double branchLength : {0.3, 1.0, 4.0}) {
            SCOPED_TRACE(testing::Message() << count << " sites, branch " << branchLength);
            const std::vector<int> seq = mixedSequence(count);
            std::vector<int> expected(count);
            std::srand(kSeed);
            for (std::size_t i = 0; i < count; ++i) {
                expected[i] = simulation().nextNucleotide(seq[i], branchLength);
            }
            EXPECT_EQ(simulateFromSeed(kSeed, seq, branchLength), expected);
            EXPECT_TRUE(generatorAdvancedBy(kSeed, count));
        }
    }
}

TEST(Simnucleotides, SitesPastTheCountAndTheSequenceAreLeftAsTheyWere) {
    const std::vector<int> seq = mixedSequence(128);
    const std::vector<int> seqBefore = seq;
    const int count = 100;
    const double branchLength = 2.0;
    std::vector<int> out(seq.size(), kUntouched);
    std::srand(kSeed);
    simulation().simnucleotides(seq.data(), &count, &branchLength, out.data());
    EXPECT_EQ(seq, seqBefore);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i < static_cast<std::size_t>(count)) {
            EXPECT_TRUE(out[i] >= 1 && out[i] <= 4) << "site " << i << ": " << out[i];
        } else {
            EXPECT_EQ(out[i], kUntouched) << "site " << i;
        }
    }
}

TEST(Simnucleotides, TheSameSeedGivesTheSameSequenceAndAnotherSeedAnother) {
    const std::vector<int> seq = mixedSequence(5000);
    const std::vector<int> first = simulateFromSeed(kSeed, seq, 0.8);
    EXPECT_EQ(simulateFromSeed(kSeed, seq, 0.8), first);
    // The module leaves seeding to the host: another seed, other codes.
    EXPECT_NE(simulateFromSeed(kSeed + 1, seq, 0.8), first);
}

TEST(Simnucleotides, SimulatingInPlaceGivesTheSameCodesAsSeparateArrays) {
    const std::vector<int> seq = mixedSequence(20000);
    const std::vector<int> separate = simulateFromSeed(kSeed, seq, 0.6);

    std::vector<int> inPlace = seq;
    const int count = static_cast<int>(inPlace.size());
    const double branchLength = 0.6;
    std::srand(kSeed);
    simulation().simnucleotides(inPlace.data(), &count, &branchLength, inPlace.data());
    EXPECT_EQ(inPlace, separate);
}

// The count is read through its address after every site, so a count cell
// that out also writes changes as the simulation goes: here out[5] holds the
// count 10 until site 5 writes a code of 1 to 4 into it, and the simulation
// stops after that site, six sites in all.
TEST(Simnucleotides, ACountCellThatOutWritesEndsTheRunAtTheCodeWrittenIntoIt) {
    constexpr int kCountCell = 5;
    const std::vector<int> seq = mixedSequence(10);
    std::vector<int> expected(kCountCell + 1);
    std::srand(kSeed);
    for (int i = 0; i <= kCountCell; ++i) {
        expected[static_cast<std::size_t>(i)] =
            simulation().nextNucleotide(seq[static_cast<std::size_t>(i)], 0.7);
    }
    std::vector<int> cells(12, kUntouched);
    cells[kCountCell] = 10;
    const double branchLength = 0.7;
    std::srand(kSeed);
    simulation().simnucleotides(seq.data(), &cells[kCountCell], &branchLength, cells.data());
    EXPECT_TRUE(generatorAdvancedBy(kSeed, kCountCell + 1));
    EXPECT_EQ(std::vector<int>(cells.begin(), cells.begin() + kCountCell + 1), expected);
    for (std::size_t i = kCountCell + 1; i < cells.size(); ++i) {
        EXPECT_EQ(cells[i], kUntouched) << "site " << i;
    }
}

TEST(Simnucleotides, NoBranchCopiesCodesOneToFourAndTurnsEveryOtherCodeIntoFour) {
    const std::vector<int> seq = mixedSequence(70);
    std::vector<int> expected(seq.size());
    for (std::size_t i = 0; i < seq.size(); ++i) {
        expected[i] = seq[i] >= 1 && seq[i] <= 4 ? seq[i] : 4;
    }
    for (double branchLength : {0.0, -0.0}) {
        SCOPED_TRACE(branchLength);
        EXPECT_EQ(simulateFromSeed(kSeed, seq, branchLength), expected);
        EXPECT_TRUE(generatorAdvancedBy(kSeed, seq.size()));
    }
}

}  // namespace
}  // namespace tarnwick_test
