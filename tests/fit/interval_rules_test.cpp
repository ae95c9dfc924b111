// The rules that keep the fit's intervals defensible: m12 with theta fixed
// as t12 shifted, no end for a fixed parameter, no log-scale interval
// whose error makes it meaningless, t12 below m12 between the trusted
// intervals, jackknife replicates fitted afresh, and the df of the p.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fitting.hpp"
#include "site_draws.hpp"

namespace {

using tarnwick_test::Counts;
using tarnwick_test::expectedCounts;
using tarnwick_test::Fit;
using tarnwick_test::fitBlocks;
using tarnwick_test::fitCounts;
using tarnwick_test::Settings;
using tarnwick_test::Truth;

constexpr int kM12 = TARNWICK_PARAM_M12;
constexpr int kT12 = TARNWICK_PARAM_T12;
constexpr double kUnpinned = std::numeric_limits<double>::quiet_NaN();

Settings fixedTheta(double theta) {
    Settings s;
    s.mode = TARNWICK_FIT_FIXED_THETA;
    s.fixed = theta;
    return s;
}

// Blocks of independent sites drawn at x, from a fixed seed.
std::vector<Counts> drawnBlocks(const Truth &x, double sitesPerBlock, int blocks, unsigned seed) {
    std::mt19937_64 rng(seed);
    const std::array<double, 5> p = tarnwick_test::probabilities(x);
    std::vector<Counts> out;
    for (int b = 0; b < blocks; ++b) {
        out.push_back(tarnwick_test::multinomial(rng, p, sitesPerBlock));
    }
    return out;
}

// With theta fixed m12 = t12 + theta / 2 identically: every interval of
// m12 is t12's moved by theta / 2, with t12 at 0 (once a zero-width Wald
// interval of m12) and off it, from one block and from many.
TEST(FitIntervals, WithThetaFixedEveryIntervalOfM12IsT12sShiftedByHalfTheta) {
    struct Case {
        const char *name;
        std::vector<Counts> blocks;
        double theta;
    };
    const std::vector<Case> cases{
        {"t12 at 0, one block", {{983283, 10851, 2946, 2871, 49}}, 0.006},
        {"t12 off 0, one block", {{972447, 11733, 7794, 7861, 165}}, 0.004},
        {"t12 near 0, 20 blocks", drawnBlocks({0.004, 2e-5, 0.006, 0.006}, 5e4, 20, 7), 0.006},
        {"t12 off 0, 20 blocks", drawnBlocks({0.004, 0.004, 0.006, 0.006}, 5e4, 20, 8), 0.006},
    };
    const int shifted[] = {TARNWICK_FIT_WALD_LOWER,      TARNWICK_FIT_WALD_UPPER,
                           TARNWICK_FIT_JACKKNIFE_LOWER, TARNWICK_FIT_JACKKNIFE_UPPER,
                           TARNWICK_FIT_PROFILE_LOWER,   TARNWICK_FIT_PROFILE_UPPER,
                           TARNWICK_FIT_TRUSTED_LOWER,   TARNWICK_FIT_TRUSTED_UPPER};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Fit f = fitBlocks(c.blocks, fixedTheta(c.theta));
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        EXPECT_NEAR(f.estimate(kM12), f.estimate(kT12) + c.theta / 2, 1e-15);
        EXPECT_EQ(f[TARNWICK_FIT_TRUSTED_METHOD + kM12], f[TARNWICK_FIT_TRUSTED_METHOD + kT12]);
        EXPECT_EQ(f.atBoundary(kM12), f.atBoundary(kT12));
        for (const int field : shifted) {
            const double t12 = f[field + kT12];
            const double m12 = f[field + kM12];
            if (std::isnan(t12)) {
                EXPECT_TRUE(std::isnan(m12)) << field;
            } else {
                EXPECT_NEAR(m12, t12 + c.theta / 2, 1e-15) << field;
            }
        }
        const double width =
            f[TARNWICK_FIT_TRUSTED_UPPER + kM12] - f[TARNWICK_FIT_TRUSTED_LOWER + kM12];
        EXPECT_GT(width, 0.0);
    }
}

