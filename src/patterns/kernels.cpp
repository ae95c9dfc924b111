/*
 * Gives both inline kernels C linkage under one six-argument shape, ignoring what a case does not
 * use: t12 in both, tau and thetaInner in case II.
 */
#include "../module/arithmetic.hpp"

#include "kernels.hpp"

#include "tarnwick.h"

extern "C" double caseIprob(double tau, double /*t12*/, double thetaRoot, double thetaInner,
                            double alpha, double beta) {
    return tarnwick::caseIKernel(tau, thetaRoot, thetaInner, alpha, beta);
}

extern "C" double caseIIprob(double /*tau*/, double /*t12*/, double thetaRoot,
                             double /*thetaInner*/, double alpha, double beta) {
    return tarnwick::caseIIKernel(thetaRoot, alpha, beta);
}
