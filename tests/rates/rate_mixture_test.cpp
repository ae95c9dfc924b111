// The probabilities of sites whose rates vary: the mixture of the module's
// probabilities over a discrete gamma distribution of rates and invariant
// sites, against the module itself and against the distribution integrated
// directly in the test.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "gamma_quadrature.hpp"
#include "tarnwick_inference.h"

namespace {

using Five = std::array<double, 5>;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Point {
    double tau;
    double t12;
    double thetaRoot;
    double thetaInner;
};

const Point kPoints[] = {{0.002, 0.006, 0.004, 0.004},
                         {0.3, 0.1, 0.05, 0.2},
                         {0.0, 0.0, 0.01, 0.01},
                         {1.5, 2.0, 0.7, 0.3}};

struct Rates {
    double shape = kInfinity;
    int categories = 4;
    int median = 0;
    double invariant = 0.0;
};

struct Outcome {
    int status = -1;
    int where[2] = {-1, -1};
    std::string message;
    Five p{};
};

Outcome mixture(const Point &x, const Rates &r) {
    Outcome o;
    const int n = 1;
    const int trace = 0;
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    tarnwick_probabilities_rates(&n, &x.tau, &x.t12, &x.thetaRoot, &x.thetaInner, &r.shape,
                                 &r.categories, &r.median, &r.invariant, &trace, o.p.data(),
                                 &o.status, o.where, message, &size);
    o.message = message;
    return o;
}

Five module(const Point &x, double rate) {
    Five p{};
    const int n = 1;
    const int trace = 0;
    const double tau = rate * x.tau;
    const double t12 = rate * x.t12;
    const double thetaRoot = rate * x.thetaRoot;
    const double thetaInner = rate * x.thetaInner;
    int status = -1;
    int where[2];
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    tarnwick_probabilities(&n, &tau, &t12, &thetaRoot, &thetaInner, &trace, p.data(), &status,
                           where, message, &size);
    EXPECT_EQ(status, TARNWICK_OK) << message;
    return p;
}

bool sameBits(const Five &a, const Five &b) {
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

// One rate with no invariant sites, however it is asked for (alpha
// infinite, or one category of any shape), is the module's call itself.
TEST(RateMixture, OneRateHasTheModulesBits) {
    const Rates oneRate[] = {
        {kInfinity, 4, 0, 0.0}, {0.3, 1, 0, 0.0}, {5.0, 1, 1, 0.0}, {kInfinity, 1, 0, 0.0}};
    for (const Point &x : kPoints) {
        for (const Rates &r : oneRate) {
            const Outcome o = mixture(x, r);
            ASSERT_EQ(o.status, TARNWICK_OK) << o.message;
            EXPECT_TRUE(sameBits(o.p, module(x, 1.0)))
                << "alpha " << r.shape << ", K " << r.categories << ", tau " << x.tau;
        }
    }
}

// The mixture equals the sum over categories of the module's probabilities
// at each category's rate, the rates integrated from the gamma density in
// the test, within 1e-12 in every class.
TEST(RateMixture, EqualsTheGammaDensityIntegratedDirectly) {
    const Rates cases[] = {{0.2, 4, 0, 0.0}, {1.0, 4, 0, 0.0}, {5.0, 4, 0, 0.0},
                           {1.0, 8, 0, 0.2}, {0.5, 4, 1, 0.0}, {kInfinity, 4, 0, 0.3}};
    for (const Rates &r : cases) {
        std::vector<double> rates{1.0};
        if (r.shape != kInfinity) {
            rates = tarnwick_test::GammaQuadrature(r.shape).categoryRates(r.categories, r.median);
        }
        for (const Point &x : kPoints) {
            Five expected{};
            for (const double rate : rates) {
                const Five p = module(x, rate / (1.0 - r.invariant));
                for (int k = 0; k < 5; ++k) {
                    expected[k] += (1.0 - r.invariant) / static_cast<double>(rates.size()) * p[k];
                }
            }
            expected[0] += r.invariant;
            const Outcome o = mixture(x, r);
            ASSERT_EQ(o.status, TARNWICK_OK) << o.message;
            for (int k = 0; k < 5; ++k) {
                EXPECT_NEAR(o.p[k], expected[k], 1e-12)
                    << "alpha " << r.shape << " K " << r.categories << " median " << r.median
                    << " pinv " << r.invariant << " tau " << x.tau << " class " << k;
            }
        }
    }
}

// Across the edge where the slowest category's scaled thetas leave the
// accurate region (alpha = 0.1: its rate is about 1e-4, so at theta near
// 1e-3 its thetas cross 1e-7), the probabilities move smoothly: the bridge
// to rate 0 meets the module's values.
TEST(RateMixture, IsContinuousWhereTheSlowestCategoryIsBridged) {
    const Rates r{0.1, 4, 0, 0.0};
    const std::vector<double> rates = tarnwick_test::GammaQuadrature(0.1).categoryRates(4, false);
    const double edge = 1e-7 / rates[0];
    Five previous{};
    bool first = true;
    for (const double factor : {0.999999, 0.9999999, 1.0000001, 1.000001}) {
        const Point x{2.0 * edge, 3.0 * edge, edge * factor, edge * factor};
        const Outcome o = mixture(x, r);
        ASSERT_EQ(o.status, TARNWICK_OK) << o.message;
        if (!first) {
            for (int k = 1; k < 5; ++k) {
                // A step of 1e-7 in theta moves each class by about 1e-7 of itself.
                EXPECT_NEAR(o.p[k] / previous[k], 1.0, 1e-6) << "factor " << factor;
            }
        }
        previous = o.p;
        first = false;
    }
}

// Where the fit puts a theta "at 0" (1e-7) every category slower than the
// mean has its scaled thetas below the accurate region; deep times keep
// their effect there, so halving thetas that small moves no class by more
// than about their own size (a bridge that interpolated the whole
// probability vector towards rate 0 would move them by 1e-4).
TEST(RateMixture, ThetasNearZeroKeepTheSlowCategoriesTimes) {
    const Rates r{0.5, 4, 0, 0.0};
    const Outcome least = mixture({0.05, 0.1, 1e-7, 1e-7}, r);
    const Outcome twice = mixture({0.05, 0.1, 2e-7, 2e-7}, r);
    ASSERT_EQ(least.status, TARNWICK_OK) << least.message;
    ASSERT_EQ(twice.status, TARNWICK_OK) << twice.message;
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(least.p[k], twice.p[k], 1e-6) << "class " << k;
    }
}

// With two thetas a slow category's probabilities depend on the ratio of
// tau to thetaInner (lineage sorting), so they are bridged with every time
// and theta scaled together. Against a bridge of its own (the quartic in
// the scale through rate 0, where every class but xxx is 0, and four
// scales from the region's edge up) every class agrees to 1e-10 of itself;
// scaling the thetas alone once put pyxx and pxyx 4.9e-5 low here.
TEST(RateMixture, SlowCategoriesWithTwoThetasKeepTheirLineageSorting) {
    const Rates r{0.2, 16, 0, 0.0};
    const std::vector<double> rates = tarnwick_test::GammaQuadrature(0.2).categoryRates(16, false);
    const Point x{0.02, 0.0, 0.01, 0.0005};
    Five expected{};
    int bridged = 0;
    for (const double rate : rates) {
        Five p{};
        if (rate * x.thetaInner >= 1e-7) {
            p = module(x, rate);
        } else {
            ++bridged;
            // Lagrange through (0, e_xxx) and (k e, p(k e)), k = 1 to 4.
            const double e = 1.0000001e-7 / x.thetaInner;
            double nodes[5] = {0.0, e, 2 * e, 3 * e, 4 * e};
            Five values[5] = {{1.0, 0.0, 0.0, 0.0, 0.0}};
            for (int k = 1; k < 5; ++k) {
                values[k] = module(x, nodes[k]);
            }
            for (int a = 0; a < 5; ++a) {
                double weight = 1.0;
                for (int b = 0; b < 5; ++b) {
                    if (b != a) {
                        weight *= (rate - nodes[b]) / (nodes[a] - nodes[b]);
                    }
                }
                for (int c = 0; c < 5; ++c) {
                    p[c] += weight * values[a][c];
                }
            }
        }
        for (int c = 0; c < 5; ++c) {
            expected[c] += p[c] / static_cast<double>(rates.size());
        }
    }
    ASSERT_GT(bridged, 0);
    const Outcome o = mixture(x, r);
    ASSERT_EQ(o.status, TARNWICK_OK) << o.message;
    for (int c = 0; c < 5; ++c) {
        EXPECT_NEAR(o.p[c] / expected[c], 1.0, 1e-10) << "class " << c;
    }
}

// Rate arguments out of range are refused with where[0] = 4 and a message
// naming them; a category whose thetas pass the largest theta is refused.
TEST(RateMixture, RefusesRatesOutOfRange) {
    const struct {
        Rates rates;
        const char *named;
    } cases[] = {{{0.001, 4, 0, 0.0}, "gammaShape"}, {{std::nan(""), 4, 0, 0.0}, "gammaShape"},
                 {{1.0, 0, 0, 0.0}, "categories"},   {{1.0, 65, 0, 0.0}, "categories"},
                 {{1.0, 4, 0, -0.1}, "invariant"},   {{1.0, 4, 0, 1.0}, "invariant"}};
    for (const auto &c : cases) {
        const Outcome o = mixture(kPoints[0], c.rates);
        EXPECT_EQ(o.status, TARNWICK_STATUS_BAD_ARGUMENT);
        EXPECT_EQ(o.where[0], 4);
        EXPECT_NE(o.message.find(c.named), std::string::npos) << o.message;
    }
    const Outcome huge = mixture({0.1, 0.1, 1e150, 1e150}, {0.5, 4, 0, 0.0});
    EXPECT_EQ(huge.status, TARNWICK_STATUS_BAD_ARGUMENT);
    EXPECT_NE(huge.message.find("1e+150"), std::string::npos) << huge.message;
}

}  // namespace
