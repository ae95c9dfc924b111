/*
 * Forwards site-pattern evaluations to the module with a per-thread trace flag, which scoped
 * guards set and put back.
 */
#include "model/module_kernels.hpp"

#include "patterns/site_patterns.hpp"

namespace tarnwick_inference {
namespace {

thread_local bool tracing = false;

}  // namespace

// The initialiser saves the outer setting before the body overwrites it; guards must end in
// reverse order.
TraceLines::TraceLines(bool on) : previous_(tracing) { tracing = on; }

TraceLines::~TraceLines() { tracing = previous_; }

void sitePatternProbabilities(const double *tau, const double *t12, const double *thetaRoot,
                              const double *thetaInner, double (&p)[5]) {
    tarnwick::sitePatterns(tau, t12, thetaRoot, thetaInner, &p[0], &p[1], &p[2], &p[3], &p[4],
                           tracing);
}

}  // namespace tarnwick_inference