// A fixed parameter has no trusted interval, in every mode: no method and
// no end, even where the bound of m12 could give one.
TEST(FitIntervals, AFixedParameterHasNoTrustedEnd) {
    const Counts counts{972447, 11733, 7794, 7861, 165};
    const struct {
        int mode;
        double fixed;
        std::vector<int> params;
    } cases[] = {
        {TARNWICK_FIT_FIXED_THETA, 0.004, {TARNWICK_PARAM_THETA_ROOT, TARNWICK_PARAM_THETA_INNER}},
        {TARNWICK_FIT_FIX_THETA_ROOT, 0.004, {TARNWICK_PARAM_THETA_ROOT}},
        {TARNWICK_FIT_FIX_THETA_INNER, 0.004, {TARNWICK_PARAM_THETA_INNER}},
        {TARNWICK_FIT_FIX_T12, 0.004, {TARNWICK_PARAM_T12}},
        {TARNWICK_FIT_FIX_TAU, 0.002, {TARNWICK_PARAM_TAU}},
    };
    for (const auto &c : cases) {
        Settings s;
        s.mode = c.mode;
        s.fixed = c.fixed;
        for (const std::vector<Counts> &blocks :
             {std::vector<Counts>{counts}, drawnBlocks({0.002, 0.006, 0.004, 0.004}, 5e4, 20, 3)}) {
            const Fit f = fitBlocks(blocks, s);
            ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
            for (const int j : c.params) {
                SCOPED_TRACE(testing::Message() << "mode " << c.mode << " parameter " << j
                                                << " blocks " << blocks.size());
                EXPECT_EQ(f[TARNWICK_FIT_TRUSTED_METHOD + j], TARNWICK_INTERVAL_NONE);
                EXPECT_TRUE(std::isnan(f[TARNWICK_FIT_TRUSTED_LOWER + j]));
                EXPECT_TRUE(std::isnan(f[TARNWICK_FIT_TRUSTED_UPPER + j]));
            }
        }
    }
}

// Wald and jackknife intervals on the log scale are withheld (NaN) where
// the error of the logarithm exceeds 1, and at 0 (where a jackknife over
// replicates all at the boundary once gave the zero-width [1e-7, 1e-7]);
// every one given lies within a factor exp(critical value) of the estimate.
TEST(FitIntervals, NoLogScaleIntervalIsGivenWhereItsErrorMakesItMeaningless) {
    struct Case {
        std::vector<Counts> blocks;
        int mode;
        double fixed;
    };
    const std::vector<Case> cases{
        {{{952923, 22856, 11933, 11817, 471}}, TARNWICK_FIT_FIX_THETA_INNER, 0.004},
        {{{970553, 9758, 9633, 9870, 186}}, TARNWICK_FIT_FIX_THETA_INNER, 0.004},
        {drawnBlocks({0.004, 2e-5, 0.006, 1e-7}, 5e4, 20, 5), TARNWICK_FIT_FIX_T12, 2e-5},
        {drawnBlocks({0.004, 0.001, 0.006, 0.006}, 5e4, 20, 6), TARNWICK_FIT_ONE_THETA, 0.0},
    };
    int withheld = 0;
    for (const Case &c : cases) {
        Settings s;
        s.mode = c.mode;
        s.fixed = c.fixed;
        const Fit f = fitBlocks(c.blocks, s);
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        for (int j = 0; j < TARNWICK_PARAMS; ++j) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << " parameter " << j);
            const double x = f.estimate(j);
            const double logErrors[] = {f.wald(j) / x, f[TARNWICK_FIT_SE_JACKKNIFE + j] / x};
            const int lowers[] = {TARNWICK_FIT_WALD_LOWER, TARNWICK_FIT_JACKKNIFE_LOWER};
            const int uppers[] = {TARNWICK_FIT_WALD_UPPER, TARNWICK_FIT_JACKKNIFE_UPPER};
            for (int k = 0; k < 2; ++k) {
                const double lower = f[lowers[k] + j];
                const double upper = f[uppers[k] + j];
                if (f.atBoundary(j) || f[TARNWICK_FIT_FREE + j] == 0.0) {
                    EXPECT_TRUE(std::isnan(lower) && std::isnan(upper));
                    continue;
                }
                if (std::isnan(lower)) {
                    ++withheld;
                    EXPECT_TRUE(std::isnan(upper));
                    continue;
                }
                // The jackknife's critical value is Student's t on 19 df.
                const double critical = k == 0 ? 1.96 : 2.094;
                EXPECT_GT(upper, lower);
                EXPECT_LE(upper / x, std::exp(critical));
                EXPECT_GE(lower / x, std::exp(-critical));
                if (k == 0) {
                    EXPECT_LE(logErrors[k], 1.0);
                }
            }
        }
    }
    EXPECT_GT(withheld, 0);
}

