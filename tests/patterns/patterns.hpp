// What the site-pattern tests share: the signatures of the probability
// exports, the model parameters, comparisons by bits and in units in the last
// place, and a reference evaluation of every probability in the documented
// order of operations, so that the module's bits can be checked against it.
#ifndef TARNWICK_TESTS_PATTERNS_PATTERNS_HPP
#define TARNWICK_TESTS_PATTERNS_PATTERNS_HPP

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

#include "bits.hpp"
#include "module.hpp"

namespace tarnwick_test {

using KernelFn = double(double, double, double, double, double, double);
using CaseFn = double(double, double, double, double, int);
using PatternFn = double(double, double, double, double);
using TripleProbFn = void(const double *, const double *, const double *, const double *, double *,
                          double *, double *, double *, double *);
using MatrixFn = double(int, int, int, const double *);

// The doubles nearest -8/3 and -4/3, as the kernel coefficients and the factor
// of t12 are stored.
inline constexpr double kMinusEightThirds = -2.6666666666666665;
inline constexpr double kMinusFourThirds = -1.3333333333333333;

struct Params {
    double tau;
    double t12;
    double thetaRoot;
    double thetaInner;
};

inline std::ostream &operator<<(std::ostream &os, const Params &p) {
    char text[160];
    std::snprintf(text, sizeof text, "(tau %.17g, t12 %.17g, thetaRoot %.17g, thetaInner %.17g)",
                  p.tau, p.t12, p.thetaRoot, p.thetaInner);
    return os << text;
}

// Hex of the bits, for messages that must show the last bit.
inline std::string hexBits(double x) {
    char text[40];
    std::snprintf(text, sizeof text, "%a", x);
    return text;
}

// Expects the same binary64 datum, bit for bit (a NaN equals itself, -0 is not 0).
#define EXPECT_SAME_BITS(actual, expected)                                           \
    EXPECT_EQ(::tarnwick_test::bitsOf(actual), ::tarnwick_test::bitsOf(expected))    \
        << #actual " = " << ::tarnwick_test::hexBits(actual) << ", " #expected " = " \
        << ::tarnwick_test::hexBits(expected)

// The probability exports of the module, resolved once per process.
struct PatternExports {
    MatrixFn *findMaxtrixElement = module().get<MatrixFn>("findMaxtrixElement");
    KernelFn *caseIprob = module().get<KernelFn>("caseIprob");
    KernelFn *caseIIprob = module().get<KernelFn>("caseIIprob");
    CaseFn *p0 = module().get<CaseFn>("p0");
    CaseFn *p1 = module().get<CaseFn>("p1");
    CaseFn *p2 = module().get<CaseFn>("p2");
    CaseFn *p4 = module().get<CaseFn>("p4");
    PatternFn *pxxx = module().get<PatternFn>("pxxx");
    PatternFn *pxxy = module().get<PatternFn>("pxxy");
    PatternFn *pyxx = module().get<PatternFn>("pyxx");
    PatternFn *pxyx = module().get<PatternFn>("pxyx");
    PatternFn *pxyz = module().get<PatternFn>("pxyz");
    TripleProbFn *tripleProb = module().get<TripleProbFn>("tripleProb");
};

inline const PatternExports &patterns() {
    static const PatternExports exports;
    return exports;
}

// The five results of one tripleProb call, in the order of its outputs.
struct Five {
    double xxx;
    double xxy;
    double yxx;
    double xyx;
    double xyz;
};

inline Five tripleProbOf(const Params &p) {
    Five r{};
    patterns().tripleProb(&p.tau, &p.t12, &p.thetaRoot, &p.thetaInner, &r.xxx, &r.xxy, &r.yxx,
                          &r.xyx, &r.xyz);
    return r;
}

// The trace line that p1 writes for these arguments and result.
inline std::string traceLine(const Params &p, int caseII, double result) {
    char text[512];
    std::snprintf(text, sizeof text, "P %f %f %f %f %d %f %f %f\n", p.tau, p.t12, p.thetaRoot,
                  p.thetaInner, caseII, kMinusEightThirds, kMinusEightThirds, result);
    return text;
}

// Reference evaluation: each probability as the documented sequence of
// binary64 operations (this file is compiled without contraction into fused
// multiply-adds), with the C runtime's exp. The module must give these bits.
namespace reference {

inline double caseIKernel(const Params &p, double alpha, double beta) {
    const double rI = 2.0 / p.thetaInner;
    const double g = std::exp((beta - rI) * p.tau);
    const double num = (1.0 - g) * 4.0;
    const double rR = 2.0 / p.thetaRoot;
    const double den = ((p.thetaInner * p.thetaRoot) * (rR - alpha)) * (rI - beta);
    return num / den;
}

inline double caseIIKernel(const Params &p, double alpha, double beta) {
    const double rR = 2.0 / p.thetaRoot;
    const double r3 = 6.0 / p.thetaRoot;
    const double den = ((p.thetaRoot * p.thetaRoot) * (rR - alpha)) * (r3 - beta);
    return 12.0 / den;
}

// Rows p0, p1, p2, p4 of the Jukes–Cantor coefficients c0..c3.
enum Member { kP0 = 0, kP1 = 1, kP2 = 2, kP4 = 3 };
inline constexpr double kCoefficients[4][4] = {
    {1.0, 3.0, 6.0, 6.0},
    {3.0, 9.0, -6.0, -6.0},
    {3.0, -3.0, 6.0, -6.0},
    {6.0, -6.0, -12.0, 12.0},
};

// Case I: factors f1, f2, f3 with kernel pairs (0, -8/3), (-8/3, 0),
// (-8/3, -4/3). Case II: factors f2, f2, f4 with (0, -8/3), (-8/3, -8/3),
// (-8/3, -4); the sum scaled by wII = (1 - wI) / 3.
inline double caseValue(Member m, const Params &p, bool caseII) {
    const double *c = kCoefficients[m];
    const double q = std::exp((-2.0 * p.tau) / p.thetaInner);
    const double wI = 1.0 - q;
    const double f2 = std::exp(((p.tau + p.t12) * -8.0) / 3.0);
    if (!caseII) {
        const double f1 = std::exp(kMinusEightThirds * p.t12);
        const double f3 = std::exp((-((8.0 * p.tau) + (12.0 * p.t12))) / 3.0);
        const double k1 = caseIKernel(p, 0.0, kMinusEightThirds);
        const double k2 = caseIKernel(p, kMinusEightThirds, 0.0);
        const double k3 = caseIKernel(p, kMinusEightThirds, kMinusFourThirds);
        const double s = ((c[0] * wI + (c[1] * f1) * k1) + (c[2] * f2) * k2) + (c[3] * f3) * k3;
        return 0.0625 * s;
    }
    const double f4 = std::exp((p.tau + p.t12) * -4.0);
    const double k1 = caseIIKernel(p, 0.0, kMinusEightThirds);
    const double k2 = caseIIKernel(p, kMinusEightThirds, kMinusEightThirds);
    const double k3 = caseIIKernel(p, kMinusEightThirds, -4.0);
    const double wII = (1.0 - wI) / 3.0;
    const double s = ((c[0] + (c[1] * f2) * k1) + (c[2] * f2) * k2) + (c[3] * f4) * k3;
    return 0.0625 * (wII * s);
}

inline double pxxx(const Params &p) {
    return (3.0 * caseValue(kP0, p, true)) + caseValue(kP0, p, false);
}
inline double pxxy(const Params &p) {
    const double p2II = caseValue(kP2, p, true);
    return (caseValue(kP1, p, true) + caseValue(kP1, p, false)) + (p2II + p2II);
}
inline double pyxx(const Params &p) {
    const double p2II = caseValue(kP2, p, true);
    return (caseValue(kP1, p, true) + caseValue(kP2, p, false)) + (p2II + p2II);
}
inline double pxyz(const Params &p) {
    return (3.0 * caseValue(kP4, p, true)) + caseValue(kP4, p, false);
}

}  // namespace reference

}  // namespace tarnwick_test

#endif
