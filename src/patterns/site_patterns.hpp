// The site-pattern probabilities of the module's kernels, for the module's C
// entries and for the inference library, which links the same objects and
// evaluates them without trace lines. This header sets no arithmetic rule of
// its own: the functions are compiled under the module's (arithmetic.hpp).
#ifndef TARNWICK_PATTERNS_SITE_PATTERNS_HPP
#define TARNWICK_PATTERNS_SITE_PATTERNS_HPP

#include "case_terms.hpp"

namespace tarnwick {

// Returns P(xxx) = p0(I) + 3 p0(II).
double patternXXX(const ModelParameters &p);

// Returns P(xxy) = p1(I) + p1(II) + 2 p2(II); with `trace`, p1's two trace
// lines (case I, then case II) on standard output.
double patternXXY(const ModelParameters &p, bool trace);

// Returns P(yxx) = P(xyx) = p2(I) + p1(II) + 2 p2(II); with `trace`, p1's
// trace line of case II.
double patternYXX(const ModelParameters &p, bool trace);

// Returns P(xyz) = p4(I) + 3 p4(II).
double patternXYZ(const ModelParameters &p);

// Reads the four parameters through their addresses and writes pxxx, pxxy,
// pyxx, pyxx again and pxyz to the five outputs, in that order, re-reading
// the parameters before each (an output may share storage with a
// parameter); with `trace`, the three trace lines of tripleProb.
void sitePatterns(const double *tau, const double *t12, const double *thetaRoot,
                  const double *thetaInner, double *outXXX, double *outXXY, double *outYXX,
                  double *outXYX, double *outXYZ, bool trace);

}  // namespace tarnwick

#endif
