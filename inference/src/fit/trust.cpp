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

void trustedIntervals(std::size_t blocks, const Interval (&inflated)[5], bool oneTheta,
                      double *result) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const bool linked = blocks >= 2;
    for (int j = 0; j < TARNWICK_PARAMS; ++j) {
        int method = TARNWICK_INTERVAL_NONE;
        double lower = nan;
        double upper = nan;
        const bool weak = result[TARNWICK_FIT_WEAK + j] != 0.0;
        const double profileLower = result[TARNWICK_FIT_PROFILE_LOWER + j];
        const double profileUpper = result[TARNWICK_FIT_PROFILE_UPPER + j];
        const bool profile = std::isfinite(profileUpper) && !std::isnan(profileLower);
        const bool widened = std::isfinite(inflated[j].upper) && !std::isnan(inflated[j].lower);
        if (result[TARNWICK_FIT_FREE + j] == 0.0) {
            // fixed: nothing to trust
        } else if (linked && widened) {
            method = TARNWICK_INTERVAL_PROFILE_INFLATED;
            lower = inflated[j].lower;
            upper = inflated[j].upper;
        } else if (profile && (weak || !linked || ownInflation(blocks, result, j) <= 1.0)) {
            method = TARNWICK_INTERVAL_PROFILE;
            lower = profileLower;
            upper = profileUpper;
        } else if (!weak) {
            const int from = linked ? TARNWICK_FIT_JACKKNIFE_LOWER : TARNWICK_FIT_WALD_LOWER;
            const int to = linked ? TARNWICK_FIT_JACKKNIFE_UPPER : TARNWICK_FIT_WALD_UPPER;
            if (std::isfinite(result[from + j]) && std::isfinite(result[to + j])) {
                method = linked ? TARNWICK_INTERVAL_JACKKNIFE : TARNWICK_INTERVAL_WALD;
                lower = result[from + j];
                upper = result[to + j];
            }
        }
        if (method != TARNWICK_INTERVAL_NONE) {
            lower = std::fmax(lower, 0.0);
        }
        result[TARNWICK_FIT_TRUSTED_METHOD + j] = method;
        result[TARNWICK_FIT_TRUSTED_LOWER + j] = lower;
        result[TARNWICK_FIT_TRUSTED_UPPER + j] = upper;
    }
    // m12 = t12 + (the mean wait for coalescence) bounds t12 from above in
    // every mode, and with one free theta m12 = t12 + theta / 2 bounds theta
    // by 2 m12. Only trusted ends are bounded: a fixed parameter has none.
    const double m12Upper = result[TARNWICK_FIT_TRUSTED_UPPER + TARNWICK_PARAM_M12];
    if (!std::isfinite(m12Upper)) {
        return;
    }
    const double bound[] = {0.0, m12Upper, 2.0 * m12Upper, 2.0 * m12Upper};
    for (int j = TARNWICK_PARAM_T12;
         j <= (oneTheta ? TARNWICK_PARAM_THETA_INNER : TARNWICK_PARAM_T12); ++j) {
        if (result[TARNWICK_FIT_TRUSTED_METHOD + j] == TARNWICK_INTERVAL_NONE) {
            continue;
        }
        double &lower = result[TARNWICK_FIT_TRUSTED_LOWER + j];
        double &upper = result[TARNWICK_FIT_TRUSTED_UPPER + j];
        upper = std::fmin(upper, bound[j]);
        lower = std::fmin(lower, upper);
        // A weak interval from 0 to nearly the bound says only what the
        // model says anyway: the data do not split m12 into t12 and
        // theta. Such intervals cover by construction (100 % where they
        // are common), so none is trusted.
        if (oneTheta && result[TARNWICK_FIT_WEAK + j] != 0.0 && !(lower > 0.0) &&
            upper >= kUninformative * bound[j]) {
            result[TARNWICK_FIT_TRUSTED_METHOD + j] = TARNWICK_INTERVAL_NONE;
            lower = nan;
            upper = nan;
        }
    }
}

}  // namespace tarnwick_inference
