// The inner sum of the full likelihood of loci: over a slice of the rule's
// nodes, sum_i base_i first_i second_i in four interleaved partial sums
// (node i into sum i mod 4, the four added as (s0 + s1) + (s2 + s3)), so
// that every version gives the same bits. On x86-64 an AVX2 version is
// chosen at run time on processors that have it.
#ifndef TARNWICK_INFERENCE_POWER_SUMS_HPP
#define TARNWICK_INFERENCE_POWER_SUMS_HPP

#include <cstddef>

namespace tarnwick_inference {

// Returns sum_{i < n} base_i first_i second_i, or sum base_i first_i where
// second is null, in the order above.
double powerSum(const double *base, const double *first, const double *second, std::size_t n);

// The portable version, and (TARNWICK_AVX2_KERNELS, x86-64) the AVX2 version.
double powerSumPortable(const double *base, const double *first, const double *second,
                        std::size_t n);
#if defined(TARNWICK_AVX2_KERNELS)
double powerSumAvx2(const double *base, const double *first, const double *second, std::size_t n);
#endif

}  // namespace tarnwick_inference

#endif
