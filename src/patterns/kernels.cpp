/*
 * Wraps the two inline kernels as ordinary linkable functions, passing arguments through
 * unchecked.
 */
#include "../module/arithmetic.hpp"

#include "kernels.hpp"

namespace tarnwick {

double caseIKernelValue(double tau, double thetaRoot, double thetaInner, double alpha,
                        double beta) {
    return caseIKernel(tau, thetaRoot, thetaInner, alpha, beta);
}

double caseIIKernelValue(double thetaRoot, double alpha, double beta) {
    // With thetaRoot 2 and both rates 0, this gives 12 / (4 * 1 * 3) = 1.
    return caseIIKernel(thetaRoot, alpha, beta);
}

}  // namespace tarnwick
