// The mathematics checked against the model itself: sites drawn by the
// independent coalescent simulator, the five pattern classes counted, and the
// module's probabilities required within five standard errors of the
// frequencies.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>

#include "capture.hpp"
#include "coalescent_simulator.hpp"
#include "patterns.hpp"

namespace {

using tarnwick_test::Params;

constexpr int kSites = 1000000;
constexpr double kStandardErrors = 5.0;
constexpr std::uint64_t kSeed = 20240611;

using tarnwick_test::kClasses;
using tarnwick_test::kClassNames;

struct MonteCarloCase {
    const char *name;
    Params p;
};

void PrintTo(const MonteCarloCase &c, std::ostream *os) { *os << c.name; }

class MonteCarlo : public ::testing::TestWithParam<MonteCarloCase> {};

TEST_P(MonteCarlo, ModuleProbabilitiesMatchSimulatedPatternFrequencies) {
    const Params &p = GetParam().p;
    tarnwick_test::Five r{};
    tarnwick_test::captureStdout([&] { r = tarnwick_test::tripleProbOf(p); });
    const std::array<double, kClasses> module = {r.xxx, r.xxy, r.yxx, r.xyx, r.xyz};

    tarnwick_test::CoalescentSimulator simulator({p.tau, p.t12, p.thetaRoot, p.thetaInner}, kSeed);
    std::array<std::int64_t, kClasses> counts{};
    for (int i = 0; i < kSites; ++i) {
        ++counts[simulator.site()];
    }
    for (int k = 0; k < kClasses; ++k) {
        const double frequency = static_cast<double>(counts[k]) / kSites;
        const double prob = module[k];
        const double standardError = std::sqrt(prob * (1.0 - prob) / kSites);
        EXPECT_NEAR(frequency, prob, kStandardErrors * standardError)
            << kClassNames[k] << " at " << p << ": module " << prob << ", simulated " << frequency
            << " over " << kSites << " sites";
    }
}

// Case I is 1 - exp(-2 tau / thetaInner) of the gene trees: none without an
// inner branch, about 5% at tau 0.05, thetaInner 2, nearly all at tau 1,
// thetaInner 0.1.
INSTANTIATE_TEST_SUITE_P(
    GeneTrees, MonteCarlo,
    ::testing::Values(MonteCarloCase{"AllCaseIIAtAZeroLengthTree", {0.0, 0.0, 0.9, 1.0}},
                      MonteCarloCase{"MostlyCaseII", {0.05, 0.1, 0.5, 2.0}},
                      MonteCarloCase{"MostlyCaseI", {1.0, 0.2, 0.3, 0.1}},
                      MonteCarloCase{"Mixed", {0.3, 0.1, 0.5, 0.2}},
                      MonteCarloCase{"EvenlyMixedDeepTree", {0.2, 0.4, 1.5, 0.8}}),
    [](const ::testing::TestParamInfo<MonteCarloCase> &info) {
        return std::string(info.param.name);
    });

}  // namespace
