// The module's seventeen C entries, and nothing else: each hands its
// arguments to the kernel that computes it (compiled once into the kernel
// objects, which the inference library links as well). p1 and the
// site-pattern entries ask for their trace lines.
#include "arithmetic.hpp"

#include "../patterns/kernels.hpp"
#include "../patterns/site_patterns.hpp"
#include "../simulate/demonstration.hpp"
#include "../simulate/sequence.hpp"
#include "../simulate/substitution.hpp"
#include "matrix.hpp"
#include "tarnwick.h"

#define TARNWICK_STRINGIFY_(x) #x
#define TARNWICK_STRINGIFY(x) TARNWICK_STRINGIFY_(x)

// The demonstration entry is exported under the symbol "main" but compiled
// under another name, so the compiler gives it none of a program entry
// point's special treatment and no host's own main is disturbed.
extern "C" TARNWICK_API int tarnwickDemonstration(void) __asm__(
    TARNWICK_STRINGIFY(__USER_LABEL_PREFIX__) "main");

extern "C" double findMaxtrixElement(int row, int col, int nrow, const double *values) {
    return tarnwick::matrixElement(row, col, nrow, values);
}

extern "C" double caseIprob(double tau, double /*t12*/, double thetaRoot, double thetaInner,
                            double alpha, double beta) {
    return tarnwick::caseIKernelValue(tau, thetaRoot, thetaInner, alpha, beta);
}

extern "C" double caseIIprob(double /*tau*/, double /*t12*/, double thetaRoot,
                             double /*thetaInner*/, double alpha, double beta) {
    return tarnwick::caseIIKernelValue(thetaRoot, alpha, beta);
}

extern "C" double p0(double tau, double t12, double thetaRoot, double thetaInner, int caseII) {
    return tarnwick::caseProbability(tarnwick::kClassXXX, {tau, t12, thetaRoot, thetaInner},
                                     caseII);
}

extern "C" double p1(double tau, double t12, double thetaRoot, double thetaInner, int caseII) {
    const tarnwick::ModelParameters p{tau, t12, thetaRoot, thetaInner};
    return tarnwick::traceP1(p, caseII, tarnwick::caseProbability(tarnwick::kClassXXY, p, caseII));
}

extern "C" double p2(double tau, double t12, double thetaRoot, double thetaInner, int caseII) {
    return tarnwick::caseProbability(tarnwick::kClassXYX, {tau, t12, thetaRoot, thetaInner},
                                     caseII);
}

extern "C" double p4(double tau, double t12, double thetaRoot, double thetaInner, int caseII) {
    return tarnwick::caseProbability(tarnwick::kClassXYZ, {tau, t12, thetaRoot, thetaInner},
                                     caseII);
}

extern "C" double pxxx(double tau, double t12, double thetaRoot, double thetaInner) {
    return tarnwick::patternXXX({tau, t12, thetaRoot, thetaInner});
}

extern "C" double pxxy(double tau, double t12, double thetaRoot, double thetaInner) {
    return tarnwick::patternXXY({tau, t12, thetaRoot, thetaInner}, true);
}

extern "C" double pyxx(double tau, double t12, double thetaRoot, double thetaInner) {
    return tarnwick::patternYXX({tau, t12, thetaRoot, thetaInner}, true);
}

extern "C" double pxyx(double tau, double t12, double thetaRoot, double thetaInner) {
    return tarnwick::patternYXX({tau, t12, thetaRoot, thetaInner}, true);
}

extern "C" double pxyz(double tau, double t12, double thetaRoot, double thetaInner) {
    return tarnwick::patternXYZ({tau, t12, thetaRoot, thetaInner});
}

extern "C" void tripleProb(const double *tau, const double *t12, const double *thetaRoot,
                           const double *thetaInner, double *outXXX, double *outXXY, double *outYXX,
                           double *outXYX, double *outXYZ) {
    tarnwick::sitePatterns(tau, t12, thetaRoot, thetaInner, outXXX, outXXY, outYXX, outXYX, outXYZ,
                           true);
}

extern "C" double rndu(void) { return tarnwick::uniformDraw(); }

extern "C" int nextNucleotide(int current, double branchLength) {
    return tarnwick::substitutedCode(current, branchLength);
}

extern "C" void simnucleotides(const int *seq, const int *siteCount, const double *branchLength,
                               int *out) {
    tarnwick::simulateSequence(seq, siteCount, branchLength, out);
}

extern "C" int tarnwickDemonstration(void) { return tarnwick::demonstration(); }