// m12 = t12 + the mean wait for the coalescence of 1 and 2: t12 <= m12
// holds between the trusted intervals' upper ends in every mode.
TEST(FitIntervals, T12sTrustedUpperEndLiesBelowM12sInEveryMode) {
    const Truth x{0.003, 0.0004, 0.008, 0.002};
    const struct {
        int mode;
        double fixed;
    } modes[] = {{TARNWICK_FIT_ONE_THETA, 0.0},
                 {TARNWICK_FIT_FIX_THETA_ROOT, x.thetaRoot},
                 {TARNWICK_FIT_FIX_THETA_INNER, x.thetaInner},
                 {TARNWICK_FIT_FIX_TAU, x.tau}};
    for (unsigned seed = 1; seed <= 4; ++seed) {
        const std::vector<Counts> blocks = drawnBlocks(x, 2e4, 20, seed);
        for (const auto &m : modes) {
            Settings s;
            s.mode = m.mode;
            s.fixed = m.fixed;
            const Fit f = fitBlocks(blocks, s);
            ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
            const double t12 = f[TARNWICK_FIT_TRUSTED_UPPER + kT12];
            const double m12 = f[TARNWICK_FIT_TRUSTED_UPPER + kM12];
            if (std::isfinite(t12) && std::isfinite(m12)) {
                EXPECT_LE(t12, m12) << "mode " << m.mode << " seed " << seed;
            }
        }
    }
}

// Each delete-one-block replicate is a fresh fit: the jackknife's error
// equals the weighted jackknife over fits of the counts without each block,
// made one by one through the entry, though the full fit sits at t12 = 0
// and the replicates' maxima do not.
TEST(FitIntervals, TheJackknifeRefitsEachReplicateAfresh) {
    const std::vector<Counts> blocks = drawnBlocks({0.004, 2e-5, 0.006, 0.006}, 2e4, 12, 5);
    const Fit full = fitBlocks(blocks);
    ASSERT_EQ(full.status, TARNWICK_OK) << full.message;
    ASSERT_TRUE(full.atBoundary(kT12));
    Counts total{};
    for (const Counts &b : blocks) {
        for (int k = 0; k < 5; ++k) {
            total[k] += b[k];
        }
    }
    const double n = total[0] + total[1] + total[2] + total[3] + total[4];
    for (const int j : {static_cast<int>(TARNWICK_PARAM_TAU), kM12}) {
        std::vector<double> leftOut;
        std::vector<double> weights;
        for (const Counts &b : blocks) {
            Counts rest = total;
            for (int k = 0; k < 5; ++k) {
                rest[k] -= b[k];
            }
            const Fit f = fitCounts(rest);
            ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
            leftOut.push_back(f.estimate(j));
            weights.push_back(b[0] + b[1] + b[2] + b[3] + b[4]);
        }
        const double t = full.estimate(j);
        double tJ = 0.0;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            tJ += (t - leftOut[i]) + weights[i] * leftOut[i] / n;
        }
        double variance = 0.0;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const double h = n / weights[i];
            const double pseudo = h * t - (h - 1.0) * leftOut[i];
            variance += (pseudo - tJ) * (pseudo - tJ) / (h - 1.0);
        }
        const double expected = std::sqrt(variance / static_cast<double>(blocks.size()));
        EXPECT_NEAR(full[TARNWICK_FIT_SE_JACKKNIFE + j], expected, 1e-6 * expected) << j;
    }
}

// The df printed are the df of the goodness-of-fit p: each free parameter
// held at 0 adds one.
TEST(FitIntervals, TheDfAreThoseOfTheGoodnessOfFitP) {
    const struct {
        Counts counts;
        Settings settings;
        double df;
    } cases[] = {
        {{900, 30, 40, 40, 5}, fixedTheta(0.01), 3.0},              // tau at 0
        {{983283, 10851, 2946, 2871, 49}, fixedTheta(0.006), 3.0},  // t12 at 0
        {{972447, 11733, 7794, 7861, 165}, fixedTheta(0.004), 2.0},
        {{972447, 11733, 7794, 7861, 165}, Settings{}, 1.0},
    };
    for (const auto &c : cases) {
        const Fit f = fitCounts(c.counts, c.settings);
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        EXPECT_EQ(f[TARNWICK_FIT_DF], c.df);
        const double x = f[TARNWICK_FIT_DEVIANCE];
        const double tails[] = {std::erfc(std::sqrt(x / 2)), std::exp(-x / 2),
                                std::erfc(std::sqrt(x / 2)) +
                                    std::sqrt(2 * x / 3.14159265358979323846) * std::exp(-x / 2)};
        EXPECT_NEAR(f[TARNWICK_FIT_GOF_P], tails[static_cast<int>(c.df) - 1], 1e-12);
    }
}

}  // namespace

