// The special functions, each family against a table of values from R's
// own (qnorm, pnorm, pchisq, binom.test, pt, pbeta, pgamma, qgamma, lgamma),
// within a relative tolerance fitted to its accuracy.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "bits.hpp"
#include "math/binomial.hpp"
#include "math/chi_square.hpp"
#include "math/exp_nonpositive.hpp"
#include "math/incomplete_beta.hpp"
#include "math/incomplete_gamma.hpp"
#include "math/log_gamma.hpp"
#include "math/normal.hpp"
#include "math/student_t.hpp"

namespace tarnwick_inference {
namespace {

// Serves both as an argument and as an expected value. EXPECT_EQ can compare it exactly, since an
// infinity equals itself.
constexpr double kInf = std::numeric_limits<double>::infinity();

// |got - want| <= tolerance |want|, or both 0.
::testing::AssertionResult near(double got, double want, double tolerance) {
    // The equality test has to come first: for two equal infinities the difference is NaN, and the
    // bound alone would reject them. A NaN in `got` fails both tests. When `want` is 0 the bound
    // shrinks to 0, so only an exact zero passes.
    if (got == want || std::fabs(got - want) <= tolerance * std::fabs(want)) {
        return ::testing::AssertionSuccess();
    }
    // The relative error is only for the message; with `want` 0 it prints as inf, while the
    // verdict has already been reached without the division.
    return ::testing::AssertionFailure() << got << " against " << want << " (relative error "
                                         << std::fabs(got - want) / std::fabs(want) << ")";
}

TEST(NormalQuantile, MatchesTheTableFromTheFarTailToTheCentre) {
    // The rows for 0.025 and 0.975 differ in their last digit because the two doubles are not
    // exact complements: 1 - 0.975 comes out slightly above 0.025. They must not be tidied into
    // mirror images.
    const struct {
        double p, z;
    } table[] = {
        {1e-300, -37.047096299361201}, {1e-20, -9.2623400897984052}, {0.001, -3.0902323061678132},
        {0.025, -1.9599639845400538},  {0.3, -0.52440051270804067},  {0.5, 0.0},
        {0.8, 0.84162123357291441},    {0.975, 1.9599639845400536},  {0.999999, 4.7534243088170891},
    };
    for (const auto &row : table) {
        // The bound scales with z: at z = -37.05 it allows a gap of about 3.7e-14, and at p = 0.5
        // none at all.
        EXPECT_TRUE(near(normalQuantile(row.p), row.z, 1e-15)) << "p = " << row.p;
    }
}

TEST(NormalQuantile, IsInfiniteAtTheEndsAndNaNOutside) {
    EXPECT_EQ(normalQuantile(0.0), -kInf);
    EXPECT_EQ(normalQuantile(1.0), kInf);
    // NaN compares unequal even to itself, so these cases need isnan, where the infinite ends can
    // use EXPECT_EQ.
    EXPECT_TRUE(std::isnan(normalQuantile(-0.1)));
    EXPECT_TRUE(std::isnan(normalQuantile(1.5)));
    EXPECT_TRUE(std::isnan(normalQuantile(std::nan(""))));
}

// Far out the rounding of z / sqrt 2 moves the tail by about z^2 units of
// 2^-53, relatively: 4e-14 at z = 20.
TEST(NormalUpperTail, MatchesTheTable) {
    // The row at z = 20 rules out computing the tail as 1 minus the lower one, which would round
    // to 0. Only a relative bound notices this, as an absolute one of 1e-13 would accept 0 for
    // 2.75e-89.
    const struct {
        double z, p;
    } table[] = {
        {-3.0, 0.9986501019683699},
        {0.0, 0.5},
        {1.959963984540054, 0.025000000000000012},
        {5.0, 2.8665157187919391e-07},
        {20.0, 2.7536241186062337e-89},
    };
    for (const auto &row : table) {
        EXPECT_TRUE(near(normalUpperTail(row.z), row.p, 1e-13)) << "z = " << row.z;
    }
}

TEST(ChiSquareUpperTail, MatchesTheTableForOneToFourDegreesOfFreedom) {
    // Even degrees of freedom have closed forms to check rows by: for 2 the tail is exp(-x/2), so
    // x = 3.84 gives exp(-1.92) = 0.1466; for 4 it is exp(-x/2)(1 + x/2), so x = 10 gives 6
    // exp(-5) = 0.0404.
    const struct {
        int df;
        double x, p;
    } table[] = {
        {1, 0.001, 0.97477287936996038},   {1, 0.5, 0.47950012218695348},
        {1, 3.84, 0.050043521248705224},   {1, 10.0, 0.0015654022580025519},
        {1, 50.0, 1.5374597944280343e-12}, {2, 0.001, 0.99950012497916929},
        {2, 3.84, 0.14660696213035015},    {2, 50.0, 1.3887943864964021e-11},
        {3, 0.001, 0.99999159208094202},   {3, 0.5, 0.91889141165467592},
        {3, 3.84, 0.27926761711861031},    {3, 10.0, 0.018566135463043233},
        {3, 50.0, 7.9891792449514704e-11}, {4, 0.5, 0.97350097883925613},
        {4, 10.0, 0.040427681994512805},   {4, 50.0, 3.6108654048906463e-10},
    };
    for (const auto &row : table) {
        EXPECT_TRUE(near(chiSquareUpperTail(row.x, row.df), row.p, 1e-13))
            << "df = " << row.df << ", x = " << row.x;
        // One degree of freedom has an entry point of its own, held to the same rows and tolerance
        // as the general function.
        if (row.df == 1) {
            EXPECT_TRUE(near(chiSquare1UpperTail(row.x), row.p, 1e-13)) << "x = " << row.x;
        }
    }
}

TEST(ChiSquareUpperTail, IsOneAtZeroAndNaNForANegativeXOrAnotherDf) {
    for (int df = 1; df <= 4; ++df) {
        EXPECT_EQ(chiSquareUpperTail(0.0, df), 1.0) << "df = " << df;
        EXPECT_TRUE(std::isnan(chiSquareUpperTail(-1.0, df))) << "df = " << df;
    }
    EXPECT_TRUE(std::isnan(chiSquareUpperTail(1.0, 0)));
    EXPECT_TRUE(std::isnan(chiSquareUpperTail(1.0, 5)));
    // Here the two functions part: for a negative x this one returns 1 where chiSquareUpperTail
    // returns NaN, so one cannot replace the other unless x is known to be nonnegative.
    EXPECT_EQ(chiSquare1UpperTail(-1.0), 1.0);
}

TEST(BinomialHalfTwoSided, IsBinomTestsPAndSymmetricInKAndMMinusK) {
    // The value is twice the smaller tail, capped at 1. For 3 of 10 it is 2 (1 + 10 + 45 + 120) /
    // 1024 = 0.34375; for 5 of 10 the doubled tail would pass 1; for 0 of 60 it is 2 / 2^60, about
    // 1.7e-18.
    const struct {
        double k, m, p;
    } table[] = {
        {0, 1, 1.0},
        {3, 10, 0.34375000000000011},
        {5, 10, 1.0},
        {40, 100, 0.056887933640980867},
        {450, 1000, 0.0017305360849763163},
        {0, 60, 1.7347234759768052e-18},
    };
    for (const auto &row : table) {
        EXPECT_TRUE(near(binomialHalfTwoSided(row.k, row.m), row.p, 1e-12))
            << row.k << " of " << row.m;
        // The mirrored count must give the same p: 40 of 100 is asked again as 60 of 100.
        EXPECT_TRUE(near(binomialHalfTwoSided(row.m - row.k, row.m), row.p, 1e-12))
            << row.m - row.k << " of " << row.m;
    }
}

TEST(StudentTwoSided, MatchesTheTableAndTendsToTheNormal) {
    // The degrees of freedom need not be whole, hence the rows with 2.5. With df = 1 the value is
    // 1 - (2/pi) atan(t), which gives 0.6112 at t = 0.7.
    const struct {
        double df, t, p;
    } table[] = {
        {1, 0.0, 1.0},
        {1, 0.7, 0.61119977557157057},
        {1, 6.0, 0.10513691342250685},
        {2.5, 0.7, 0.54340494318954802},
        {2.5, 2.1, 0.14450244475484381},
        {9, 2.1, 0.065118282412151923},
        {9, 6.0, 0.00020249932206764081},
        {19, 0.7, 0.49241008822493715},
        {19, 2.1, 0.049314398243273425},
        {19, 6.0, 8.9792354724908389e-06},
        {100, 2.1, 0.038245255821280903},
        {100, 6.0, 3.1724915028028602e-08},
    };
    for (const auto &row : table) {
        EXPECT_TRUE(near(studentTwoSided(row.t, row.df), row.p, 1e-12))
            << "df = " << row.df << ", t = " << row.t;
        EXPECT_TRUE(near(studentTwoSided(-row.t, row.df), row.p, 1e-12))
            << "df = " << row.df << ", t = " << -row.t;
    }
    // Compared without a tolerance: infinite df must give exactly twice the normal tail, not
    // merely a value close to it.
    EXPECT_EQ(studentTwoSided(2.1, kInf), 2.0 * normalUpperTail(2.1));
    EXPECT_TRUE(std::isnan(studentTwoSided(1.0, 0.0)));
    EXPECT_TRUE(std::isnan(studentTwoSided(std::nan(""), 5.0)));
}

TEST(StudentCritical, IsQtOfTheTableAndTheNormalQuantileForInfiniteDf) {
    // The level is two-sided, so 0.95 asks for the 0.975 quantile of t, 12.706 at df = 1.
    const struct {
        double level, df, c;
    } table[] = {
        {0.95, 1, 12.706204736174694},  {0.95, 4, 2.7764451051977934},
        {0.95, 9, 2.2621571627982049},  {0.95, 19, 2.0930240544083092},
        {0.9, 2.5, 2.5582186141359453}, {0.99, 99, 2.6264054572808275},
    };
    for (const auto &row : table) {
        EXPECT_TRUE(near(studentCritical(row.level, row.df), row.c, 1e-12))
            << "level = " << row.level << ", df = " << row.df;
    }
    // Exact equality also requires that the level 0.95 be turned into the very double 0.975 before
    // the normal quantile is taken.
    EXPECT_EQ(studentCritical(0.95, kInf), normalQuantile(0.975));
    // A level of 1 gives NaN, unlike normalQuantile(1.0), which is infinite.
    EXPECT_TRUE(std::isnan(studentCritical(1.0, 5.0)));
    EXPECT_TRUE(std::isnan(studentCritical(0.95, 0.0)));
}

TEST(RegularizedBeta, MatchesTheTableOnBothSidesOfTheSwitch) {
    // The row (2, 3, 0.4) can be checked by hand as the chance of at least 2 successes in 4 trials
    // at 0.4: 1 - 0.1296 - 0.3456 = 0.5248.
    const struct {
        double a, b, x, p;
    } table[] = {
        {0.5, 0.5, 0.3, 0.36901011956554525}, {2, 3, 0.4, 0.5248},
        {10, 0.5, 0.9, 0.15164090963470997},  {50, 51, 0.5, 0.53979461869358913},
        {0.1, 7, 0.01, 0.79612377179875971},
    };
    for (const auto &row : table) {
        EXPECT_TRUE(near(regularizedBeta(row.a, row.b, row.x), row.p, 1e-13))
            << "a = " << row.a << ", b = " << row.b << ", x = " << row.x;
    }
    EXPECT_EQ(regularizedBeta(2.0, 3.0, 0.0), 0.0);
    EXPECT_EQ(regularizedBeta(2.0, 3.0, 1.0), 1.0);
}

TEST(RegularizedGamma, GivesPAndQOfTheTableEachAccurate) {
    // P and Q are both returned because neither can always be recovered from the other: at (1.5,
    // 40) P rounds to 1.0, so 1 - P would be 0 where Q is 3.07e-17.
    const struct {
        double a, x, p, q;
    } table[] = {
        {0.01, 0.001, 0.93857065252612892, 0.061429347473871021},
        {0.5, 0.2, 0.47291074313446191, 0.52708925686553809},
        {1, 1, 0.63212055882855767, 0.36787944117144233},
        {3, 1, 0.080301397071394193, 0.91969860292860584},
        {3, 10, 0.9972306042844884, 0.0027693957155115767},
        {100, 90, 0.15822098918643021, 0.84177901081356976},
        {1.5, 40, 1.0, 3.0692774861724176e-17},
    };
    for (const auto &row : table) {
        // No probability is -1, so an output that the call leaves unwritten fails the comparison.
        double p = -1.0;
        double q = -1.0;
        regularizedGamma(row.a, row.x, p, q);
        EXPECT_TRUE(near(p, row.p, 1e-13)) << "P(" << row.a << ", " << row.x << ")";
        EXPECT_TRUE(near(q, row.q, 1e-13)) << "Q(" << row.a << ", " << row.x << ")";
    }
    double p = -1.0;
    double q = -1.0;
    regularizedGamma(2.0, 0.0, p, q);
    EXPECT_EQ(p, 0.0);
    EXPECT_EQ(q, 1.0);
    // The expected pair is the reverse of what the previous call left in p and q, so stale values
    // cannot pass.
    regularizedGamma(2.0, kInf, p, q);
    EXPECT_EQ(p, 1.0);
    EXPECT_EQ(q, 0.0);
}

TEST(GammaQuantile, InvertsTheTableAndIsZeroAndInfiniteAtTheEnds) {
    // The scale is 1: for a = 1 the quantile is -ln(1 - p), so p = 0.75 gives ln 4 = 1.386.
    const struct {
        double a, p, x;
    } table[] = {
        {0.2, 0.125, 1.9914517630361334e-05}, {0.5, 0.5, 0.22746821155978642},
        {1, 0.75, 1.3862943611198906},        {4, 0.875, 6.3180338777805449},
        {50, 0.1, 41.179067906178574},        {0.05, 0.9, 0.07631711390918848},
    };
    for (const auto &row : table) {
        EXPECT_TRUE(near(gammaQuantile(row.a, row.p), row.x, 1e-12))
            << "a = " << row.a << ", p = " << row.p;
    }
    EXPECT_EQ(gammaQuantile(2.0, 0.0), 0.0);
    EXPECT_EQ(gammaQuantile(2.0, 1.0), kInf);
}

TEST(LogGamma, HasTheBitsOfLgammaAndTheTablesValues) {
    // For negative x the value is the log of |gamma|: gamma(-2.5) is about -0.945, whose absolute
    // value has the log -0.0562.
    const struct {
        double x, value;
    } table[] = {
        {0.001, 6.9071788853838534}, {0.5, 0.57236494292470008}, {1, 0.0},
        {2.5, 0.28468287047291918},  {10, 12.801827480081469},   {171.5, 709.14316303092835},
        {1e5, 1051287.7089736569},   {-0.5, 1.2655121234846454}, {-2.5, -0.056243716497674033},
    };
    for (const auto &row : table) {
        EXPECT_TRUE(near(logGamma(row.x), row.value, 1e-15)) << "x = " << row.x;
        // Stricter than the table: a result one bit away from this platform's std::lgamma fails
        // even if it lies within 1e-15.
        EXPECT_TRUE(tarnwick_test::sameBits(logGamma(row.x), std::lgamma(row.x)))
            << "x = " << row.x;
    }
}

// POSIX lgamma stores the sign of gamma in the global signgam, so concurrent calls are where
// shared state could show.
TEST(LogGamma, GivesTheSameValuesOnManyThreadsAtOnce) {
    std::vector<double> xs;
    for (int i = 1; i <= 400; ++i) {
        // Even i give positive arguments (0.74 at i = 2), odd i negative ones (-0.87 at i = 1), so
        // the sign of gamma varies between calls. No odd i lands on an integer, where gamma has
        // its poles.
        xs.push_back(i % 2 == 0 ? 0.37 * i : -0.37 * i - 0.5);
    }
    // The reference values are computed before any thread starts.
    std::vector<double> alone;
    for (const double x : xs) {
        alone.push_back(logGamma(x));
    }
    // All eight slots exist before the first thread starts, and the outer vector must not grow
    // afterwards, since each thread writes through a reference to its own slot.
    std::vector<std::vector<double>> each(8);
    std::vector<std::thread> threads;
    for (auto &values : each) {
        threads.emplace_back([&xs, &values] {
            // The rounds make the threads overlap for longer; each clears the last one's values,
            // so only the final round is compared.
            for (int round = 0; round < 50; ++round) {
                values.clear();
                for (const double x : xs) {
                    values.push_back(logGamma(x));
                }
            }
        });
    }
    // Joining has to precede the comparison, which reads what the threads wrote, and a std::thread
    // destroyed while joinable terminates the program.
    for (auto &t : threads) {
        t.join();
    }
    for (const auto &values : each) {
        for (std::size_t i = 0; i < xs.size(); ++i) {
            ASSERT_TRUE(tarnwick_test::sameBits(values[i], alone[i])) << "x = " << xs[i];
        }
    }
}

}  // namespace
}  // namespace tarnwick_inference

