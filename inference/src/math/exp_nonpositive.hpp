// The exponential of non-positive arguments, over arrays, in plain vector
// multiplications and additions: the same bits on every machine, thread and
// vector width. On x86-64 an AVX2 version (four at a time) is chosen at run
// time on processors that have it.
#ifndef TARNWICK_INFERENCE_MATH_EXP_NONPOSITIVE_HPP
#define TARNWICK_INFERENCE_MATH_EXP_NONPOSITIVE_HPP

#include <cstddef>

namespace tarnwick_inference {

// y[i] = exp(x[i]) for x[i] <= 0 within 1 ulp of the correctly rounded
// value, and exp(-708) (about 3e-308, a negligible weight) for every x[i]
// below -708, for i < n (y may be x): with k the nearest whole number to
// x / ln 2 and r = x - k ln 2 (ln 2 in two parts), |r| <= ln 2 / 2, and
// exp(x) = 2^k sum_{j=0}^{13} r^j / j! (the Taylor remainder is below 1e-17
// relative), 2^k written into the exponent bits.
void expNonPositive(const double *x, double *y, std::size_t n);

// The portable version (two at a time), and (TARNWICK_AVX2_KERNELS, x86-64)
// the AVX2 version.
void expNonPositivePortable(const double *x, double *y, std::size_t n);
#if defined(TARNWICK_AVX2_KERNELS)
void expNonPositiveAvx2(const double *x, double *y, std::size_t n);
#endif

}  // namespace tarnwick_inference

#endif
