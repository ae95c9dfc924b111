// The coalescent kernels and the per-case pattern-class probabilities against
// their closed forms, their limits and the edge cases where IEEE arithmetic
// decides the result.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "capture.hpp"
#include "patterns.hpp"

namespace {

using tarnwick_test::kMinusEightThirds;
using tarnwick_test::kMinusFourThirds;
using tarnwick_test::Params;
using tarnwick_test::patterns;

// Serves both as an input and as an expected value; as an expected value it means that a NaN is
// wanted, since no equality test can be met by a NaN.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Expects `actual` within relative distance `rel` of `expected`; rel 0 asks
// for equality (so +0 and -0 pass alike), a NaN expects a NaN.
void expectClose(double actual, double expected, double rel) {
    // The NaN test has to come first: the NaN rows carry rel 0, and an equality check on them
    // would fail even when the kernel returns a NaN as wanted.
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << actual;
    } else if (rel == 0.0 || std::isinf(expected)) {
        // Infinities go through equality as well. A tolerance of rel * infinity would accept any
        // finite value, because the difference and the bound would both be infinite.
        EXPECT_EQ(actual, expected) << tarnwick_test::hexBits(actual);
    } else {
        // The bound scales with the expected value, so an expected 0 leaves no room at all,
        // whatever rel is.
        EXPECT_NEAR(actual, expected, rel * std::fabs(expected))
            << "actual " << tarnwick_test::hexBits(actual) << ", expected "
            << tarnwick_test::hexBits(expected);
    }
}

// A few units in the last place, relative.
constexpr double kFewUlps = 8e-16;

// ----------------------------------------------------------------------------
// Coalescent kernels

enum class Kernel { kCaseI, kCaseII };

// One row of the kernel table: which kernel to call, its arguments, and the value wanted with its
// tolerance. The text in `what` appears in the trace of a failing row.
struct KernelCase {
    std::string what;
    Kernel kernel;
    Params p;
    // Multiplies T2, the time the last two lineages take to join in the root population, in the
    // exponent of both kernels.
    double alpha;
    // Multiplies the time to the first coalescence: T1 in the inner branch for case I, T3 in the
    // root population for case II.
    double beta;
    double expected;
    double rel;  // relative tolerance; 0: exactly
};

// Both kernels take the same six arguments in the same order, so one call serves either, including
// the arguments that a kernel does not read.
double callKernel(Kernel k, const Params &p, double alpha, double beta) {
    auto *f = k == Kernel::kCaseI ? patterns().caseIprob : patterns().caseIIprob;
    return f(p.tau, p.t12, p.thetaRoot, p.thetaInner, alpha, beta);
}

// E[exp(beta T1); T1 < tau] E[exp(alpha T2)] and E[exp(beta T3)] E[exp(alpha T2)]
// as products of the two moment-generating-function values.
double caseIClosedForm(const Params &p, double alpha, double beta) {
    // T1 is exponential with rate rI = 2/thetaInner, so integrating rI exp((beta - rI) t) from 0
    // to tau gives the first factor. With both thetas 2 and alpha = beta = -1 the rates are 1, and
    // the product is (1 - exp(-2 tau))/2 * 1/2. The formula needs beta different from rI and alpha
    // different from rR; the table states those cases by hand.
    const double rI = 2.0 / p.thetaInner;
    const double rR = 2.0 / p.thetaRoot;
    return rI * -std::expm1((beta - rI) * p.tau) / (rI - beta) * (rR / (rR - alpha));
}
double caseIIClosedForm(const Params &p, double alpha, double beta) {
    // Three lineages form three pairs, each joining at rate 2/thetaRoot, hence 6/thetaRoot for the
    // first event. With thetaRoot 2 and alpha = beta = -1 this gives 3/4 * 1/2 = 0.375.
    const double r3 = 6.0 / p.thetaRoot;
    const double rR = 2.0 / p.thetaRoot;
    return r3 / (r3 - beta) * (rR / (rR - alpha));
}

// The pairs (alpha, beta) at which the module evaluates the kernels: case I
// uses the first three, case II the first and the last two.
const std::pair<double, double> kModulePairs[] = {
    {0.0, kMinusEightThirds},
    {kMinusEightThirds, 0.0},
    {kMinusEightThirds, kMinusFourThirds},
    {kMinusEightThirds, kMinusEightThirds},
    {kMinusEightThirds, -4.0},
};

