// nextNucleotide: the code at the end of a branch, chosen by one draw.
//
// The generator is the host's, so the tests record the values that rand yields
// after a seed, re-seed, and then know the draw of every call the module makes;
// taking the values in between with rand themselves, they call the module once
// on each of the 32768 draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iomanip>
#include <limits>
#include <vector>

#include "simulation.hpp"

namespace tarnwick_test {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A run from this seed draws every one of the 32768 values.
constexpr unsigned kSeed = 5u;
constexpr std::size_t kRunLength = std::size_t{1} << 20;
constexpr int kQuarter = kDrawValues / 4;

// The values of rand from the seed and, for each draw r, the first place in
// that run where the draw is r, in the order of those places.
struct RecordedRun {
    RecordedRun() : randValues(tarnwick_test::randValues(kSeed, kRunLength)) {
        std::vector<std::size_t> firstAt(kDrawValues, kRunLength);
        for (std::size_t i = 0; i < kRunLength; ++i) {
            std::size_t &at = firstAt[static_cast<std::size_t>(drawBits(randValues[i]))];
            at = std::min(at, i);
        }
        for (std::size_t at : firstAt) {
            if (at < kRunLength) {
                visits.push_back(at);
            }
        }
        std::sort(visits.begin(), visits.end());
    }
    std::vector<int> randValues;
    std::vector<std::size_t> visits;
};

const RecordedRun &recordedRun() {
    static const RecordedRun run;
    return run;
}

// Expected code of one call for its draw r.
using ExpectedCode = std::function<int(int r)>;

// Calls nextNucleotide(current, branchLength) on each of the 32768 draws once:
// the test takes the values of rand in between itself, so every call's draw
// is known. Each call draws exactly one value, the first as well as all of
// them together.
void expectCodeOnEveryDraw(int current, double branchLength, const ExpectedCode &expected) {
    const RecordedRun &run = recordedRun();
    ASSERT_EQ(run.visits.size(), static_cast<std::size_t>(kDrawValues))
        << "the run from seed " << kSeed << " misses some draws; pick another seed";
    NextNucleotideFn *const nextNucleotide = simulation().nextNucleotide;

    std::srand(kSeed);
    nextNucleotide(current, branchLength);
    EXPECT_EQ(std::rand(), run.randValues[1]) << "one call did not draw exactly once";

    std::srand(kSeed);
    std::size_t position = 0;
    int mismatches = 0;
    for (std::size_t visit : run.visits) {
        for (; position < visit; ++position) {
            std::rand();
        }
        const int r = drawBits(run.randValues[visit]);
        const int got = nextNucleotide(current, branchLength);
        ++position;
        if (got != expected(r) && mismatches++ == 0) {
            ADD_FAILURE() << "draw " << r << " gave " << got << ", expected " << expected(r);
        }
    }
    EXPECT_EQ(mismatches, 0) << "draws with the wrong code";
    EXPECT_EQ(std::rand(), run.randValues[position]) << "the calls did not draw once each";
}

// Draws r below `to1` give 1, below `to2` give 2, below `to3` give 3, the rest 4.
struct DrawSplit {
    int to1;
    int to2;
    int to3;
};

int codeOf(const DrawSplit &s, int r) { return r < s.to1 ? 1 : r < s.to2 ? 2 : r < s.to3 ? 3 : 4; }

constexpr DrawSplit kAlways1{kDrawValues, kDrawValues, kDrawValues};
constexpr DrawSplit kAlways2{0, kDrawValues, kDrawValues};
constexpr DrawSplit kAlways3{0, 0, kDrawValues};
constexpr DrawSplit kAlways4{0, 0, 0};
// Every code a quarter of the draws, 0.25 itself giving 2.
constexpr DrawSplit kQuarters{kQuarter, 2 * kQuarter, 3 * kQuarter};

struct EdgeCase {
    const char *what;
    int current;
    double branchLength;
    DrawSplit split;
};

const EdgeCase kEdgeCases[] = {
    // Probability 1 of staying; with strict tests the draw 0 does not pick a
    // code of probability 0.
    {"no branch", 1, 0.0, kAlways1},
    {"no branch", 2, 0.0, kAlways2},
    {"no branch", 3, 0.0, kAlways3},
    {"no branch", 4, 0.0, kAlways4},
    {"negative zero branch", 1, -0.0, kAlways1},
    {"negative zero branch", 2, -0.0, kAlways2},
    {"negative zero branch", 3, -0.0, kAlways3},
    {"negative zero branch", 4, -0.0, kAlways4},
    // A code that matches no base has only zero sums on no branch.
    {"no branch, no base", 0, 0.0, kAlways4},
    {"no branch, no base", 5, 0.0, kAlways4},
    {"no branch, no base", -1, 0.0, kAlways4},
    {"no branch, no base", INT_MIN, 0.0, kAlways4},
    {"no branch, no base", INT_MAX, 0.0, kAlways4},
    // From about 28.4 on, exp vanishes against 1: four values of exactly 0.25.
    {"saturated branch", 1, 28.4, kQuarters},
    {"saturated branch", 3, 28.4, kQuarters},
    {"saturated branch", 2, 1000.0, kQuarters},
    {"saturated branch", 4, std::numeric_limits<double>::max(), kQuarters},
    {"infinite branch", 1, kInf, kQuarters},
    {"infinite branch", 2, kInf, kQuarters},
    {"infinite branch", 3, kInf, kQuarters},
    {"infinite branch", 4, kInf, kQuarters},
    {"infinite branch, no base", 0, kInf, kQuarters},
    {"infinite branch, no base", INT_MIN, kInf, kQuarters},
    // Staying has probability above 1 and every change a negative one.
    {"negative branch", 1, -1.0, kAlways1},
    {"negative branch", 2, -1.0, kAlways2},
    {"negative branch", 3, -1.0, kAlways3},
    {"negative branch", 4, -1.0, kAlways4},
    {"negative branch, no base", 0, -1.0, kAlways4},
    // exp is still finite at -532 although three times it is not.
    {"negative branch near overflow", 1, -532.0, kAlways1},
    {"negative branch near overflow", 2, -532.0, kAlways2},
    {"negative branch near overflow", 3, -532.0, kAlways3},
    {"negative branch near overflow", 4, -532.0, kAlways4},
    // Below about -532.34 exp overflows: staying is +inf and every change
    // -inf, so the sums past code 1 are NaN and only 1 comes back.
    {"negative branch past overflow", 1, -533.0, kAlways1},
    {"negative branch past overflow", 2, -533.0, kAlways4},
    {"negative branch past overflow", 3, -533.0, kAlways4},
    {"negative branch past overflow", 4, -533.0, kAlways4},
    {"negative branch past overflow, no base", 0, -533.0, kAlways4},
    {"negative infinite branch", 1, -kInf, kAlways1},
    {"negative infinite branch", 2, -kInf, kAlways4},
    // Every sum is NaN and every test fails.
    {"NaN branch", 1, kNaN, kAlways4},
    {"NaN branch", 2, kNaN, kAlways4},
    {"NaN branch", 3, kNaN, kAlways4},
    {"NaN branch", 4, kNaN, kAlways4},
    {"NaN branch", 0, kNaN, kAlways4},
    {"negative NaN branch", 1, -kNaN, kAlways4},
};

TEST(NextNucleotide, EdgeCasesGiveTheirCodeOnEveryDrawWithOneDrawPerCall) {
    for (const EdgeCase &c : kEdgeCases) {
        SCOPED_TRACE(testing::Message() << c.what << ": current " << c.current << ", branch "
                                        << std::setprecision(17) << c.branchLength);
        expectCodeOnEveryDraw(c.current, c.branchLength,
                              [&c](int r) { return codeOf(c.split, r); });
    }
}

// The Jukes–Cantor step as the library documents it: E = exp((b * -4) / 3),
// the product formed before the quotient; the base stays with (E * 3 + 1) *
// 0.25 and turns into each other base with (1 - E) * 0.25; the draw is
// compared, strictly, with the running sums of codes 1, 2 and 3.
int documentedStep(int current, double branchLength, double u) {
    const double e = std::exp((branchLength * -4.0) / 3.0);
    const double same = (e * 3.0 + 1.0) * 0.25;
    const double other = (1.0 - e) * 0.25;
    const double c1 = current == 1 ? same : other;
    const double c2 = c1 + (current == 2 ? same : other);
    const double c3 = c2 + (current == 3 ? same : other);
    return u < c1 ? 1 : u < c2 ? 2 : u < c3 ? 3 : 4;
}

// On this branch the documented order of evaluation puts the threshold of
// code 1, for any other ancestral code, just above the draw 87/32768; with
// the exponent multiplied by a rounded -4/3 it lies exactly on it, and that
// draw gives 2 instead of 1.
constexpr double kKnifeEdgeBranch = 0.008007684832134451;

TEST(NextNucleotide, OrdinaryBranchesFollowTheDocumentedThresholdsToTheLastBit) {
    for (double branchLength : {1e-12, kKnifeEdgeBranch, 0.1, 0.75, 1.0, 2.5, 7.0, 20.0, -0.2}) {
        // Codes that match no base take the draws as code 4 does.
        for (int current : {1, 2, 3, 4, 0, INT_MIN}) {
            SCOPED_TRACE(testing::Message() << "branch " << std::setprecision(17) << branchLength
                                            << ", current " << current);
            expectCodeOnEveryDraw(current, branchLength, [current, branchLength](int r) {
                return documentedStep(current, branchLength, r * kDrawScale);
            });
        }
    }
}

// The third running sum as the library groups it: the second sum plus the
// third probability. Grouped as c1 + (q2 + q3) instead, it rounds to the
// other neighbour of a draw r / 32768 on the branches below.
int regroupedStep(int current, double branchLength, double u) {
    const double e = std::exp((branchLength * -4.0) / 3.0);
    const double same = (e * 3.0 + 1.0) * 0.25;
    const double other = (1.0 - e) * 0.25;
    const double q1 = current == 1 ? same : other;
    const double q2 = current == 2 ? same : other;
    const double q3 = current == 3 ? same : other;
    const double c1 = q1;
    const double c2 = c1 + q2;
    const double c3 = c1 + (q2 + q3);
    return u < c1 ? 1 : u < c2 ? 2 : u < c3 ? 3 : 4;
}

// Branch lengths where the two groupings of the third sum fall on either
// side of the draw r / 32768, for ancestral codes 1 and 3 (for 2 and 4 they
// add the same terms in an order that rounds alike). Found by a search: for
// every draw r and code, the branch length where c3 crosses r / 32768 in
// closed form, then the doubles within a few thousand units in the last
// place around it, keeping those where the draws below c3 differ; each run
// of such doubles is represented by its middle.
struct GroupingEdge {
    double branchLength;
    int draw;
};

constexpr GroupingEdge kGroupingEdges[] = {
    {0.00018312782413037437, 32766}, {0.0010077568241926042, 32757}, {4.727147359632552, 24591},
    {5.198603854199278, 24584},      {5.9342257939571148, 24579},    {6.2383246250376034, 24578},
    {6.2383246250390529, 24578},     {6.7581850104585577, 24577},
};

TEST(NextNucleotide, TheThirdSumAddsTheThirdProbabilityToTheSecondSum) {
    for (const GroupingEdge &edge : kGroupingEdges) {
        for (const int current : {1, 3}) {
            SCOPED_TRACE(testing::Message() << "branch " << std::setprecision(17)
                                            << edge.branchLength << ", current " << current);
            const double u = edge.draw * kDrawScale;
            ASSERT_NE(documentedStep(current, edge.branchLength, u),
                      regroupedStep(current, edge.branchLength, u))
                << "the groupings agree at draw " << edge.draw;
            expectCodeOnEveryDraw(current, edge.branchLength, [&](int r) {
                return documentedStep(current, edge.branchLength, r * kDrawScale);
            });
        }
    }
}

TEST(NextNucleotide, CodesOutsideOneToFourDrawAsCodeFour) {
    NextNucleotideFn *const nextNucleotide = simulation().nextNucleotide;
    for (double branchLength : {0.2, 1.0, 5.0}) {
        std::srand(kSeed);
        std::vector<int> asFour(kRunLength / 8);
        for (int &code : asFour) {
            code = nextNucleotide(4, branchLength);
        }
        for (int current : {0, 5, -1, INT_MIN, INT_MAX}) {
            SCOPED_TRACE(testing::Message()
                         << "branch " << branchLength << ", current " << current);
            std::srand(kSeed);
            std::size_t differing = 0;
            for (int code : asFour) {
                differing += nextNucleotide(current, branchLength) != code ? 1 : 0;
            }
            EXPECT_EQ(differing, 0u);
        }
    }
}

}  // namespace
}  // namespace tarnwick_test
