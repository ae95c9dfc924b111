// The variance inflation that linkage between sites brings to the fit's
// well-determined directions, as the block jackknife measures it.
#ifndef TARNWICK_INFERENCE_INFLATION_HPP
#define TARNWICK_INFERENCE_INFLATION_HPP

#include <cstddef>

namespace tarnwick_inference {

// From the result fields of a fit (TARNWICK_FIT_SE_WALD, _SE_JACKKNIFE,
// _FREE, _AT_BOUNDARY) and the number of blocks: the mean, over tau and m12
// where each is free, off the boundary and has a finite positive Wald and
// jackknife error, of (SE_jackknife / SE_Wald)^2, and at least 1. With fewer
// than two blocks the sites are taken as independent: 1. NaN where blocks
// exist but neither direction has both errors.
double varianceInflation(std::size_t blocks, const double *result);

// The same for parameter j alone (TARNWICK_PARAM_*): (SE_jackknife /
// SE_Wald)^2 of j, at least 1; 1 with fewer than two blocks, NaN without
// both errors.
double ownInflation(std::size_t blocks, const double *result, int j);

}  // namespace tarnwick_inference

#endif
