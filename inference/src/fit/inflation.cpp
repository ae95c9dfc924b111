#include "fit/inflation.hpp"

#include <cmath>
#include <initializer_list>
#include <limits>

#include "math/normal.hpp"
#include "math/student_t.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_inference {

namespace {

// (SE_jackknife / SE_Wald)^2 of a parameter, or NaN where it is fixed, at 0
// or without a finite positive error of either kind.
double squaredRatio(const ParameterFit &p) {
    const double wald = p.seWald;
    const double jackknife = p.seJackknife;
    if (!p.free || p.atBoundary || !(wald > 0.0) || !(jackknife > 0.0) || !std::isfinite(wald) ||
        !std::isfinite(jackknife)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const double ratio = jackknife / wald;
    return ratio * ratio;
}

}  // namespace

double varianceInflation(std::size_t blocks, const ParameterFits &parameters) {
    if (blocks < 2) {
        return 1.0;
    }
    // tau and m12: the split and the mean age of the coalescence of 1 and
    // 2, which the counts fix well whatever the split of m12 into t12 and theta.
    double sum = 0.0;
    int directions = 0;
    for (const int j : {TARNWICK_PARAM_TAU, TARNWICK_PARAM_M12}) {
        const double r = squaredRatio(parameters[static_cast<std::size_t>(j)]);
        if (!std::isnan(r)) {
            sum += r;
            ++directions;
        }
    }
    if (directions == 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return std::fmax(1.0, sum / directions);
}

double ownInflation(std::size_t blocks, const ParameterFit &parameter) {
    if (blocks < 2) {
        return 1.0;
    }
    const double r = squaredRatio(parameter);
    return std::isnan(r) ? r : std::fmax(1.0, r);
}

TrustedCutoff trustedCutoff(const FitValues &fit, int j) {
    const ParameterFit &p = fit.parameters[static_cast<std::size_t>(j)];
    const double level = fit.level;
    const int method = p.trustedMethod;
    if (method == TARNWICK_INTERVAL_PROFILE) {
        const double z = normalQuantile(0.5 + level / 2.0);
        return {z * z, 1.0};
    }
    if (method != TARNWICK_INTERVAL_PROFILE_INFLATED) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan};
    }
    const double t = studentCritical(level, fit.blocks - 1.0);
    const double k = p.weak ? fit.inflation : ownInflation(static_cast<std::size_t>(fit.blocks), p);
    return {t * t * k, k};
}

}  // namespace tarnwick_inference
