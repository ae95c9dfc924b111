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

}  // namespace tarnwick_inference

#endif
