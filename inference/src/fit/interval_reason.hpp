// Why a fit gives no Wald or jackknife interval of a parameter: one rule,
// stated by the library and quoted by every host.
#ifndef TARNWICK_INFERENCE_INTERVAL_REASON_HPP
#define TARNWICK_INFERENCE_INTERVAL_REASON_HPP

#include <string>

namespace tarnwick_inference {

// A Wald or jackknife interval on the log scale, exp(+-z SE(log x)), whose
// error of the log exceeds this has ends no one should read (at 95 % they
// lie more than a factor of 7 either side of the estimate, where the
// normal approximation has long failed): it is not given.
constexpr double kDefensibleLogError = 1.0;

// The reason tarnwick_fit's result (result) holds no interval by method
// (TARNWICK_INTERVAL_WALD or _JACKKNIFE) for parameter (TARNWICK_PARAM_*),
// "" where it holds one. Throws a bad argument for a parameter or method out
// of range.
std::string withheldIntervalReason(const double *result, int parameter, int method);

}  // namespace tarnwick_inference

#endif