std::vector<KernelCase> kernelCases() {
    std::vector<KernelCase> cases;
    for (double tau : {0.25, 1.0, 3.5, 40.0}) {
        // Equality is asked for because thetas of 2 make both rates exactly 1 and leave a division
        // by 4, which does not round. At tau 40, exp(-80) vanishes next to 1, so the expected
        // value is exactly 0.25.
        cases.push_back({"thetas 2, alpha = beta = -1: (1 - exp(-2 tau)) / 4 exactly",
                         Kernel::kCaseI, Params{tau, 0.5, 2.0, 2.0}, -1.0, -1.0,
                         (1.0 - std::exp(-2.0 * tau)) / 4.0, 0.0});
        cases.push_back({"alpha = beta = 0: the probability of case I", Kernel::kCaseI,
                         Params{tau, 0.5, 2.0, 0.7}, 0.0, 0.0, 1.0 - std::exp(-2.0 * tau / 0.7),
                         kFewUlps});
    }
    const Params two{1.0, 0.5, 2.0, 2.0};
    cases.push_back({"thetaRoot 2, alpha = beta = -1: 0.375 exactly", Kernel::kCaseII, two, -1.0,
                     -1.0, 0.375, 0.0});
    cases.push_back(
        {"thetaRoot 2, alpha = beta = 0: 1 exactly", Kernel::kCaseII, two, 0.0, 0.0, 1.0, 0.0});
    for (const auto &[alpha, beta] : kModulePairs) {
        // At tau 0 the factor 1 - exp(0) is exactly 0 and the other factors are finite, so the
        // result is exactly 0 even with thetas as far apart as 1e-9 and 1e6.
        for (const Params p : {Params{0.0, 0.0, 0.5, 0.2}, Params{0.0, 3.0, 1e-9, 1e6}}) {
            cases.push_back({"tau 0: no time to coalesce in the inner branch", Kernel::kCaseI, p,
                             alpha, beta, 0.0, 0.0});
        }
    }
    // Case II kernel values at the three pairs for thetaRoot 0.9.
    const Params root09{0.0, 0.0, 0.9, 1.0};
    // At thetaRoot 0.9 the rate of the first event is 20/3 and that of the second 20/9. With beta
    // = -8/3 the first factor is 20/28 = 5/7; alpha = -8/3 contributes 20/44 = 5/11, giving 25/77;
    // beta = -4 gives 5/8 * 5/11 = 25/88.
    cases.push_back({"case II k1 at thetaRoot 0.9: 5/7", Kernel::kCaseII, root09, 0.0,
                     kMinusEightThirds, 5.0 / 7.0, kFewUlps});
    cases.push_back({"case II k2 at thetaRoot 0.9: 25/77", Kernel::kCaseII, root09,
                     kMinusEightThirds, kMinusEightThirds, 25.0 / 77.0, kFewUlps});
    cases.push_back({"case II k3 at thetaRoot 0.9: 25/88", Kernel::kCaseII, root09,
                     kMinusEightThirds, -4.0, 25.0 / 88.0, kFewUlps});
    // Closed forms at ordinary parameters. 1 - exp(x) for small x loses bits
    // that expm1 keeps, hence the looser bound in case I.
    for (const Params p : {Params{0.3, 0.1, 0.5, 0.2}, Params{2.0, 1.0, 3.0, 0.05},
                           Params{1e-4, 0.0, 1e-3, 10.0}, Params{50.0, 7.0, 1e3, 1e2}}) {
        for (const auto &[alpha, beta] : kModulePairs) {
            // The hardest row is tau 1e-4 with thetaInner 10 and beta 0: the exponent is -2e-5, so
            // a rounding of about 1e-16 next to 1 costs some 5e-12 relative, still inside 1e-11.
            cases.push_back({"case I closed form", Kernel::kCaseI, p, alpha, beta,
                             caseIClosedForm(p, alpha, beta), 1e-11});
            cases.push_back({"case II closed form", Kernel::kCaseII, p, alpha, beta,
                             caseIIClosedForm(p, alpha, beta), kFewUlps});
        }
    }
    // Where the expectations do not exist, IEEE arithmetic decides.
    const Params unit{1.0, 0.0, 2.0, 2.0};
    // With thetaInner 2 the rate is 1, so beta = 1 makes both 1 - exp(0) and rI - beta zero.
    cases.push_back({"beta = 2/thetaInner: 0/0", Kernel::kCaseI, unit, 0.0, 1.0, kNaN, 0.0});
    cases.push_back({"alpha = 2/thetaRoot: infinite", Kernel::kCaseI, unit, 1.0, 0.0, kInf, 0.0});
    cases.push_back({"alpha = 2/thetaRoot at tau 0: 0/0", Kernel::kCaseI,
                     Params{0.0, 0.0, 2.0, 2.0}, 1.0, 0.0, kNaN, 0.0});
    cases.push_back({"beta = 6/thetaRoot: infinite", Kernel::kCaseII, unit, 0.0, 3.0, kInf, 0.0});
    cases.push_back({"alpha = 2/thetaRoot: infinite", Kernel::kCaseII, unit, 1.0, 0.0, kInf, 0.0});
    // A zero theta makes its rate 2/0 = infinity, and rate/(rate - alpha) becomes infinity over
    // infinity. The same happens below with thetaInner 0 in case I.
    cases.push_back({"thetaRoot 0", Kernel::kCaseI, Params{1.0, 0.0, 0.0, 2.0}, kMinusEightThirds,
                     0.0, kNaN, 0.0});
    cases.push_back({"thetaRoot 0", Kernel::kCaseII, Params{1.0, 0.0, 0.0, 2.0}, kMinusEightThirds,
                     0.0, kNaN, 0.0});
    cases.push_back({"thetaInner 0 with tau > 0", Kernel::kCaseI, Params{1.0, 0.0, 2.0, 0.0},
                     kMinusEightThirds, kMinusFourThirds, kNaN, 0.0});
    // The expectation diverges here, yet the formula still yields a number: the rate is 1, so 1/(1
    // - 2) = -1, times 3/3 for beta = 0.
    cases.push_back({"alpha above 2/thetaRoot: the negative closed form", Kernel::kCaseII, unit,
                     2.0, 0.0, -1.0, kFewUlps});
    return cases;
}

