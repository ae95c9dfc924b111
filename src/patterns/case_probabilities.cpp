#include "../module/arithmetic.hpp"

#include "../module/runtime.hpp"
#include "case_terms.hpp"
#include "constants.hpp"
#include "kernels.hpp"

namespace tarnwick {
namespace {

// Jukes–Cantor coefficients c0..c3 of X, Y and W for each class. Weighted
// 1, 1, 2, 1 (p2 stands for two classes) the columns c1..c3 add up to 0 and
// c0 to 16, so p0 + p1 + 2 p2 + p4 is the weight of the case.
constexpr double kCoefficients[4][4] = {
    {1.0, 3.0, 6.0, 6.0},      // p0, xxx
    {3.0, 9.0, -6.0, -6.0},    // p1, xxy
    {3.0, -3.0, 6.0, -6.0},    // p2, xyx or yxx
    {6.0, -6.0, -12.0, 12.0},  // p4, xyz
};

struct KernelPair {
    double alpha;  // coefficient of the last coalescence time T2
    double beta;   // coefficient of the first coalescence time (T1 or T3)
};

// Case I: T1 adds to both lineages of d12 and to one lineage net of L; T2 adds
// to two lineages of d3 and of L.
constexpr KernelPair kCaseIPairs[3] = {
    {0.0, kMinusEightThirds},
    {kMinusEightThirds, 0.0},
    {kMinusEightThirds, kMinusFourThirds},
};

// Case II (all three lineages reach the root population): T3 adds to both
// lineages of d12 and d3 and to three lineages of L; T2 as in case I.
constexpr KernelPair kCaseIIPairs[3] = {
    {0.0, kMinusEightThirds},
    {kMinusEightThirds, kMinusEightThirds},
    {kMinusEightThirds, kMinusFour},
};

// q = exp((-2 tau) / thetaInner): lineages 1 and 2 do not coalesce in the
// inner branch, the probability of case II.
double caseIIProbability(const ModelParameters &p) {
    return runtimeExp((-2.0 * p.tau) / p.thetaInner);
}

// exp(((tau + t12) * -8) / 3): the part of E[Y] fixed by the species tree in
// case I and of E[X] and E[Y] in case II.
double rootAgeFactor(const ModelParameters &p) {
    return runtimeExp(((p.tau + p.t12) * -8.0) / 3.0);
}

// Case I: d12 = 2 (t12 + T1), d3 = 2 (t12 + tau + T2), L = 3 t12 + 2 tau + T1 + 2 T2.
CaseTerms caseITerms(const ModelParameters &p, double q, double f2) {
    CaseTerms t{};
    t.leadWeight = 1.0 - q;
    t.outerWeight = 1.0;
    t.factor[0] = runtimeExp(kMinusEightThirds * p.t12);
    t.factor[1] = f2;
    t.factor[2] = runtimeExp((-((8.0 * p.tau) + (12.0 * p.t12))) / 3.0);
    for (int i = 0; i < 3; ++i) {
        t.kernel[i] = caseIKernel(p.tau, p.thetaRoot, p.thetaInner, kCaseIPairs[i].alpha,
                                  kCaseIPairs[i].beta);
    }
    return t;
}

// Case II, topology joining 1 and 2 first, with all three lineages entering
// the root population at age t12 + tau: d12 = 2 (t12 + tau + T3),
// d3 = 2 (t12 + tau + T3 + T2), L = 3 (t12 + tau) + 3 T3 + 2 T2.
// wII = (1 - wI) / 3 as written, not q / 3: once q is at or below 2^-54,
// 1 - q rounds to 1 and every case II value is exactly 0.
CaseTerms caseIITerms(const ModelParameters &p, double q, double f2) {
    CaseTerms t{};
    const double wI = 1.0 - q;
    t.leadWeight = 1.0;
    t.outerWeight = (1.0 - wI) / 3.0;
    t.factor[0] = f2;
    t.factor[1] = f2;
    t.factor[2] = runtimeExp((p.tau + p.t12) * kMinusFour);
    for (int i = 0; i < 3; ++i) {
        t.kernel[i] = caseIIKernel(p.thetaRoot, kCaseIIPairs[i].alpha, kCaseIIPairs[i].beta);
    }
    return t;
}

}  // namespace

CaseTerms caseTerms(const ModelParameters &p, bool caseII) {
    const double q = caseIIProbability(p);
    const double f2 = rootAgeFactor(p);
    return caseII ? caseIITerms(p, q, f2) : caseITerms(p, q, f2);
}

SiteTerms siteTerms(const ModelParameters &p) {
    const double q = caseIIProbability(p);
    const double f2 = rootAgeFactor(p);
    return SiteTerms{caseITerms(p, q, f2), caseIITerms(p, q, f2)};
}

// The sum runs left to right with each coefficient multiplied into its
// exponential before the kernel value. Case I is 0.0625 S and case II
// 0.0625 (wII S) with lead c0; the weights of 1 multiply exactly, so one
// expression gives both.
double caseValue(PatternClass c, const CaseTerms &t) {
    const double *k = kCoefficients[c];
    const double s = ((k[0] * t.leadWeight + (k[1] * t.factor[0]) * t.kernel[0]) +
                      (k[2] * t.factor[1]) * t.kernel[1]) +
                     (k[3] * t.factor[2]) * t.kernel[2];
    return kSixteenth * (t.outerWeight * s);
}

double caseProbability(PatternClass c, const ModelParameters &p, int caseII) {
    return caseValue(c, caseTerms(p, caseII != 0));
}

}  // namespace tarnwick
