#include "../module/arithmetic.hpp"

#include "site_patterns.hpp"

// Each site-pattern probability collects the per-case values over case I and
// the three case II topologies:
//   pxxx = p0(I) + 3 p0(II)
//   pxxy = p1(I) + p1(II) + 2 p2(II)
//   pyxx = pxyx = p2(I) + p1(II) + 2 p2(II)
//   pxyz = p4(I) + 3 p4(II)
// The groupings below fix the last bits, and p1's trace lines come out in the
// order of its calls: case I before case II.

namespace tarnwick {
namespace {

double sumXXX(const SiteTerms &t) {
    const double p0I = caseValue(kClassXXX, t.caseI);
    const double p0II = caseValue(kClassXXX, t.caseII);
    return (3.0 * p0II) + p0I;
}

// p1's value, with its trace line when `trace` is set.
double tracedP1(const ModelParameters &p, int caseII, double value, bool trace) {
    return trace ? traceP1(p, caseII, value) : value;
}

double sumXXY(const ModelParameters &p, const SiteTerms &t, bool trace) {
    const double p1I = tracedP1(p, 0, caseValue(kClassXXY, t.caseI), trace);
    const double p1II = tracedP1(p, 1, caseValue(kClassXXY, t.caseII), trace);
    const double p2II = caseValue(kClassXYX, t.caseII);
    return (p1II + p1I) + (p2II + p2II);
}

// pyxx and pxyx: taxa 1 and 2 are exchangeable, so one sum serves both.
double sumYXX(const ModelParameters &p, const SiteTerms &t, bool trace) {
    const double p2I = caseValue(kClassXYX, t.caseI);
    const double p1II = tracedP1(p, 1, caseValue(kClassXXY, t.caseII), trace);
    const double p2II = caseValue(kClassXYX, t.caseII);
    return (p1II + p2I) + (p2II + p2II);
}

double sumXYZ(const SiteTerms &t) {
    const double p4I = caseValue(kClassXYZ, t.caseI);
    const double p4II = caseValue(kClassXYZ, t.caseII);
    return (3.0 * p4II) + p4I;
}

bool sameParameters(const ModelParameters &a, const ModelParameters &b) {
    return sameBits(a.tau, b.tau) && sameBits(a.t12, b.t12) && sameBits(a.thetaRoot, b.thetaRoot) &&
           sameBits(a.thetaInner, b.thetaInner);
}

// The terms of one tripleProb call, evaluated once and reused for as long as
// the parameters read through the caller's addresses keep their bits. An
// output that shares storage with a parameter changes them, and the terms are
// then evaluated afresh for the value just stored.
class CallTerms {
public:
    CallTerms(const double *tau, const double *t12, const double *thetaRoot,
              const double *thetaInner)
        : tau_(tau),
          t12_(t12),
          thetaRoot_(thetaRoot),
          thetaInner_(thetaInner),
          params_(read()),
          terms_(siteTerms(params_)) {}

    void reread() {
        const ModelParameters fresh = read();
        if (!sameParameters(fresh, params_)) {
            params_ = fresh;
            terms_ = siteTerms(params_);
        }
    }

    const ModelParameters &params() const { return params_; }
    const SiteTerms &terms() const { return terms_; }

private:
    ModelParameters read() const { return {*tau_, *t12_, *thetaRoot_, *thetaInner_}; }

    const double *tau_;
    const double *t12_;
    const double *thetaRoot_;
    const double *thetaInner_;
    ModelParameters params_;
    SiteTerms terms_;
};

}  // namespace

double patternXXX(const ModelParameters &p) { return sumXXX(siteTerms(p)); }

double patternXXY(const ModelParameters &p, bool trace) { return sumXXY(p, siteTerms(p), trace); }

double patternYXX(const ModelParameters &p, bool trace) { return sumYXX(p, siteTerms(p), trace); }

double patternXYZ(const ModelParameters &p) { return sumXYZ(siteTerms(p)); }

// Four steps, each reading the parameters afresh and storing its result
// before the next: pxxx, pxxy, pyxx (stored for yxx and again for xyx), pxyz.
void sitePatterns(const double *tau, const double *t12, const double *thetaRoot,
                  const double *thetaInner, double *outXXX, double *outXXY, double *outYXX,
                  double *outXYX, double *outXYZ, bool trace) {
    CallTerms call(tau, t12, thetaRoot, thetaInner);
    *outXXX = sumXXX(call.terms());

    call.reread();
    *outXXY = sumXXY(call.params(), call.terms(), trace);

    call.reread();
    const double yxx = sumYXX(call.params(), call.terms(), trace);
    *outYXX = yxx;
    *outXYX = yxx;

    call.reread();
    *outXYZ = sumXYZ(call.terms());
}

}  // namespace tarnwick