// Too few blocks is a caveat of the library, so every host shows it: one
// block (no jackknife, intervals of independent sites) and fewer than 20;
// 20 or more say nothing of it.
TEST(FitCaveats, OneBlockOrFewerThanTwentySaySo) {
    const struct {
        int blocks;
        const char *said;
    } cases[] = {{1, "the counts come in one block"},
                 {3, "only 3 blocks feed the jackknife"},
                 {19, "only 19 blocks feed the jackknife"},
                 {20, nullptr}};
    for (const auto &c : cases) {
        const std::vector<Counts> blocks =
            drawnBlocks({0.004, 0.008, 0.006, 0.006}, 1e6 / c.blocks, c.blocks, 9);
        const Fit f = fitBlocks(blocks);
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        if (c.said != nullptr) {
            EXPECT_NE(f.message.find(c.said), std::string::npos) << f.message;
        } else {
            EXPECT_EQ(f.message.find("block"), std::string::npos) << f.message;
        }
    }
}

// The rootings, pinned by counts whose answer is known: the favoured tree
// is the best of the three (not the best against the requested one), its
// p where the requested tree is favoured, and the caveat's outgroup.
TEST(FitRootings, NameTheBestTreeItsPAndTheOutgroup) {
    const struct {
        Counts counts;
        double favoured;
        std::array<double, 3> logLikelihoods;
        double p;
        const char *caveat;
    } cases[] = {
        {{1000, 30, 50, 60, 5}, 1, {-610.65, -607.92, -610.47}, kUnpinned, "((1,3),2)"},
        {{1000, 30, 20, 30, 5}, 0, {kUnpinned, kUnpinned, kUnpinned}, 0.6667, nullptr},
        {{1000, 20, 40, 60, 5}, kUnpinned, {kUnpinned, kUnpinned, kUnpinned}, kUnpinned, "taxon 2"},
    };
    for (const auto &c : cases) {
        const Fit f = fitCounts(c.counts);
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        SCOPED_TRACE(f.message);
        if (!std::isnan(c.favoured)) {
            EXPECT_EQ(f[TARNWICK_FIT_TREE_FAVOURED], c.favoured);
        }
        for (int r = 0; r < 3; ++r) {
            if (!std::isnan(c.logLikelihoods[r])) {
                EXPECT_NEAR(f[TARNWICK_FIT_TREE_LOGLIK + r], c.logLikelihoods[r], 0.005) << r;
            }
        }
        if (!std::isnan(c.p)) {
            EXPECT_NEAR(f[TARNWICK_FIT_TREE_P], c.p, 5e-5);
        }
        if (c.caveat != nullptr) {
            EXPECT_NE(f.message.find(c.caveat), std::string::npos);
        }
    }
}

// The trusted rule's plainer branches: one block with thetaRoot fixed gives
// m12 (which has no profile with two thetas) its Wald interval; blocks that
// agree more than independent sites would (the jackknife not wider than
// Wald) keep the plain profile, and report an inflation of 1, never less.
TEST(FitTrusted, WaldForM12OfOneBlockAndTheProfileWhereBlocksAgree) {
    Settings rootFixed;
    rootFixed.mode = TARNWICK_FIT_FIX_THETA_ROOT;
    rootFixed.fixed = 0.006;
    const Fit one = fitCounts(expectedCounts({0.004, 0.008, 0.006, 0.006}, 1e6), rootFixed);
    ASSERT_EQ(one.status, TARNWICK_OK) << one.message;
    EXPECT_EQ(one[TARNWICK_FIT_TRUSTED_METHOD + kM12], TARNWICK_INTERVAL_WALD);

    // Identical blocks: every delete-one replicate has the full estimate.
    const Counts block = expectedCounts({0.004, 0.008, 0.006, 0.006}, 5e4);
    const Fit agreeing = fitBlocks(std::vector<Counts>(20, block));
    ASSERT_EQ(agreeing.status, TARNWICK_OK) << agreeing.message;
    EXPECT_EQ(agreeing[TARNWICK_FIT_INFLATION], 1.0);
    EXPECT_EQ(agreeing[TARNWICK_FIT_TRUSTED_METHOD + TARNWICK_PARAM_TAU],
              TARNWICK_INTERVAL_PROFILE);
    EXPECT_EQ(agreeing[TARNWICK_FIT_TRUSTED_LOWER + TARNWICK_PARAM_TAU],
              agreeing[TARNWICK_FIT_PROFILE_LOWER + TARNWICK_PARAM_TAU]);
}