TEST(CoalescentKernels, MatchTheirClosedFormsAndEdgeCases) {
    for (const KernelCase &c : kernelCases()) {
        SCOPED_TRACE(::testing::Message()
                     << (c.kernel == Kernel::kCaseI ? "caseIprob " : "caseIIprob ") << c.what
                     << " at " << c.p << ", alpha " << c.alpha << ", beta " << c.beta);
        expectClose(callKernel(c.kernel, c.p, c.alpha, c.beta), c.expected, c.rel);
    }
}

// Values that an unread argument might take; none may change a bit.
const double kUnreadValues[] = {0.0, -0.0, -3.0, 1e300, kInf, -kInf, kNaN};

TEST(CoalescentKernels, CaseIIgnoresT12BitForBit) {
    for (const Params &p : {Params{0.3, 0.1, 0.5, 0.2}, Params{2.0, 0.0, 3.0, 0.05}}) {
        // The base is a nonzero value at t12 = 0. A NaN passed as t12 would spread through any
        // arithmetic it entered, so an unchanged result shows that t12 plays no part in it.
        const double base = patterns().caseIprob(p.tau, 0.0, p.thetaRoot, p.thetaInner,
                                                 kMinusEightThirds, kMinusFourThirds);
        for (double t12 : kUnreadValues) {
            EXPECT_SAME_BITS(patterns().caseIprob(p.tau, t12, p.thetaRoot, p.thetaInner,
                                                  kMinusEightThirds, kMinusFourThirds),
                             base)
                << "t12 " << t12;
        }
    }
}

TEST(CoalescentKernels, CaseIIIgnoresTauT12AndThetaInnerBitForBit) {
    for (double thetaRoot : {0.5, 0.9, 3.0}) {
        const double base =
            patterns().caseIIprob(0.0, 0.0, thetaRoot, 1.0, kMinusEightThirds, -4.0);
        // The three arguments are replaced one at a time, with the others left at their base
        // values, so a failure points to the argument that leaked into the result.
        for (double unread : kUnreadValues) {
            EXPECT_SAME_BITS(
                patterns().caseIIprob(unread, 0.0, thetaRoot, 1.0, kMinusEightThirds, -4.0), base);
            EXPECT_SAME_BITS(
                patterns().caseIIprob(0.0, unread, thetaRoot, 1.0, kMinusEightThirds, -4.0), base);
            EXPECT_SAME_BITS(
                patterns().caseIIprob(0.0, 0.0, thetaRoot, unread, kMinusEightThirds, -4.0), base);
        }
    }
}

