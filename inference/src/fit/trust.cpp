#include "fit/trust.hpp"

#include <cmath>
#include <limits>

#include "fit/inflation.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_inference {
namespace {

// A weak t12 or theta whose interval reaches from 0 to this fraction of its
// bound (m12's upper end, twice it for theta) has none to trust.
constexpr double kUninformative = 0.9;

}  // namespace

void trustedIntervals(std::size_t blocks, const Interval (&inflated)[TARNWICK_PARAMS],
                      bool oneTheta, ParameterFits &parameters) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const bool linked = blocks >= 2;
    for (int j = 0; j < TARNWICK_PARAMS; ++j) {
        ParameterFit &p = parameters[static_cast<std::size_t>(j)];
        int method = TARNWICK_INTERVAL_NONE;
        double lower = nan;
        double upper = nan;
        const bool profile = std::isfinite(p.profile.upper) && !std::isnan(p.profile.lower);
        const bool widened = std::isfinite(inflated[j].upper) && !std::isnan(inflated[j].lower);
        if (!p.free) {
            // fixed: nothing to trust
        } else if (linked && widened) {
            method = TARNWICK_INTERVAL_PROFILE_INFLATED;
            lower = inflated[j].lower;
            upper = inflated[j].upper;
        } else if (profile && (p.weak || !linked || ownInflation(blocks, p) <= 1.0)) {
            method = TARNWICK_INTERVAL_PROFILE;
            lower = p.profile.lower;
            upper = p.profile.upper;
        } else if (!p.weak) {
            const Interval &normal = linked ? p.jackknife : p.wald;
            if (std::isfinite(normal.lower) && std::isfinite(normal.upper)) {
                method = linked ? TARNWICK_INTERVAL_JACKKNIFE : TARNWICK_INTERVAL_WALD;
                lower = normal.lower;
                upper = normal.upper;
            }
        }
        if (method != TARNWICK_INTERVAL_NONE) {
            lower = std::fmax(lower, 0.0);
        }
        p.trustedMethod = method;
        p.trusted = {lower, upper};
    }
    // m12 = t12 + (the mean wait for coalescence) bounds t12 from above in
    // every mode, and with one free theta m12 = t12 + theta / 2 bounds theta
    // by 2 m12. Only trusted ends are bounded: a fixed parameter has none.
    const double m12Upper = parameters[TARNWICK_PARAM_M12].trusted.upper;
    if (!std::isfinite(m12Upper)) {
        return;
    }
    const double bound[] = {0.0, m12Upper, 2.0 * m12Upper, 2.0 * m12Upper};
    for (int j = TARNWICK_PARAM_T12;
         j <= (oneTheta ? TARNWICK_PARAM_THETA_INNER : TARNWICK_PARAM_T12); ++j) {
        ParameterFit &p = parameters[static_cast<std::size_t>(j)];
        if (p.trustedMethod == TARNWICK_INTERVAL_NONE) {
            continue;
        }
        double &lower = p.trusted.lower;
        double &upper = p.trusted.upper;
        upper = std::fmin(upper, bound[j]);
        lower = std::fmin(lower, upper);
        // A weak interval from 0 to nearly the bound says only what the
        // model says anyway: the data do not split m12 into t12 and
        // theta. Such intervals cover by construction (100 % where they
        // are common), so none is trusted.
        if (oneTheta && p.weak && !(lower > 0.0) && upper >= kUninformative * bound[j]) {
            p.trustedMethod = TARNWICK_INTERVAL_NONE;
            lower = nan;
            upper = nan;
        }
    }
}

}  // namespace tarnwick_inference
