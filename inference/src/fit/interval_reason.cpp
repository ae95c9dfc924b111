// Why a fit gives no Wald or jackknife interval of a parameter, read from
// the fields the fit wrote.
#include "fit/interval_reason.hpp"

#include <cmath>
#include <cstddef>

#include "common/report.hpp"
#include "fit/result_layout.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_inference {

// Finds the reason by elimination: after both arguments are checked, the flat result is unpacked
// and its fields are tested in turn, the first that matches naming the cause. The order matters,
// since a later reason holds only once the earlier ones are ruled out.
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
    const FitValues fit = unpackFit(result);
    const ParameterFit &p = fit.parameters[static_cast<std::size_t>(parameter)];
    // A NaN lower end alone marks an interval as withheld; the upper end is not consulted.
    if (!std::isnan(wald ? p.wald.lower : p.jackknife.lower)) {
        return std::string();
    }
    if (!p.free) {
        return "the parameter is fixed";
    }
    // Negated so that a NaN block count also lands here.
    if (!wald && !(fit.blocks >= 2.0)) {
        return "the jackknife needs two or more blocks";
    }
    if (p.atBoundary) {
        return "the estimate is at the boundary";
    }
    const double error = wald ? p.seWald : p.seJackknife;
    if (std::isnan(error)) {
        return wald ? "its Wald standard error is not available (the information is singular)"
                    : "its jackknife standard error is not available";
    }
    if (!(error > 0.0)) {
        return wald ? "its Wald standard error is 0" : "its jackknife replicates do not vary";
    }
    // Reached by elimination, with no error of the log recomputed: at 95 %, exp(1.96) is about
    // 7.1. The 1 in the text must follow kDefensibleLogError if that changes.
    return "the standard error of its logarithm exceeds 1, so the ends would lie more than a "
           "factor exp(z) (7 at 95 %) from the estimate, where the normal approximation has failed";
}

}  // namespace tarnwick_inference