// ----------------------------------------------------------------------------
// Per-case pattern-class probabilities p0, p1, p2, p4

struct CaseValues {
    double p0;
    double p1;
    // Counts twice when the classes are added up: p0 + p1 + 2 p2 + p4 is the weight of the case.
    double p2;
    double p4;
    std::string trace;  // what p1 printed
};

// Collects the four values for one case. The flag is handed on unchanged, so tests can pass values
// other than 0 and 1 and compare what p1 printed.
CaseValues caseValues(const Params &p, int caseII) {
    CaseValues v{};
    const auto &m = patterns();
    // Only p1 runs under the capture, so the trace holds its output alone; the lambda writes the
    // result into v by reference.
    v.trace = tarnwick_test::captureStdout(
        [&] { v.p1 = m.p1(p.tau, p.t12, p.thetaRoot, p.thetaInner, caseII); });
    v.p0 = m.p0(p.tau, p.t12, p.thetaRoot, p.thetaInner, caseII);
    v.p2 = m.p2(p.tau, p.t12, p.thetaRoot, p.thetaInner, caseII);
    v.p4 = m.p4(p.tau, p.t12, p.thetaRoot, p.thetaInner, caseII);
    return v;
}

// The chance that T1 falls below tau: tau 0.3 and thetaInner 0.2 give 1 - exp(-3), about 0.950.
// Keep the 1 - exp form: the sums below are held to 4e-16 of it, and at tau 1e-6 with thetaInner
// 1e3 expm1 could differ by some parts in 1e8.
double caseIProbability(const Params &p) { return 1.0 - std::exp((-2.0 * p.tau) / p.thetaInner); }

// (1 - (1 - q)) / 3 as the module weighs one case II topology.
double caseIITopologyWeight(const Params &p) { return (1.0 - caseIProbability(p)) / 3.0; }

const Params kOrdinary[] = {
    {0.3, 0.1, 0.5, 0.2},  {0.05, 0.1, 0.5, 2.0},  {1.0, 0.2, 0.3, 0.1},  {0.2, 0.4, 1.5, 0.8},
    {2.0, 3.0, 0.01, 5.0}, {1e-6, 0.0, 1e-3, 1e3}, {7.0, 0.0, 40.0, 9.0}, {0.0, 0.7, 0.9, 1.0},
};

TEST(CaseProbabilities, FourClassesAddUpToTheWeightOfTheCase) {
    for (const Params &p : kOrdinary) {
        SCOPED_TRACE(::testing::Message() << p);
        const CaseValues I = caseValues(p, 0);
        const CaseValues II = caseValues(p, 1);
        const double wI = caseIProbability(p);
        const double wII = caseIITopologyWeight(p);
        // The floor keeps the tolerance above zero for the entry with tau 0, where wI is 0; it is
        // far too small to matter for the others.
        EXPECT_NEAR(I.p0 + I.p1 + 2.0 * I.p2 + I.p4, wI, 4e-16 * std::max(wI, 1e-300));
        EXPECT_NEAR(II.p0 + II.p1 + 2.0 * II.p2 + II.p4, wII, 4e-16 * wII);
    }
}

TEST(CaseProbabilities, WithoutAnInnerBranchCaseIIsZeroAndCaseIIATopologyIsAThird) {
    for (const Params &p :
         {Params{0.0, 0.0, 0.9, 1.0}, Params{0.0, 0.7, 0.2, 1e-9}, Params{0.0, 12.0, 1e3, 1e6}}) {
        SCOPED_TRACE(::testing::Message() << p);
        const CaseValues I = caseValues(p, 0);
        const CaseValues II = caseValues(p, 1);
        EXPECT_EQ(I.p0, 0.0);
        EXPECT_EQ(I.p1, 0.0);
        EXPECT_EQ(I.p2, 0.0);
        EXPECT_EQ(I.p4, 0.0);
        // With tau 0 the case II weight is 1, shared by three topologies. The sum does not depend
        // on t12 or thetaRoot, which shift probability between classes without changing the total.
        EXPECT_NEAR(II.p0 + II.p1 + 2.0 * II.p2 + II.p4, 1.0 / 3.0, 2e-16);
    }
}

