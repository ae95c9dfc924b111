#include "../module/arithmetic.hpp"

#include "case_terms.hpp"
#include "tarnwick.h"

// Each site-pattern probability collects the per-case values over case I and
// the three case II topologies:
//   pxxx = p0(I) + 3 p0(II)
//   pxxy = p1(I) + p1(II) + 2 p2(II)
//   pyxx = pxyx = p2(I) + p1(II) + 2 p2(II)
//   pxyz = p4(I) + 3 p4(II)
// The groupings below fix the last bits, and p1's trace lines come out in the
// order of its calls: case I before case II.

namespace {

using tarnwick::caseValue;
using tarnwick::ModelParameters;
using tarnwick::SiteTerms;
using tarnwick::traceP1;

double sumXXX(const SiteTerms &t) {
    const double p0I = caseValue(tarnwick::kClassXXX, t.caseI);
    const double p0II = caseValue(tarnwick::kClassXXX, t.caseII);
    return (3.0 * p0II) + p0I;
}

double sumXXY(const ModelParameters &p, const SiteTerms &t) {
    const double p1I = traceP1(p, 0, caseValue(tarnwick::kClassXXY, t.caseI));
    const double p1II = traceP1(p, 1, caseValue(tarnwick::kClassXXY, t.caseII));
    const double p2II = caseValue(tarnwick::kClassXYX, t.caseII);
    return (p1II + p1I) + (p2II + p2II);
}

// pyxx and pxyx: taxa 1 and 2 are exchangeable, so one sum serves both.
double sumYXX(const ModelParameters &p, const SiteTerms &t) {
    const double p2I = caseValue(tarnwick::kClassXYX, t.caseI);
    const double p1II = traceP1(p, 1, caseValue(tarnwick::kClassXXY, t.caseII));
    const double p2II = caseValue(tarnwick::kClassXYX, t.caseII);
    return (p1II + p2I) + (p2II + p2II);
}

double sumXYZ(const SiteTerms &t) {
    const double p4I = caseValue(tarnwick::kClassXYZ, t.caseI);
    const double p4II = caseValue(tarnwick::kClassXYZ, t.caseII);
    return (3.0 * p4II) + p4I;
}

bool sameParameters(const ModelParameters &a, const ModelParameters &b) {
    return tarnwick::sameBits(a.tau, b.tau) && tarnwick::sameBits(a.t12, b.t12) &&
           tarnwick::sameBits(a.thetaRoot, b.thetaRoot) &&
           tarnwick::sameBits(a.thetaInner, b.thetaInner);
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
          terms_(tarnwick::siteTerms(params_)) {}

    void reread() {
        const ModelParameters fresh = read();
        if (!sameParameters(fresh, params_)) {
            params_ = fresh;
            terms_ = tarnwick::siteTerms(params_);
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

extern "C" double pxxx(double tau, double t12, double thetaRoot, double thetaInner) {
    return sumXXX(tarnwick::siteTerms({tau, t12, thetaRoot, thetaInner}));
}

extern "C" double pxxy(double tau, double t12, double thetaRoot, double thetaInner) {
    const ModelParameters p{tau, t12, thetaRoot, thetaInner};
    return sumXXY(p, tarnwick::siteTerms(p));
}

extern "C" double pyxx(double tau, double t12, double thetaRoot, double thetaInner) {
    const ModelParameters p{tau, t12, thetaRoot, thetaInner};
    return sumYXX(p, tarnwick::siteTerms(p));
}

extern "C" double pxyx(double tau, double t12, double thetaRoot, double thetaInner) {
    const ModelParameters p{tau, t12, thetaRoot, thetaInner};
    return sumYXX(p, tarnwick::siteTerms(p));
}

extern "C" double pxyz(double tau, double t12, double thetaRoot, double thetaInner) {
    return sumXYZ(tarnwick::siteTerms({tau, t12, thetaRoot, thetaInner}));
}

// Four steps, each reading the parameters afresh and storing its result
// before the next: pxxx, pxxy, pyxx (stored for yxx and again for xyx), pxyz.
extern "C" void tripleProb(const double *tau, const double *t12, const double *thetaRoot,
                           const double *thetaInner, double *outXXX, double *outXXY, double *outYXX,
                           double *outXYX, double *outXYZ) {
    CallTerms call(tau, t12, thetaRoot, thetaInner);
    *outXXX = sumXXX(call.terms());

    call.reread();
    *outXXY = sumXXY(call.params(), call.terms());

    call.reread();
    const double yxx = sumYXX(call.params(), call.terms());
    *outYXX = yxx;
    *outXYX = yxx;

    call.reread();
    *outXYZ = sumXYZ(call.terms());
}
