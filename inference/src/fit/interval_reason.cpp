// Why a fit gives no Wald or jackknife interval of a parameter, read from
// the fields the fit wrote.
#include "fit/interval_reason.hpp"

#include <cmath>

#include "common/report.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_inference {

std::string withheldIntervalReason(const double *result, const int parameter, const int method) {
    if (parameter < 0 || parameter > TARNWICK_PARAM_M12) {
        throw badArgument("parameter must be one of TARNWICK_PARAM_*, not " +
                          std::to_string(parameter));
    }
    if (method != TARNWICK_INTERVAL_WALD && method != TARNWICK_INTERVAL_JACKKNIFE) {
        throw badArgument(
            "method must be TARNWICK_INTERVAL_WALD or TARNWICK_INTERVAL_JACKKNIFE, "
            "not " +
            std::to_string(method));
    }
    const bool wald = method == TARNWICK_INTERVAL_WALD;
    const double lower =
        result[(wald ? TARNWICK_FIT_WALD_LOWER : TARNWICK_FIT_JACKKNIFE_LOWER) + parameter];
    if (!std::isnan(lower)) {
        return std::string();
    }
    if (result[TARNWICK_FIT_FREE + parameter] != 1.0) {
        return "the parameter is fixed";
    }
    if (!wald && !(result[TARNWICK_FIT_BLOCKS] >= 2.0)) {
        return "the jackknife needs two or more blocks";
    }
    if (result[TARNWICK_FIT_AT_BOUNDARY + parameter] == 1.0) {
        return "the estimate is at the boundary";
    }
    const double error =
        result[(wald ? TARNWICK_FIT_SE_WALD : TARNWICK_FIT_SE_JACKKNIFE) + parameter];
    if (std::isnan(error)) {
        return wald ? "its Wald standard error is not available (the information is singular)"
                    : "its jackknife standard error is not available";
    }
    if (!(error > 0.0)) {
        return wald ? "its Wald standard error is 0" : "its jackknife replicates do not vary";
    }
    return "the standard error of its logarithm exceeds 1, so the ends would lie more than a "
           "factor exp(z) (7 at 95 %) from the estimate, where the normal approximation has failed";
}

}  // namespace tarnwick_inference