// All three lineages enter the root population at t12 + tau: the three case
// II kernel values are 5/7, 25/77, 25/88, so a topology's classes are
// (c0 + c1 5/7 + c2 25/77 + c3 25/88) / 48.
TEST(CaseProbabilities, CaseIIAtTheRootOfAZeroLengthTree) {
    const CaseValues II = caseValues(Params{0.0, 0.0, 0.9, 1.0}, 1);
    // For p0 the coefficients are 1, 3, 6 and 6: over 616 the terms are 616 + 1320 + 1200 + 1050 =
    // 4186, and dividing by 48 gives 299/2112. The four values, with p2 taken twice, add up to
    // 1/3.
    expectClose(II.p0, 299.0 / 2112.0, kFewUlps);
    expectClose(II.p1, 593.0 / 4928.0, kFewUlps);
    expectClose(II.p2, 113.0 / 4928.0, kFewUlps);
    expectClose(II.p4, 9.0 / 352.0, kFewUlps);
}

// In case II the species tree enters only through tau + t12, the age of the
// root population, and through the weight of the case, which depends on tau.
TEST(CaseProbabilities, CaseIIDependsOnTheRootAgeAndTheCaseWeightOnly) {
    const double thetaRoot = 0.6;
    const double thetaInner = 0.8;
    const Params ref{0.5, 0.0, thetaRoot, thetaInner};
    const CaseValues base = caseValues(ref, 1);
    const double baseWeight = caseIITopologyWeight(ref);
    // Every entry keeps tau + t12 at 0.5 and the same thetaRoot, so only the weight may differ.
    // The second has 2 tau/thetaInner = 1.25 like the reference, hence scale 1; the third has
    // 0.25, hence scale e, about 2.718.
    for (const Params &p : {Params{0.5, 0.0, thetaRoot, 0.3}, Params{0.25, 0.25, thetaRoot, 0.4},
                            Params{0.1, 0.4, thetaRoot, thetaInner}}) {
        SCOPED_TRACE(::testing::Message() << p);
        const CaseValues v = caseValues(p, 1);
        const double scale = caseIITopologyWeight(p) / baseWeight;
        EXPECT_NEAR(v.p0, base.p0 * scale, 1e-15);
        EXPECT_NEAR(v.p1, base.p1 * scale, 1e-15);
        EXPECT_NEAR(v.p2, base.p2 * scale, 1e-15);
        EXPECT_NEAR(v.p4, base.p4 * scale, 1e-15);
    }
}

// Limits where the gene tree becomes fixed. thetaInner tiny: lineages 1 and 2
// join at once at t12, and 3 joins after T2 ~ Exp(2/thetaRoot) in the root.
// thetaRoot tiny: in case II all three join at once at t12 + tau.
TEST(CaseProbabilities, InstantCoalescenceLeavesTheJukesCantorClassesOfAFixedTree) {
    // Rows are p0, p1, p2, p4, in the order of asVector; columns multiply 1, x, y and w. With the
    // p2 row taken twice, the first column adds up to 16 and the others to 0, so the classes total
    // 1.
    const double coefficients[4][4] = {
        {1, 3, 6, 6}, {3, 9, -6, -6}, {3, -3, 6, -6}, {6, -6, -12, 12}};
    // x is the decay for the pair that joins first, y for the pairs joined at the root of the gene
    // tree, w for the whole tree. With no divergence all are 1, and p0 is 16/16 while the others
    // are 0.
    auto classes = [&](double x, double y, double w) {
        std::vector<double> v;
        for (const auto &c : coefficients) {
            v.push_back((c[0] + c[1] * x + c[2] * y + c[3] * w) / 16.0);
        }
        return v;
    };
    auto asVector = [](const CaseValues &v) { return std::vector<double>{v.p0, v.p1, v.p2, v.p4}; };
    {
        const Params p{0.4, 0.3, 0.7, 1e-12};
        const double mgf = (2.0 / p.thetaRoot) / (2.0 / p.thetaRoot + 8.0 / 3.0);
        const auto expected =
            classes(std::exp(-8.0 / 3.0 * p.t12), std::exp(-8.0 / 3.0 * (p.t12 + p.tau)) * mgf,
                    std::exp(-4.0 / 3.0 * (3 * p.t12 + 2 * p.tau)) * mgf);
        const auto actual = asVector(caseValues(p, 0));
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(actual[i], expected[i], 1e-10) << "case I member " << i;
        }
    }
    {
        const Params p{0.01, 0.3, 1e-12, 1.5};
        const double s = p.t12 + p.tau;
        // The classes are conditional on case II, so they are scaled by the weight of one
        // topology. The short tau keeps that weight near 0.329. All pairs join at the same age s,
        // which is why x and y are equal.
        const double wII = std::exp(-2.0 * p.tau / p.thetaInner) / 3.0;
        auto expected =
            classes(std::exp(-8.0 / 3.0 * s), std::exp(-8.0 / 3.0 * s), std::exp(-4.0 * s));
        const auto actual = asVector(caseValues(p, 1));
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(actual[i], wII * expected[i], 1e-10) << "case II member " << i;
        }
    }
}