// Exact counts at tau = 0 of 10^9 sites: the fit of tau = 0 and the free
// fit differ only by rounding, which the test floors: statistic 0, p 1.
TEST(FitTauZero, RoundingAtABillionSitesIsNoEvidence) {
    const Fit f = fitCounts(expectedCounts({0.0, 0.006, 0.004, 0.004}, 1e9));
    ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
    EXPECT_EQ(f[TARNWICK_FIT_TAU0_STATISTIC], 0.0);
    EXPECT_EQ(f[TARNWICK_FIT_TAU0_P], 1.0);
}

// The numbers the README's tour prints for the apes' counts (summed, one
// block), pinned here so that a change to the fit shows in a unit test and
// not only in the documentation's examples.
TEST(FitOfTheToursCounts, GivesTheNumbersTheReadmePrints) {
    const Fit f = fitCounts({56867, 1113, 584, 655, 11});
    ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
    EXPECT_NEAR(f[TARNWICK_FIT_LOGLIK], -12484.2528168, 1e-6);
    EXPECT_NEAR(f[TARNWICK_FIT_DEVIANCE], 5.82355214, 1e-7);
    EXPECT_EQ(f[TARNWICK_FIT_DF], 2.0);  // t12 at 0 adds one
    EXPECT_TRUE(f.atBoundary(kT12));
    const struct {
        int param;
        double estimate, lower, upper;
    } pinned[] = {{TARNWICK_PARAM_TAU, 0.00428990728, 0.00365404579, 0.00494064284},
                  {kM12, 0.01085760611, 0.01025670399, 0.01148237713}};
    for (const auto &p : pinned) {
        EXPECT_NEAR(f.estimate(p.param), p.estimate, 1e-11) << p.param;
        EXPECT_EQ(f[TARNWICK_FIT_TRUSTED_METHOD + p.param], TARNWICK_INTERVAL_PROFILE);
        EXPECT_NEAR(f[TARNWICK_FIT_TRUSTED_LOWER + p.param], p.lower, 1e-11) << p.param;
        EXPECT_NEAR(f[TARNWICK_FIT_TRUSTED_UPPER + p.param], p.upper, 1e-11) << p.param;
    }
}

// With no contrast at all (n_xyx = n_xxy, the requested tree favoured) the
// p is that of the larger of two contrasts of correlation 1/2 at z = 0,
// P(max(Z1, Z2) >= 0) = 1 - (1/4 + asin(1/2) / 2 pi) = 2/3, for independent
// sites and over blocks alike (a single contrast would give 1/2).
TEST(FitRootings, ThePIsThatOfTheLargerOfTwoContrasts) {
    const std::vector<Counts> blocks{
        {500, 14, 10, 16, 2}, {500, 16, 10, 14, 3}, {500, 15, 10, 15, 2}};
    const Fit f = fitBlocks(blocks);
    ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
    EXPECT_EQ(f[TARNWICK_FIT_TREE_FAVOURED], 0.0);
    EXPECT_NEAR(f[TARNWICK_FIT_TREE_P], 2.0 / 3.0, 1e-12);
    EXPECT_NEAR(f[TARNWICK_FIT_TREE_P_ADJUSTED], 2.0 / 3.0, 1e-12);
}

// The deviance of the profile at the ends of a trusted interval, and the
// cut-off the library says it used there.
struct EndsAndCutoff {
    double lowerDeviance, upperDeviance, cutoff, factor;
    int status;
};

