// The module reproduces the golden table bit for bit, whatever compiler and
// optimisation built it.
#include "golden/golden.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module.hpp"

namespace tarnwick_test {
namespace {

using tarnwick_golden::Five;
using tarnwick_golden::hex;

class GoldenTable : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(tarnwick_golden::readTable(TARNWICK_GOLDEN_TABLE, &table_, &error)) << error;
        ASSERT_TRUE(module().loaded()) << dlerror();
        exports_ = tarnwick_golden::resolveExports(module().handle());
        ASSERT_TRUE(exports_.complete());
    }

    // The results of `f` at every parameter set of the table. The trace
    // lines go nowhere meanwhile (GoogleTest reports on standard output too,
    // so the comparisons come afterwards).
    template <typename F>
    std::vector<Five> evaluate(F f) const {
        tarnwick_golden::SilencedStdout silenced;
        std::vector<Five> results;
        for (const auto &row : table_.probabilities) {
            results.push_back(f(exports_, row.params));
        }
        return results;
    }

    // Expects `actual` to carry the recorded bits in each class and names
    // every value that differs.
    static void expectRecordedBits(const char *source, const tarnwick_golden::ProbabilityRow &row,
                                   const Five &actual) {
        for (int c = 0; c < tarnwick_golden::kClasses; ++c) {
            EXPECT_TRUE(tarnwick_golden::sameBits(actual[c], row.expected[c]))
                << source << " " << tarnwick_golden::kClassNames[c] << " at "
                << tarnwick_golden::describe(row.params) << ": " << hex(actual[c]) << ", recorded "
                << hex(row.expected[c]);
        }
    }

    tarnwick_golden::Table table_;
    tarnwick_golden::Exports exports_;
};

TEST_F(GoldenTable, TheFiveSitePatternExportsGiveTheRecordedBits) {
    const std::vector<Five> results = evaluate(tarnwick_golden::singleResults);
    for (std::size_t i = 0; i < results.size(); ++i) {
        expectRecordedBits("single export", table_.probabilities[i], results[i]);
    }
}

TEST_F(GoldenTable, TripleProbGivesTheRecordedBits) {
    const std::vector<Five> results = evaluate(tarnwick_golden::tripleProbResults);
    for (std::size_t i = 0; i < results.size(); ++i) {
        expectRecordedBits("tripleProb", table_.probabilities[i], results[i]);
    }
}

TEST_F(GoldenTable, SimulatedSequencesFromFixedSeedsGiveTheRecordedCodes) {
    for (const auto &row : table_.sequences) {
        EXPECT_EQ(tarnwick_golden::digits(tarnwick_golden::simulate(exports_, row.input)),
                  tarnwick_golden::digits(row.expected))
            << "seed " << row.input.seed << ", branch length " << hex(row.input.branchLength);
    }
}

}  // namespace
}  // namespace tarnwick_test
