// The variance inflation that linkage between sites brings to the fit's
// well-determined directions, as the block jackknife measures it.
#ifndef TARNWICK_INFERENCE_INFLATION_HPP
#define TARNWICK_INFERENCE_INFLATION_HPP

#include <cstddef>

#include "fit/fit_values.hpp"

namespace tarnwick_inference {

// From the parameters' Wald and jackknife errors, whether they are free and
// at the boundary, and the number of blocks: the mean, over tau and m12
// where each is free, off the boundary and has a finite positive Wald and
// jackknife error, of (SE_jackknife / SE_Wald)^2, and at least 1. With fewer
// than two blocks the sites are taken as independent: 1. NaN where blocks
// exist but neither direction has both errors.
double varianceInflation(std::size_t blocks, const ParameterFits &parameters);

// The same for one parameter alone: (SE_jackknife / SE_Wald)^2, at least 1;
// 1 with fewer than two blocks, NaN without both errors.
double ownInflation(std::size_t blocks, const ParameterFit &parameter);

// The profile deviance 2 (l_max - l_p) at the ends of parameter j's
// (TARNWICK_PARAM_*) interval to trust in a fit, and the inflation k that widened
// it: t^2 k for TARNWICK_INTERVAL_PROFILE_INFLATED (t Student's critical
// value of the fit's level on B - 1 df; k j's own inflation, or the fit's
// TARNWICK_FIT_INFLATION where j is weakly determined), z^2 and 1 for
// TARNWICK_INTERVAL_PROFILE, NaN and NaN for any other method.
struct TrustedCutoff {
    double cutoff;
    double factor;
};
TrustedCutoff trustedCutoff(const FitValues &fit, int j);

}  // namespace tarnwick_inference

#endif