TEST(ExpNonPositive, IsWithinOneUlpOfExpFromZeroToMinus708AndFlatBelow) {
    // Arguments across every reduction interval, at the interval edges
    // +-ln2/2, tiny ones, and an odd count so that the last one is alone.
    std::vector<double> x = {0.0,
                             -1e-300,
                             -1e-17,
                             -0.34657359027997264,
                             -0.34657359027997270,
                             -0.6931471805599453,
                             -1.0,
                             -10.5,
                             -100.25,
                             -707.9,
                             -708.0};
    // Steps of about 0.354, from -0.354 to -707.65, stay inside the range where the result follows
    // exp.
    for (int i = 1; i < 2001; ++i) {
        x.push_back(-708.0 * i / 2001.0);
    }
    const std::vector<double> below = {-708.5, -745.2, -1e5,
                                       -std::numeric_limits<double>::infinity()};
    // These go last on purpose: the short runs further down take their arguments from the end of
    // x. The count is 11 + 2000 + 4 = 2015, odd already; the extra value is added only if the
    // lists change to an even total.
    x.insert(x.end(), below.begin(), below.end());
    if (x.size() % 2 == 0) {
        x.push_back(-3.5);
    }
    std::vector<double> y(x.size());
    tarnwick_inference::expNonPositive(x.data(), y.data(), x.size());
    // About 3.3e-308, still a normal double. Without the floor, -708.5 would give a subnormal and
    // minus infinity would give 0.
    const double floor = std::exp(-708.0);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double expected = x[i] < -708.0 ? floor : std::exp(x[i]);
        // Epsilon times the expected value is at least one ulp of it and under two, so a result
        // one ulp away passes.
        EXPECT_LE(std::fabs(y[i] - expected),
                  1.0 * std::numeric_limits<double>::epsilon() * expected)
            << "at " << x[i];
    }
    // In place, and every version at every length, give the same bits.
    std::vector<double> z = x;
    // Input and output are the same array here, so this fails if an argument is overwritten before
    // it has been read.
    tarnwick_inference::expNonPositive(z.data(), z.data(), z.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        EXPECT_EQ(z[i], y[i]) << "at " << x[i];
    }
    using Version = void (*)(const double *, double *, std::size_t);
    // The portable version is always tested; the AVX2 one needs both the build flag and a
    // processor that has it, as running it elsewhere would hit an illegal instruction.
    std::vector<Version> versions = {tarnwick_inference::expNonPositivePortable};
#if defined(TARNWICK_AVX2_KERNELS)
    if (__builtin_cpu_supports("avx2")) {
        versions.push_back(tarnwick_inference::expNonPositiveAvx2);
    }
#endif
    for (const Version version : versions) {
        // An AVX2 register holds four doubles, so lengths 0 to 9 leave each remainder from 0 to 3
        // at least twice, and 0 checks the empty call.
        for (std::size_t n = 0; n <= 9; ++n) {
            // The last n arguments: up to n = 4 all lie below -708, and from 5 on ordinary ones
            // come first.
            std::vector<double> w(x.end() - static_cast<std::ptrdiff_t>(n), x.end());
            version(w.data(), w.data(), n);
            for (std::size_t i = 0; i < n; ++i) {
                // The offset lines the short run up with the full one: for n = 2 of 2015
                // arguments, w[0] is compared with y[2013].
                EXPECT_EQ(w[i], y[x.size() - n + i]) << n << " arguments, at " << i;
            }
        }
        std::vector<double> w(x.size());
        version(x.data(), w.data(), x.size());
        EXPECT_EQ(w, y);
    }
}
