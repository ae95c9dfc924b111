// What "accurate" means for one parameter set, shared by the measurement of
// the region and its tests: the module's five probabilities are finite, each
// lies in [0, 1], they add up to 1 within kSumTolerance, and each lies within
// kReferenceTolerance of the exact closed form.
//
// The last condition is needed because the other three cannot see an error
// in a coalescent kernel: the Jukes–Cantor coefficients of every column but
// the first add up to 0 over the classes, so the five add up to 1 whatever
// values the kernels take. (An overflowing thetaInner * thetaRoot turns a
// kernel into 0: the sum stays 1, every probability stays in [0, 1], and
// pxxy is off by 1e-9.)
#ifndef TARNWICK_TESTS_REGION_ACCURACY_HPP
#define TARNWICK_TESTS_REGION_ACCURACY_HPP

#include <cmath>
#include <cstdio>
#include <string>

#include "tarnwick.h"

namespace tarnwick_region {

// The sum of the five within 4 units in the last place of 1, each
// probability within 8 of them of the exact value: each probability is a sum
// of terms up to 12/16 that cancel, so its absolute rounding error is a few
// units of 2^-53 whatever its size.
inline constexpr double kUnitOfOne = 0x1p-52;
inline constexpr double kSumTolerance = 4 * kUnitOfOne;
inline constexpr double kReferenceTolerance = 8 * kUnitOfOne;

struct Parameters {
    double tau;
    double t12;
    double thetaRoot;
    double thetaInner;
};

// Parameter i of p (0 tau, 1 t12, 2 thetaRoot, 3 thetaInner), and p with it set to v.
inline double component(const Parameters &p, int i) {
    const double c[4] = {p.tau, p.t12, p.thetaRoot, p.thetaInner};
    return c[i];
}

inline Parameters withComponent(Parameters p, int i, double v) {
    double *c[4] = {&p.tau, &p.t12, &p.thetaRoot, &p.thetaInner};
    *c[i] = v;
    return p;
}

inline std::string describe(const Parameters &p) {
    char text[160];
    std::snprintf(text, sizeof text, "tau %.17g, t12 %.17g, thetaRoot %.17g, thetaInner %.17g",
                  p.tau, p.t12, p.thetaRoot, p.thetaInner);
    return text;
}

// Classes in the order of tripleProb's outputs: xxx, xxy, yxx, xyx, xyz.
struct Five {
    double p[5];
};

struct ExactFive {
    long double p[5];
};

// The module's probabilities (its trace lines go to standard output).
inline Five moduleProbabilities(const Parameters &p) {
    Five r{};
    tripleProb(&p.tau, &p.t12, &p.thetaRoot, &p.thetaInner, &r.p[0], &r.p[1], &r.p[2], &r.p[3],
               &r.p[4]);
    return r;
}

// The same closed form in extended precision (64-bit significand, exponent
// range to 1e4932, so no product of parameters over- or underflows), in
// forms without cancellation or overflow: with rI = 2/thetaInner and
// rR = 2/thetaRoot,
//   case I kernel  = -expm1((beta - rI) tau) / ((1 - alpha thetaRoot/2) (1 - beta thetaInner/2))
//   case II kernel = 1 / ((1 - alpha thetaRoot/2) (1 - beta thetaRoot/6))
// (the module's 4 (1 - g) / (thetaInner thetaRoot (rR - alpha) (rI - beta)) and
// 12 / (thetaRoot^2 (rR - alpha) (6/thetaRoot - beta)) with the thetas moved
// into the brackets), the case weights -expm1(-2 tau/thetaInner) and q/3, the
// exponents -8/3 and -4/3 exact. What is left cancels only between terms of
// order 1, 11 bits more precisely than in double.
inline ExactFive referenceProbabilities(const Parameters &p) {
    using L = long double;
    const L tau = p.tau;
    const L t12 = p.t12;
    const L thetaRoot = p.thetaRoot;
    const L thetaInner = p.thetaInner;
    const L eightThirds = 8.0L / 3.0L;
    const L fourThirds = 4.0L / 3.0L;
    auto caseI = [&](L alpha, L beta) {
        return -std::expm1((beta - 2.0L / thetaInner) * tau) /
               ((1.0L - alpha * thetaRoot / 2.0L) * (1.0L - beta * thetaInner / 2.0L));
    };
    auto caseII = [&](L alpha, L beta) {
        return 1.0L / ((1.0L - alpha * thetaRoot / 2.0L) * (1.0L - beta * thetaRoot / 6.0L));
    };
    const L ratio = -2.0L * tau / thetaInner;
    const L weightI = -std::expm1(ratio);
    const L weightII = std::exp(ratio) / 3.0L;
    // Case I: d12 = 2 (t12 + T1), d3 = 2 (t12 + tau + T2), L = 3 t12 + 2 tau + T1 + 2 T2.
    const L factorI[3] = {std::exp(-eightThirds * t12), std::exp(-eightThirds * (tau + t12)),
                          std::exp(-(8.0L * tau + 12.0L * t12) / 3.0L)};
    const L kernelI[3] = {caseI(0.0L, -eightThirds), caseI(-eightThirds, 0.0L),
                          caseI(-eightThirds, -fourThirds)};
    // Case II, one topology: all three lineages enter the root at t12 + tau.
    const L factorII[3] = {std::exp(-eightThirds * (tau + t12)),
                           std::exp(-eightThirds * (tau + t12)), std::exp(-4.0L * (tau + t12))};
    const L kernelII[3] = {caseII(0.0L, -eightThirds), caseII(-eightThirds, -eightThirds),
                           caseII(-eightThirds, -4.0L)};
    // Jukes–Cantor coefficients of p0 (xxx), p1 (xxy), p2 (xyx or yxx), p4 (xyz).
    const L c[4][4] = {{1, 3, 6, 6}, {3, 9, -6, -6}, {3, -3, 6, -6}, {6, -6, -12, 12}};
    L valueI[4];
    L valueII[4];
    for (int m = 0; m < 4; ++m) {
        L sI = c[m][0] * weightI;
        L sII = c[m][0];
        for (int j = 0; j < 3; ++j) {
            sI += c[m][j + 1] * factorI[j] * kernelI[j];
            sII += c[m][j + 1] * factorII[j] * kernelII[j];
        }
        valueI[m] = sI / 16.0L;
        valueII[m] = weightII * sII / 16.0L;
    }
    ExactFive r{};
    r.p[0] = valueI[0] + 3.0L * valueII[0];
    r.p[1] = valueI[1] + valueII[1] + 2.0L * valueII[2];
    r.p[2] = valueI[2] + valueII[1] + 2.0L * valueII[2];
    r.p[3] = r.p[2];
    r.p[4] = valueI[3] + 3.0L * valueII[3];
    return r;
}

// Ways a result can fail, as bits.
enum Failure : unsigned {
    kNotFinite = 1u,     // an infinity or a NaN
    kOutsideUnit = 2u,   // finite, below 0 or above 1
    kSumOff = 4u,        // |sum - 1| > kSumTolerance
    kReferenceOff = 8u,  // some |p - exact| > kReferenceTolerance
};
inline constexpr int kFailureKinds = 4;
inline constexpr const char *kFailureNames[kFailureKinds] = {
    "not finite", "outside [0, 1]", "sum off by more than 4 * 2^-52",
    "off the exact value by more than 8 * 2^-52"};

struct Assessment {
    unsigned failures = 0;      // Failure bits
    double sumError = 0;        // |sum - 1|, the sum formed exactly enough
    double referenceError = 0;  // largest |p - exact|
    bool accurate() const { return failures == 0; }
};

inline Assessment assess(const Five &r, const ExactFive &exact) {
    Assessment a;
    long double sum = 0;
    long double worst = 0;
    for (int k = 0; k < 5; ++k) {
        const double v = r.p[k];
        if (!std::isfinite(v)) {
            a.failures |= kNotFinite;
        } else if (!(v >= 0.0 && v <= 1.0)) {
            a.failures |= kOutsideUnit;
        }
        sum += v;
        const long double off = std::fabs(static_cast<long double>(v) - exact.p[k]);
        // A NaN on either side counts as the largest error.
        worst = off <= worst ? worst : (std::isnan(off) ? INFINITY : off);
    }
    a.sumError = static_cast<double>(std::fabs(sum - 1.0L));
    a.referenceError = static_cast<double>(worst);
    if (!(a.sumError <= kSumTolerance)) {
        a.failures |= kSumOff;
    }
    if (!(a.referenceError <= kReferenceTolerance)) {
        a.failures |= kReferenceOff;
    }
    return a;
}

inline Assessment assess(const Parameters &p) {
    return assess(moduleProbabilities(p), referenceProbabilities(p));
}

}  // namespace tarnwick_region

#endif
