// The mathematics checked against the model itself: gene trees drawn under
// the coalescent in the species tree ((1,2),3), bases evolved along them under
// the Jukes–Cantor model, the five pattern classes counted, and the module's
// probabilities required within five standard errors of the frequencies.
// Nothing here shares code with the closed forms.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>

#include "capture.hpp"
#include "patterns.hpp"

namespace {

using tarnwick_test::Params;

constexpr int kSites = 1000000;
constexpr double kStandardErrors = 5.0;
constexpr std::uint64_t kSeed = 20240611;

enum PatternClass { kXXX, kXXY, kYXX, kXYX, kXYZ, kClasses };
const char *const kClassNames[kClasses] = {"xxx", "xxy", "yxx", "xyx", "xyz"};

// The class of the bases of taxa 1, 2 and 3.
PatternClass classify(int b1, int b2, int b3) {
    if (b1 == b2) {
        return b2 == b3 ? kXXX : kXXY;
    }
    if (b2 == b3) {
        return kYXX;
    }
    return b1 == b3 ? kXYX : kXYZ;
}

class SiteSimulator {
public:
    SiteSimulator(const Params &p, std::uint64_t seed) : p_(p), rng_(seed) {}

    // One site: a gene tree, a root base and a base at every node below it.
    PatternClass site() {
        const double t12 = p_.t12;
        const double tau = p_.tau;
        // Ages, backwards in time, of the first coalescence (joining lineages
        // a and b) and of the root of the gene tree (joining the third, c).
        int a = 0;
        int b = 1;
        int c = 2;
        double first = 0.0;
        const double t1 = waiting(2.0 / p_.thetaInner);
        if (t1 < tau) {
            first = t12 + t1;
        } else {
            first = t12 + tau + waiting(6.0 / p_.thetaRoot);
            const int pair = pick(3);
            if (pair == 1) {
                b = 2;
                c = 1;
            } else if (pair == 2) {
                a = 1;
                b = 2;
                c = 0;
            }
        }
        const double root = (t1 < tau ? t12 + tau : first) + waiting(2.0 / p_.thetaRoot);

        const int rootBase = pick(4);
        const int joined = evolve(rootBase, root - first);
        int bases[3];
        bases[c] = evolve(rootBase, root);
        bases[a] = evolve(joined, first);
        bases[b] = evolve(joined, first);
        return classify(bases[0], bases[1], bases[2]);
    }

private:
    double waiting(double rate) { return std::exponential_distribution<double>(rate)(rng_); }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    // Jukes–Cantor along a branch of length `length`: the base stays with
    // probability (1 + 3 e^(-4 length / 3)) / 4, else becomes one of the
    // other three, each equally likely.
    int evolve(int base, double length) {
        const double stay = (1.0 + 3.0 * std::exp(-4.0 * length / 3.0)) / 4.0;
        if (std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < stay) {
            return base;
        }
        return (base + 1 + pick(3)) % 4;
    }

    Params p_;
    std::mt19937_64 rng_;
};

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

    SiteSimulator simulator(p, kSeed);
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