TEST(CaseProbabilities, AFarInnerBranchMakesEveryCaseIIValueExactlyZero) {
    for (double t12 : {0.0, 0.5, 10.0}) {
        for (double thetaRoot : {0.1, 1.0, 1e6}) {
            const Params p{20.0, t12, thetaRoot, 1.0};
            SCOPED_TRACE(::testing::Message() << p);
            for (int caseII : {1, 5, -1}) {
                const CaseValues II = caseValues(p, caseII);
                EXPECT_SAME_BITS(II.p0, 0.0);
                EXPECT_SAME_BITS(II.p1, 0.0);
                EXPECT_SAME_BITS(II.p2, 0.0);
                EXPECT_SAME_BITS(II.p4, 0.0);
            }
        }
    }
}

TEST(CaseProbabilities, ThetaInnerZeroGivesNaNInCaseIAndZeroInCaseII) {
    const Params p{0.3, 0.1, 0.5, 0.0};
    const CaseValues I = caseValues(p, 0);
    const CaseValues II = caseValues(p, 1);
    for (double v : {I.p0, I.p1, I.p2, I.p4}) {
        EXPECT_TRUE(std::isnan(v)) << v;
    }
    for (double v : {II.p0, II.p1, II.p2, II.p4}) {
        EXPECT_EQ(v, 0.0);
    }
    EXPECT_EQ(tarnwick_test::lines(I.trace).size(), 1u) << "p1 prints even a NaN";
}

// Any nonzero flag selects case II; p1 prints the flag as it was passed.
TEST(CaseProbabilities, EveryNonzeroFlagIsCaseIIAndP1PrintsItAsPassed) {
    for (const Params &p : kOrdinary) {
        SCOPED_TRACE(::testing::Message() << p);
        const CaseValues one = caseValues(p, 1);
        // Beyond the plain 5, the values rule out shortcuts: -1 and the smallest int would fail a
        // test for > 0, and 2 and the smallest int have a clear lowest bit.
        for (int flag :
             {5, -1, 2, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
            const CaseValues v = caseValues(p, flag);
            EXPECT_SAME_BITS(v.p0, one.p0);
            EXPECT_SAME_BITS(v.p1, one.p1);
            EXPECT_SAME_BITS(v.p2, one.p2);
            EXPECT_SAME_BITS(v.p4, one.p4);
            EXPECT_EQ(v.trace, tarnwick_test::traceLine(p, flag, one.p1));
        }
        const CaseValues zero = caseValues(p, 0);
        EXPECT_EQ(zero.trace, tarnwick_test::traceLine(p, 0, zero.p1));
    }
}

TEST(CaseProbabilities, P1PrintsOneTraceLineWithItsResult) {
    // p1 in case II at tau = t12 = 0, thetaRoot 0.9 is 593/4928 = 0.12033...
    EXPECT_EQ(caseValues(Params{0.0, 0.0, 0.9, 1.0}, 1).trace,
              "P 0.000000 0.000000 0.900000 1.000000 1 -2.666667 -2.666667 0.120333\n");
    EXPECT_EQ(caseValues(Params{0.0, 0.0, 0.9, 1.0}, -1).trace,
              "P 0.000000 0.000000 0.900000 1.000000 -1 -2.666667 -2.666667 0.120333\n");
    EXPECT_EQ(caseValues(Params{0.0, 0.0, 0.9, 1.0}, 0).trace,
              "P 0.000000 0.000000 0.900000 1.000000 0 -2.666667 -2.666667 0.000000\n");
}

}  // namespace
