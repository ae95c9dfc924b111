#include "fit/inflation.hpp"

#include <cmath>
#include <initializer_list>
#include <limits>

#include "tarnwick_inference.h"

namespace tarnwick_inference {

double varianceInflation(std::size_t blocks, const double *result) {
    if (blocks < 2) {
        return 1.0;
    }
    // tau and m12: the sum of the coalescence ages and the split, which the
    // counts fix well whatever the split of m12 into t12 and theta.
    double sum = 0.0;
    int directions = 0;
    for (const int j : {TARNWICK_PARAM_TAU, TARNWICK_PARAM_M12}) {
        const double wald = result[TARNWICK_FIT_SE_WALD + j];
        const double jackknife = result[TARNWICK_FIT_SE_JACKKNIFE + j];
        if (result[TARNWICK_FIT_FREE + j] == 0.0 || result[TARNWICK_FIT_AT_BOUNDARY + j] != 0.0 ||
            !(wald > 0.0) || !(jackknife > 0.0) || !std::isfinite(wald) ||
            !std::isfinite(jackknife)) {
            continue;
        }
        const double ratio = jackknife / wald;
        sum += ratio * ratio;
        ++directions;
    }
    if (directions == 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return std::fmax(1.0, sum / directions);
}

}  // namespace tarnwick_inference