EndsAndCutoff endsAndCutoff(const std::vector<Counts> &blocks, const Fit &f, int parameter) {
    EndsAndCutoff e{};
    const std::vector<double> flat = tarnwick_test::flattened(blocks);
    const int count = static_cast<int>(blocks.size());
    const int mode = TARNWICK_FIT_ONE_THETA;
    const double fixed = 0.0;
    const int n = 2;
    const double ends[2] = {f[TARNWICK_FIT_TRUSTED_LOWER + parameter],
                            f[TARNWICK_FIT_TRUSTED_UPPER + parameter]};
    double deviance[2] = {};
    double maximum = 0.0;
    char message[TARNWICK_MESSAGE_SIZE] = "";
    const int size = sizeof message;
    tarnwick_profile(&count, flat.data(), &mode, &fixed, &parameter, &n, ends, deviance, &maximum,
                     &e.status, message, &size);
    EXPECT_EQ(e.status, TARNWICK_OK) << message;
    tarnwick_trusted_cutoff(f.result.data(), &parameter, &e.cutoff, &e.factor, &e.status, message,
                            &size);
    EXPECT_EQ(e.status, TARNWICK_OK) << message;
    e.lowerDeviance = deviance[0];
    e.upperDeviance = deviance[1];
    return e;
}

// Linked blocks (two kinds of block, tau 0.003 and 0.005, alternating) widen
// tau's trusted profile interval: its ends lie where the profile deviance
// reaches the cut-off the library reports, t^2 on B - 1 df times the
// inflation, above the level's own z^2; blocks that agree keep z^2 and 1.
TEST(FitTrusted, TheTrustedProfileEndsLieWhereTheDevianceReachesTheReportedCutoff) {
    std::vector<Counts> linked;
    for (int b = 0; b < 20; ++b) {
        linked.push_back(expectedCounts({b % 2 == 0 ? 0.003 : 0.005, 0.008, 0.006, 0.006}, 5e4));
    }
    const Counts block = expectedCounts({0.004, 0.008, 0.006, 0.006}, 5e4);
    const std::vector<Counts> agreeing(20, block);
    const double z = 1.959963984540054;
    const struct {
        const std::vector<Counts> *blocks;
        int method;
    } cases[] = {{&linked, TARNWICK_INTERVAL_PROFILE_INFLATED},
                 {&agreeing, TARNWICK_INTERVAL_PROFILE}};
    for (const auto &c : cases) {
        const Fit f = fitBlocks(*c.blocks);
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        const int tau = TARNWICK_PARAM_TAU;
        ASSERT_EQ(f[TARNWICK_FIT_TRUSTED_METHOD + tau], c.method);
        const EndsAndCutoff e = endsAndCutoff(*c.blocks, f, tau);
        EXPECT_NEAR(e.lowerDeviance, e.cutoff, 1e-6 * e.cutoff) << c.method;
        EXPECT_NEAR(e.upperDeviance, e.cutoff, 1e-6 * e.cutoff) << c.method;
        if (c.method == TARNWICK_INTERVAL_PROFILE) {
            EXPECT_NEAR(e.cutoff, z * z, 1e-12);
            EXPECT_EQ(e.factor, 1.0);
        } else {
            EXPECT_GT(e.factor, 1.5);
            EXPECT_GT(e.cutoff, e.factor * z * z);
        }
    }
}

TEST(FitTrusted, TheCutoffOfAnIntervalNotFromTheProfileIsNaNAndABadParameterRefused) {
    const Fit f = fitCounts(expectedCounts({0.004, 0.008, 0.006, 0.006}, 1e6));
    ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
    std::array<double, TARNWICK_FIT_RESULT_SIZE> r = f.result;
    r[TARNWICK_FIT_TRUSTED_METHOD + TARNWICK_PARAM_TAU] = TARNWICK_INTERVAL_JACKKNIFE;
    char message[TARNWICK_MESSAGE_SIZE] = "";
    const int size = sizeof message;
    double cutoff = 0.0;
    double factor = 0.0;
    int status = -1;
    for (const int parameter : {static_cast<int>(TARNWICK_PARAM_TAU), -1, TARNWICK_PARAM_M12 + 1}) {
        tarnwick_trusted_cutoff(r.data(), &parameter, &cutoff, &factor, &status, message, &size);
        if (parameter == TARNWICK_PARAM_TAU) {
            EXPECT_EQ(status, TARNWICK_OK) << message;
            EXPECT_TRUE(std::isnan(cutoff) && std::isnan(factor));
        } else {
            EXPECT_EQ(status, TARNWICK_STATUS_BAD_ARGUMENT) << parameter;
            EXPECT_NE(std::string(message).find("parameter"), std::string::npos) << message;
        }
    }
}
