// The body of expNonPositive's versions (math/exp_nonpositive.hpp), for a
// vector of any number of lanes: every lane takes the same operations, so
// every width gives the same bits. Internal to each file that includes it,
// so that the linker cannot take one version's copy for another's.
#ifndef TARNWICK_INFERENCE_MATH_EXP_NONPOSITIVE_BODY_HPP
#define TARNWICK_INFERENCE_MATH_EXP_NONPOSITIVE_BODY_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tarnwick_inference {
namespace exp_nonpositive {
namespace {

constexpr double kLog2e = 1.4426950408889634074;
constexpr double kLn2Hi = 6.93147180369123816490e-01;  // k ln2_hi exact for |k| < 2^11
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kShifter = 6755399441055744.0;  // 1.5 * 2^52: x + it - it rounds x to whole
constexpr double kLowest = -708.0;

// exp of each lane of x (V a vector of doubles, Bits of int64 of its size).
template <class V, class Bits>
inline V expLanes(V x) {
    const V lowest = V{} + kLowest;
    const V v = x < lowest ? lowest : x;
    const V shifted = v * kLog2e + kShifter;
    const V k = shifted - kShifter;
    const V r = (v - k * kLn2Hi) - k * kLn2Lo;
    V p = V{} + 1.0 / 6227020800.0;  // 1/13!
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
    Bits bits = (Bits)shifted;  // a vector cast keeps the bits
    bits = (bits - INT64_C(0x4338000000000000) + 1023) << 52;
    return p * (V)bits;
}

// y[i] = exp(x[i]) for i < n, a vector of lanes at a time, the last one
// filled out with zeros (y may be x).
template <class V, class Bits>
inline void expArray(const double *x, double *y, std::size_t n) {
    constexpr std::size_t kLanes = sizeof(V) / sizeof(double);
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        V v;
        std::memcpy(&v, x + i, sizeof v);
        const V e = expLanes<V, Bits>(v);
        std::memcpy(y + i, &e, sizeof e);
    }
    if (i < n) {
        V v = {};
        std::memcpy(&v, x + i, (n - i) * sizeof(double));
        const V e = expLanes<V, Bits>(v);
        std::memcpy(y + i, &e, (n - i) * sizeof(double));
    }
}

}  // namespace
}  // namespace exp_nonpositive
}  // namespace tarnwick_inference

#endif
