// The per-case pattern-class probabilities p0, p1, p2, p4 as one computation
// over a table of Jukes–Cantor coefficients.
#ifndef TARNWICK_PATTERNS_CASE_TERMS_HPP
#define TARNWICK_PATTERNS_CASE_TERMS_HPP

namespace tarnwick {

struct ModelParameters {
    double tau;
    double t12;
    double thetaRoot;
    double thetaInner;
};

// Pattern classes relative to the gene tree that joins lineages 1 and 2 first;
// each indexes its row of the coefficient table.
enum PatternClass : int {
    kClassXXX = 0,  // p0: all three bases equal
    kClassXXY = 1,  // p1: the first-joined pair equal, the third differs
    kClassXYX = 2,  // p2: the third equals one of the pair (xyx or yxx)
    kClassXYZ = 3,  // p4: all three differ
};

// What one coalescence case contributes to every class. On a gene tree with
// path lengths d12 (between 1 and 2), d3 (from 3 to either) and total length
// L, a class has probability (c0 + c1 X + c2 Y + c3 W) / 16, where X, Y, W
// are exp(-4/3 d12), exp(-4/3 d3), exp(-4/3 L). Averaged over the genealogies
// of one case, the expectation of each of X, Y, W splits into a deterministic
// exponential `factor` and a coalescent kernel value `kernel`.
struct CaseTerms {
    double leadWeight;   // multiplies c0: wI in case I, 1 in case II
    double outerWeight;  // multiplies the whole sum: 1 in case I, wII in case II
    double factor[3];
    double kernel[3];
};

struct SiteTerms {
    CaseTerms caseI;
    CaseTerms caseII;
};

// The terms of one case (caseII false: lineages 1 and 2 coalesce in the inner
// branch; true: one of the three equally likely root topologies).
CaseTerms caseTerms(const ModelParameters &p, bool caseII);

// The terms of both cases, sharing the exponentials they have in common.
SiteTerms siteTerms(const ModelParameters &p);

// 0.0625 * (outerWeight * S), S = ((c0 lead + (c1 f1) k1) + (c2 f2) k2) + (c3 f3) k3.
double caseValue(PatternClass c, const CaseTerms &t);

// Returns the probability of class c jointly with case I (caseII 0) or one
// case II topology (any other value): caseValue of that case's terms.
double caseProbability(PatternClass c, const ModelParameters &p, int caseII);

// Prints the trace line of p1 for `value` and returns it.
double traceP1(const ModelParameters &p, int caseII, double value);

}  // namespace tarnwick

#endif
