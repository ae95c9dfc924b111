// The five site-pattern probabilities and the batch entry tripleProb: their
// bits, their sum, their limits, the trace lines they print, and what an
// output sharing storage with a parameter does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "capture.hpp"
#include "patterns.hpp"

namespace {

using tarnwick_test::captureStdout;
using tarnwick_test::Five;
using tarnwick_test::lines;
using tarnwick_test::Params;
using tarnwick_test::patterns;
using tarnwick_test::traceLine;
namespace reference = tarnwick_test::reference;

// The results of the five single pattern functions, their trace lines dropped.
Five singles(const Params &p) {
    const auto &m = patterns();
    Five r{};
    // One capture spans all five calls because pxxy, pyxx and pxyx print through p1; the returned
    // text is ignored.
    captureStdout([&] {
        r.xxx = m.pxxx(p.tau, p.t12, p.thetaRoot, p.thetaInner);
        r.xxy = m.pxxy(p.tau, p.t12, p.thetaRoot, p.thetaInner);
        r.yxx = m.pyxx(p.tau, p.t12, p.thetaRoot, p.thetaInner);
        r.xyx = m.pxyx(p.tau, p.t12, p.thetaRoot, p.thetaInner);
        r.xyz = m.pxyz(p.tau, p.t12, p.thetaRoot, p.thetaInner);
    });
    return r;
}

// The batch counterpart of singles, for tests that need only the numbers.
Five tripleProbQuietly(const Params &p) {
    Five r{};
    captureStdout([&] { r = tarnwick_test::tripleProbOf(p); });
    return r;
}

double total(const Five &r) { return r.xxx + r.xxy + r.yxx + r.xyx + r.xyz; }

// 0, 1e-9, 1e-8, ..., 1e3 and 1e-9, 1e-8, ..., 1e6 (two values per decade
// from 1e-3 to 10, where the probabilities change fastest).
std::vector<double> logGrid(double from, double to, bool withZero) {
    std::vector<double> v;
    if (withZero) {
        v.push_back(0.0);
    }
    // Repeated multiplication by 10 gathers rounding error, so the small slack keeps the last
    // decade from being lost when x lands just above the upper end. Zero can't be reached this way
    // and is added separately.
    for (double x = from; x <= to * 1.0000001; x *= 10.0) {
        v.push_back(x);
        // From 1e-3 to 1e2 this adds 0.003, 0.03, 0.3 and 3 to the six powers of ten; with the
        // zero the grid has 11 values.
        if (x >= 1e-3 && x < 10.0) {
            v.push_back(x * 3.0);
        }
    }
    return v;
}

// Includes a zero tau, a zero t12 and thetas from 1e-9 to 1e6, but no zero theta, which would turn
// the results into NaN and leave no numbers to compare.
const Params kOrdinary[] = {
    {0.3, 0.1, 0.5, 0.2},  {0.05, 0.1, 0.5, 2.0}, {1.0, 0.2, 0.3, 0.1},
    {0.2, 0.4, 1.5, 0.8},  {2.0, 3.0, 0.01, 5.0}, {1e-6, 0.0, 1e-3, 1e3},
    {7.0, 0.0, 40.0, 9.0}, {0.0, 0.7, 0.9, 1.0},  {1e3, 1e3, 1e6, 1e-9},
};

// Each value is the binary64 result of its documented order of operations,
// each operation rounded on its own, with the C runtime's exp.
TEST(SitePatterns, EveryProbabilityHasTheBitsOfItsEvaluationOrder) {
    // The grids give 11 x 4 x 11 x 4 = 1936 parameter sets. Thetas leave out zero because the
    // formulas divide by them, while a zero time is an ordinary input.
    const auto &m = patterns();
    const std::vector<double> times = logGrid(1e-3, 1e2, true);
    const std::vector<double> thetas = logGrid(1e-3, 1e3, false);
    captureStdout([&] {
        for (double tau : times) {
            for (double t12 : {0.0, 0.05, 0.7, 4.0}) {
                for (double thetaRoot : thetas) {
                    for (double thetaInner : {0.01, 0.3, 2.0, 70.0}) {
                        const Params p{tau, t12, thetaRoot, thetaInner};
                        SCOPED_TRACE(::testing::Message() << p);
                        EXPECT_SAME_BITS(m.pxxx(tau, t12, thetaRoot, thetaInner),
                                         reference::pxxx(p));
                        EXPECT_SAME_BITS(m.pxxy(tau, t12, thetaRoot, thetaInner),
                                         reference::pxxy(p));
                        EXPECT_SAME_BITS(m.pyxx(tau, t12, thetaRoot, thetaInner),
                                         reference::pyxx(p));
                        // Compared with the reference for pyxx on purpose: the two patterns have
                        // equal probability, and the module must give them identical bits.
                        EXPECT_SAME_BITS(m.pxyx(tau, t12, thetaRoot, thetaInner),
                                         reference::pyxx(p));
                        EXPECT_SAME_BITS(m.pxyz(tau, t12, thetaRoot, thetaInner),
                                         reference::pxyz(p));
                        for (int caseII : {0, 1}) {
                            EXPECT_SAME_BITS(m.p0(tau, t12, thetaRoot, thetaInner, caseII),
                                             reference::caseValue(reference::kP0, p, caseII));
                            EXPECT_SAME_BITS(m.p1(tau, t12, thetaRoot, thetaInner, caseII),
                                             reference::caseValue(reference::kP1, p, caseII));
                            EXPECT_SAME_BITS(m.p2(tau, t12, thetaRoot, thetaInner, caseII),
                                             reference::caseValue(reference::kP2, p, caseII));
                            EXPECT_SAME_BITS(m.p4(tau, t12, thetaRoot, thetaInner, caseII),
                                             reference::caseValue(reference::kP4, p, caseII));
                        }
                        // The union of the coefficient pairs of both cases: the first three serve
                        // case I, and the first, fourth and fifth serve case II. Both kernels are
                        // run on all five. No coefficient is above 0, so with positive thetas
                        // neither denominator can reach zero.
                        for (const auto &[alpha, beta] :
                             {std::pair{0.0, tarnwick_test::kMinusEightThirds},
                              std::pair{tarnwick_test::kMinusEightThirds, 0.0},
                              std::pair{tarnwick_test::kMinusEightThirds,
                                        tarnwick_test::kMinusFourThirds},
                              std::pair{tarnwick_test::kMinusEightThirds,
                                        tarnwick_test::kMinusEightThirds},
                              std::pair{tarnwick_test::kMinusEightThirds, -4.0}}) {
                            EXPECT_SAME_BITS(
                                m.caseIprob(tau, t12, thetaRoot, thetaInner, alpha, beta),
                                reference::caseIKernel(p, alpha, beta));
                            EXPECT_SAME_BITS(
                                m.caseIIprob(tau, t12, thetaRoot, thetaInner, alpha, beta),
                                reference::caseIIKernel(p, alpha, beta));
                        }
                    }
                }
            }
        }
    });
}

TEST(SitePatterns, FiveProbabilitiesAddUpToOne) {
    const std::vector<double> times = logGrid(1e-9, 1e3, true);
    const std::vector<double> thetas = logGrid(1e-9, 1e6, false);
    int checked = 0;
    captureStdout([&] {
        for (double tau : times) {
            for (double t12 : times) {
                for (double thetaRoot : thetas) {
                    for (double thetaInner : thetas) {
                        const Params p{tau, t12, thetaRoot, thetaInner};
                        // Called directly inside the one outer capture, so stdout isn't redirected
                        // again for each parameter set.
                        const Five r = tarnwick_test::tripleProbOf(p);
                        // The tolerance is between four and five units in the last place of 1,
                        // room for the rounding of the parts and of the sum.
                        EXPECT_NEAR(total(r), 1.0, 1e-15) << p;
                        ++checked;
                    }
                }
            }
        }
    });
    // Guards against an empty grid, with which the loops would pass without testing anything.
    EXPECT_GT(checked, 0);
}

// At t12 = 50 even the slowest factor, exp(-8/3 * 50), is about 1e-58, and the kernels stay at
// most 1, so only the constants remain. For xxx that is (wI + 3 wII) / 16 = 1/16, whatever tau and
// the thetas are. Counting bases agrees: 4 of 64 triples are xxx, 12 are xxy and 24 are xyz.
TEST(SitePatterns, ALongTreeLeavesThreeIndependentUniformBases) {
    for (double tau : {0.0, 0.3, 5.0, 1e3}) {
        for (double thetaRoot : {1e-9, 0.5, 1e6}) {
            for (double thetaInner : {1e-9, 0.2, 1e6}) {
                const Params p{tau, 50.0, thetaRoot, thetaInner};
                SCOPED_TRACE(::testing::Message() << p);
                const Five r = tripleProbQuietly(p);
                EXPECT_NEAR(r.xxx, 1.0 / 16.0, 1e-15);
                EXPECT_NEAR(r.xxy, 3.0 / 16.0, 1e-15);
                EXPECT_NEAR(r.yxx, 3.0 / 16.0, 1e-15);
                EXPECT_NEAR(r.xyx, 3.0 / 16.0, 1e-15);
                EXPECT_NEAR(r.xyz, 6.0 / 16.0, 1e-15);
            }
        }
    }
}

// All three bases come from one instant: pxyz is exactly 0 but the sum's
// rounding leaves -2^-53, which is not clamped.
TEST(SitePatterns, AVeryShortTreeGivesAlmostSureAgreement) {
    const Five r = tripleProbQuietly(Params{0.0, 0.0, 1e-9, 1e-9});
    // This pins the exact residue of the documented order of operations; a clamp to zero or a
    // different grouping of the terms could change it.
    EXPECT_SAME_BITS(r.xyz, -std::ldexp(1.0, -53));
    EXPECT_LT(r.xxx, 1.0);
    // To first order xxx is 1 - 1.5 * thetaRoot, here 1 - 1.5e-9, so it must fall strictly between
    // the two bounds.
    EXPECT_GT(r.xxx, 1.0 - 1e-8);
}

// Without an inner branch every gene tree is case II, and at t12 = 0 with
// thetaRoot 0.9 the classes take the rational values of the three kernel
// values 5/7, 25/77, 25/88, whatever thetaInner is.
TEST(SitePatterns, WithoutBranchesTheRootPopulationAloneDecides) {
    // With tau = 0, wI is 0 and wII is 1/3, so xxx is (1 + 3 * 5/7 + 6 * 25/77 + 6 * 25/88) / 16 =
    // 299/704. The five fractions add up to 704/704.
    const Five first = tripleProbQuietly(Params{0.0, 0.0, 0.9, 1.0});
    EXPECT_NEAR(first.xxx, 299.0 / 704.0, 4e-16);
    EXPECT_NEAR(first.xxy, 117.0 / 704.0, 3e-16);
    EXPECT_NEAR(first.yxx, 117.0 / 704.0, 3e-16);
    EXPECT_NEAR(first.xyx, 117.0 / 704.0, 3e-16);
    EXPECT_NEAR(first.xyz, 27.0 / 352.0, 2e-16);
    for (double t12 : {0.0, 0.4}) {
        const Five base = tripleProbQuietly(Params{0.0, t12, 0.9, 1.0});
        EXPECT_SAME_BITS(base.xxy, base.yxx);
        EXPECT_SAME_BITS(base.xxy, base.xyx);
        for (double thetaInner : {1e-9, 0.01, 3.0, 1e6}) {
            const Five r = tripleProbQuietly(Params{0.0, t12, 0.9, thetaInner});
            SCOPED_TRACE(::testing::Message() << "thetaInner " << thetaInner << ", t12 " << t12);
            EXPECT_SAME_BITS(r.xxx, base.xxx);
            EXPECT_SAME_BITS(r.xxy, base.xxy);
            EXPECT_SAME_BITS(r.yxx, base.yxx);
            EXPECT_SAME_BITS(r.xyz, base.xyz);
        }
    }
}

// q = exp(-40) < 2^-54: 1 - q rounds to 1 and case II contributes exactly 0.
TEST(SitePatterns, AFarInnerBranchLeavesCaseIAlone) {
    const auto &m = patterns();
    for (double t12 : {0.0, 0.5}) {
        for (double thetaRoot : {0.1, 2.0}) {
            const Params p{20.0, t12, thetaRoot, 1.0};
            SCOPED_TRACE(::testing::Message() << p);
            double p1I = 0.0;
            // p1 prints and so needs the capture; p2 below doesn't.
            captureStdout([&] { p1I = m.p1(p.tau, p.t12, p.thetaRoot, p.thetaInner, 0); });
            const double p2I = m.p2(p.tau, p.t12, p.thetaRoot, p.thetaInner, 0);
            const Five r = tripleProbQuietly(p);
            EXPECT_SAME_BITS(r.xxx, m.p0(p.tau, p.t12, p.thetaRoot, p.thetaInner, 0));
            EXPECT_SAME_BITS(r.xxy, p1I);
            EXPECT_SAME_BITS(r.yxx, p2I);
            EXPECT_SAME_BITS(r.xyx, p2I);
            EXPECT_SAME_BITS(r.xyz, m.p4(p.tau, p.t12, p.thetaRoot, p.thetaInner, 0));
        }
    }
}

// ----------------------------------------------------------------------------
// tripleProb and the trace lines

TEST(TripleProb, StoresTheBitsOfTheSinglePatternFunctions) {
    for (const Params &p : kOrdinary) {
        SCOPED_TRACE(::testing::Message() << p);
        const Five single = singles(p);
        const Five batch = tripleProbQuietly(p);
        EXPECT_SAME_BITS(batch.xxx, single.xxx);
        EXPECT_SAME_BITS(batch.xxy, single.xxy);
        EXPECT_SAME_BITS(batch.yxx, single.yxx);
        // tripleProb evaluates pyxx once and stores the value in both outputs, so xyx is held
        // against the single yxx. The last check below ties the separate function pxyx to the same
        // bits.
        EXPECT_SAME_BITS(batch.xyx, single.yxx);
        EXPECT_SAME_BITS(batch.xyz, single.xyz);
        EXPECT_SAME_BITS(single.xyx, single.yxx);
    }
}

// The first two lines come from pxxy and the third from pyxx; pxxx and pxyz print nothing. The
// order of the lines is part of what is tested, and it can't be read off the reference, where pxxy
// names case II first.
TEST(TripleProb, WritesThreeTraceLinesCaseIThenTwiceCaseII) {
    const auto &m = patterns();
    for (const Params &p : kOrdinary) {
        SCOPED_TRACE(::testing::Message() << p);
        const std::string trace = captureStdout([&] { tarnwick_test::tripleProbOf(p); });
        double p1I = 0.0;
        double p1II = 0.0;
        // The last field of a trace line is p1's own result, so both cases are evaluated
        // separately to build the expected text.
        captureStdout([&] {
            p1I = m.p1(p.tau, p.t12, p.thetaRoot, p.thetaInner, 0);
            p1II = m.p1(p.tau, p.t12, p.thetaRoot, p.thetaInner, 1);
        });
        EXPECT_EQ(trace, traceLine(p, 0, p1I) + traceLine(p, 1, p1II) + traceLine(p, 1, p1II));
    }
    EXPECT_EQ(captureStdout([&] {
                  tarnwick_test::tripleProbOf(Params{0.0, 0.0, 0.9, 1.0});
              }),
              "P 0.000000 0.000000 0.900000 1.000000 0 -2.666667 -2.666667 0.000000\n"
              "P 0.000000 0.000000 0.900000 1.000000 1 -2.666667 -2.666667 0.120333\n"
              "P 0.000000 0.000000 0.900000 1.000000 1 -2.666667 -2.666667 0.120333\n");
}

// Which calls print, and the fifth field of each line: only p1 prints.
TEST(TraceLines, OnlyP1PrintsOneLinePerCall) {
    const Params p{0.3, 0.1, 0.5, 0.2};
    const auto &m = patterns();
    // The size of flags is also the expected number of lines, so an empty list means the call must
    // print nothing.
    struct Call {
        const char *name;
        std::function<void()> run;
        std::vector<std::string> flags;  // the fifth field of each line
    };
    const double a = tarnwick_test::kMinusEightThirds;
    // The entry with flag 5 shows that the trace repeats the argument as passed instead of
    // reducing it to 0 or 1.
    const Call calls[] = {
        {"p1 case I", [&] { m.p1(p.tau, p.t12, p.thetaRoot, p.thetaInner, 0); }, {"0"}},
        {"p1 case II", [&] { m.p1(p.tau, p.t12, p.thetaRoot, p.thetaInner, 1); }, {"1"}},
        {"p1 flag 5", [&] { m.p1(p.tau, p.t12, p.thetaRoot, p.thetaInner, 5); }, {"5"}},
        {"pxxy", [&] { m.pxxy(p.tau, p.t12, p.thetaRoot, p.thetaInner); }, {"0", "1"}},
        {"pyxx", [&] { m.pyxx(p.tau, p.t12, p.thetaRoot, p.thetaInner); }, {"1"}},
        {"pxyx", [&] { m.pxyx(p.tau, p.t12, p.thetaRoot, p.thetaInner); }, {"1"}},
        {"pxxx", [&] { m.pxxx(p.tau, p.t12, p.thetaRoot, p.thetaInner); }, {}},
        {"pxyz", [&] { m.pxyz(p.tau, p.t12, p.thetaRoot, p.thetaInner); }, {}},
        {"p0", [&] { m.p0(p.tau, p.t12, p.thetaRoot, p.thetaInner, 0); }, {}},
        {"p2", [&] { m.p2(p.tau, p.t12, p.thetaRoot, p.thetaInner, 1); }, {}},
        {"p4", [&] { m.p4(p.tau, p.t12, p.thetaRoot, p.thetaInner, 1); }, {}},
        {"caseIprob", [&] { m.caseIprob(p.tau, p.t12, p.thetaRoot, p.thetaInner, a, 0.0); }, {}},
        {"caseIIprob", [&] { m.caseIIprob(p.tau, p.t12, p.thetaRoot, p.thetaInner, a, a); }, {}},
        {"tripleProb", [&] { tarnwick_test::tripleProbOf(p); }, {"0", "1", "1"}},
    };
    for (const Call &call : calls) {
        const std::vector<std::string> printed = lines(captureStdout(call.run));
        // Must stop here on a mismatch, because the loop below indexes flags by the printed line.
        ASSERT_EQ(printed.size(), call.flags.size()) << call.name;
        for (std::size_t i = 0; i < printed.size(); ++i) {
            // Ends before the result field, so the check covers the parameters, the flag and the
            // two coefficients without needing the value.
            const std::string prefix =
                "P 0.300000 0.100000 0.500000 0.200000 " + call.flags[i] + " -2.666667 -2.666667 ";
            EXPECT_EQ(printed[i].substr(0, prefix.size()), prefix) << call.name;
        }
    }
}

// ----------------------------------------------------------------------------
// Outputs that share storage with a parameter

enum Slot { kTau, kT12, kThetaRoot, kThetaInner, kSeparate };

// The first four slots double as indexes into the parameter cells, so their order must stay tau,
// t12, thetaRoot, thetaInner; kSeparate gives the output a cell of its own.
struct AliasCase {
    const char *what;
    Slot aliased[5];  // per output XXX, XXY, YXX, XYX, XYZ: the parameter it shares, if any
};

// What tripleProb must do: four steps, each reading the parameters afresh and
// storing before the next. Returns the parameter cells and the outputs after
// the call, and the trace lines printed on the way.
struct AliasOutcome {
    double params[4];
    double outputs[5];
    std::string trace;
};

// Runs the same aliasing layout either through the module's tripleProb or through the four steps
// written out with the single functions. The second way serves as the expected behaviour for the
// first.
AliasOutcome runSteps(const Params &start, const AliasCase &c, bool byModule) {
    AliasOutcome o{{start.tau, start.t12, start.thetaRoot, start.thetaInner}, {}, ""};
    double *out[5];
    for (int i = 0; i < 5; ++i) {
        // The pointers lead into o itself, so o must stay in place until the last use of out.
        out[i] = c.aliased[i] == kSeparate ? &o.outputs[i] : &o.params[c.aliased[i]];
    }
    double *q = o.params;
    const auto &m = patterns();
    o.trace = captureStdout([&] {
        if (byModule) {
            m.tripleProb(&q[0], &q[1], &q[2], &q[3], out[0], out[1], out[2], out[3], out[4]);
            return;
        }
        *out[0] = m.pxxx(q[0], q[1], q[2], q[3]);
        *out[1] = m.pxxy(q[0], q[1], q[2], q[3]);
        // Evaluated once and held in a local, so storing it through out[2] can't affect what
        // out[3] receives even if out[2] is a parameter cell. A second evaluation would also print
        // a fourth trace line.
        const double yxx = m.pyxx(q[0], q[1], q[2], q[3]);
        *out[2] = yxx;
        *out[3] = yxx;
        *out[4] = m.pxyz(q[0], q[1], q[2], q[3]);
    });
    // Gathers the final value of each output wherever it was stored, so callers can compare all
    // five without knowing the layout; for a separate output this copies the cell onto itself.
    for (int i = 0; i < 5; ++i) {
        o.outputs[i] = *out[i];
    }
    return o;
}

// Entries 1 and 4 are picked by index in a later test, so add new cases at the end. In the entry
// with outXYZ at tau no step follows the store, so only the tau cell changes.
const AliasCase kAliasCases[] = {
    {"no sharing", {kSeparate, kSeparate, kSeparate, kSeparate, kSeparate}},
    {"outXXX at tau", {kTau, kSeparate, kSeparate, kSeparate, kSeparate}},
    {"outXXY at t12", {kSeparate, kT12, kSeparate, kSeparate, kSeparate}},
    {"outYXX at thetaInner", {kSeparate, kSeparate, kThetaInner, kSeparate, kSeparate}},
    {"outXYX at thetaRoot", {kSeparate, kSeparate, kSeparate, kThetaRoot, kSeparate}},
    {"outXYZ at tau", {kSeparate, kSeparate, kSeparate, kSeparate, kTau}},
    {"outXXX at thetaRoot, outXXY at tau", {kThetaRoot, kTau, kSeparate, kSeparate, kSeparate}},
};

TEST(TripleProbAliasing, EachStepReadsTheValuesJustStored) {
    const Params start{0.3, 0.1, 0.5, 0.2};
    for (const AliasCase &c : kAliasCases) {
        SCOPED_TRACE(c.what);
        const AliasOutcome expected = runSteps(start, c, false);
        const AliasOutcome actual = runSteps(start, c, true);
        // All four cells are compared, so a store into a parameter that no output shares is caught
        // too.
        for (int i = 0; i < 4; ++i) {
            EXPECT_SAME_BITS(actual.params[i], expected.params[i]) << "parameter " << i;
        }
        for (int i = 0; i < 5; ++i) {
            EXPECT_SAME_BITS(actual.outputs[i], expected.outputs[i]) << "output " << i;
        }
        EXPECT_EQ(actual.trace, expected.trace);
        // Sharing changes the numbers in the trace but never the number of p1 calls.
        EXPECT_EQ(lines(actual.trace).size(), 3u);
    }
}

// With outXXX at tau, pxxy, pyxx and pxyz see tau = pxxx; with outXYX at
// thetaRoot only the last step sees the stored value.
TEST(TripleProbAliasing, StoredValuesReachTheLaterStepsOnly) {
    const Params start{0.3, 0.1, 0.5, 0.2};
    const Five plain = tripleProbQuietly(start);
    {
        const AliasOutcome o = runSteps(start, kAliasCases[1], true);
        // The parameters as the steps after pxxx see them: tau replaced by the value just stored,
        // the rest untouched.
        const Params later{plain.xxx, start.t12, start.thetaRoot, start.thetaInner};
        const Five atLater = singles(later);
        EXPECT_SAME_BITS(o.params[kTau], plain.xxx);
        EXPECT_SAME_BITS(o.outputs[1], atLater.xxy);
        EXPECT_SAME_BITS(o.outputs[2], atLater.yxx);
        EXPECT_SAME_BITS(o.outputs[3], atLater.yxx);
        EXPECT_SAME_BITS(o.outputs[4], atLater.xyz);
        const std::vector<std::string> trace = lines(o.trace);
        ASSERT_EQ(trace.size(), 3u);
        char tauField[64];
        // Each p1 call follows the store into tau, so all three lines must open with pxxx in place
        // of the original 0.3.
        std::snprintf(tauField, sizeof tauField, "P %f ", plain.xxx);
        for (const std::string &line : trace) {
            EXPECT_EQ(line.rfind(tauField, 0), 0u) << line;
        }
    }
    {
        const AliasOutcome o = runSteps(start, kAliasCases[4], true);
        // The first three outputs are computed before thetaRoot is overwritten, so they match the
        // run without sharing.
        EXPECT_SAME_BITS(o.outputs[0], plain.xxx);
        EXPECT_SAME_BITS(o.outputs[1], plain.xxy);
        EXPECT_SAME_BITS(o.outputs[2], plain.yxx);
        EXPECT_SAME_BITS(o.params[kThetaRoot], plain.xyx);
        // yxx and xyx hold the same bits, so either one is the value now found at thetaRoot.
        const Params later{start.tau, start.t12, plain.yxx, start.thetaInner};
        EXPECT_SAME_BITS(o.outputs[4], singles(later).xyz);
        // Shows that the stored value really matters: were the two results equal, the check above
        // couldn't tell a fresh read from a stale one.
        EXPECT_NE(o.outputs[4], plain.xyz);
    }
}

TEST(TripleProb, AZeroThetaMakesEveryResultNaNAndStillTraces) {
    for (const Params &p :
         {Params{0.3, 0.1, 0.0, 0.2}, Params{0.3, 0.1, 0.5, 0.0}, Params{0.0, 0.0, 0.0, 0.0}}) {
        SCOPED_TRACE(::testing::Message() << p);
        // Starts at zero, so an output left unwritten would fail the NaN check.
        Five r{};
        const std::string trace = captureStdout([&] { r = tarnwick_test::tripleProbOf(p); });
        for (double v : {r.xxx, r.xxy, r.yxx, r.xyx, r.xyz}) {
            EXPECT_TRUE(std::isnan(v)) << v;
        }
        const std::vector<std::string> printed = lines(trace);
        ASSERT_EQ(printed.size(), 3u) << trace;
        char prefix[3][128];
        for (int i = 0; i < 3; ++i) {
            std::snprintf(prefix[i], sizeof prefix[i], "P %f %f %f %f %d -2.666667 -2.666667 ",
                          p.tau, p.t12, p.thetaRoot, p.thetaInner, i == 0 ? 0 : 1);
            EXPECT_EQ(printed[i].rfind(prefix[i], 0), 0u) << printed[i];
        }
    }
}

}  // namespace
