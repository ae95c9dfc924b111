// Coalescent kernels: products of moment-generating-function values of the
// exponential coalescence waiting times of three lineages in ((1,2),3).
#ifndef TARNWICK_PATTERNS_KERNELS_HPP
#define TARNWICK_PATTERNS_KERNELS_HPP

#include "../module/arithmetic.hpp"

#include "../module/runtime.hpp"

namespace tarnwick {

// Case I kernel, with rI = 2/thetaInner and rR = 2/thetaRoot:
//   E[exp(beta T1); T1 < tau] * E[exp(alpha T2)]
//     = 4 (1 - exp((beta - rI) tau)) / (thetaInner thetaRoot (rR - alpha) (rI - beta)).
// The thetas stand in the denominator and the two rate numerators make the 4;
// the order below (difference before product in the exponent, denominator
// multiplied left to right) fixes the last bits.
inline double caseIKernel(double tau, double thetaRoot, double thetaInner, double alpha,
                          double beta) {
    const double rI = 2.0 / thetaInner;
    const double g = runtimeExp((beta - rI) * tau);
    const double num = (1.0 - g) * 4.0;
    const double rR = 2.0 / thetaRoot;
    const double den = ((thetaInner * thetaRoot) * (rR - alpha)) * (rI - beta);
    return num / den;
}

// Case II kernel, with rR = 2/thetaRoot and r3 = 6/thetaRoot:
//   E[exp(beta T3)] * E[exp(alpha T2)] = 12 / (thetaRoot^2 (rR - alpha) (r3 - beta)),
// the denominator multiplied left to right.
inline double caseIIKernel(double thetaRoot, double alpha, double beta) {
    const double rR = 2.0 / thetaRoot;
    const double r3 = 6.0 / thetaRoot;
    const double den = ((thetaRoot * thetaRoot) * (rR - alpha)) * (r3 - beta);
    return 12.0 / den;
}

// caseIKernel and caseIIKernel compiled once, for the module's entries.
double caseIKernelValue(double tau, double thetaRoot, double thetaInner, double alpha, double beta);
double caseIIKernelValue(double thetaRoot, double alpha, double beta);

}  // namespace tarnwick

#endif
