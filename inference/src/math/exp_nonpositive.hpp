// The exponential of non-positive arguments, over arrays, in plain vector
// multiplications and additions: the same bits on every machine, thread and
// vector width, and two or more at a time.
#ifndef TARNWICK_INFERENCE_MATH_EXP_NONPOSITIVE_HPP
#define TARNWICK_INFERENCE_MATH_EXP_NONPOSITIVE_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tarnwick_inference {
namespace exp_nonpositive {

typedef double Pair __attribute__((vector_size(16)));
typedef std::int64_t PairBits __attribute__((vector_size(16)));

constexpr double kLog2e = 1.4426950408889634074;
constexpr double kLn2Hi = 6.93147180369123816490e-01;  // k ln2_hi exact for |k| < 2^11
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kShifter = 6755399441055744.0;  // 1.5 * 2^52: x + it - it rounds x to whole
constexpr double kLowest = -708.0;

inline Pair expPair(Pair x) {
    const Pair lowest = {kLowest, kLowest};
    const Pair v = x < lowest ? lowest : x;
    const Pair shifted = v * kLog2e + kShifter;
    const Pair k = shifted - kShifter;
    const Pair r = (v - k * kLn2Hi) - k * kLn2Lo;
    Pair p = r * 0.0 + 1.0 / 6227020800.0;  // 1/13!
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    // The low bits of `shifted` hold k; 2^k has the exponent field k + 1023.
    PairBits bits = (PairBits)shifted;  // a vector cast keeps the bits
    bits = (bits - INT64_C(0x4338000000000000) + 1023) << 52;
    return p * (Pair)bits;
}

}  // namespace exp_nonpositive

// y[i] = exp(x[i]) for x[i] <= 0 within 1 ulp of the correctly rounded
// value, and exp(-708) (about 3e-308, a negligible weight) for every x[i]
// below -708, for i < n (y may be x): with k the nearest whole number to
// x / ln 2 and r = x - k ln 2 (ln 2 in two parts), |r| <= ln 2 / 2, and
// exp(x) = 2^k sum_{j=0}^{13} r^j / j! (the Taylor remainder is below 1e-17
// relative), 2^k written into the exponent bits.
inline void expNonPositive(const double *x, double *y, std::size_t n) {
    using exp_nonpositive::Pair;
    std::size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        Pair v;
        std::memcpy(&v, x + i, sizeof v);
        const Pair e = exp_nonpositive::expPair(v);
        std::memcpy(y + i, &e, sizeof e);
    }
    if (i < n) {
        Pair v = {x[i], 0.0};
        const Pair e = exp_nonpositive::expPair(v);
        y[i] = e[0];
    }
}

}  // namespace tarnwick_inference

#endif
