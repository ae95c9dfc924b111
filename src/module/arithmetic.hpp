// Guards on the arithmetic that every result of the module depends on.
#ifndef TARNWICK_MODULE_ARITHMETIC_HPP
#define TARNWICK_MODULE_ARITHMETIC_HPP

#include <cfloat>
#include <cstdint>
#include <cstring>

// Each result is defined by a fixed order of binary64 operations, each rounded
// on its own. Fast-math reorders and fuses them; x87 extended precision rounds
// intermediates differently. Either would change the last bits.
#if defined(__FAST_MATH__)
#error "tarnwick must be built without -ffast-math: it reorders the arithmetic"
#endif
#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#error "tarnwick must be built without -ffinite-math-only: its results include infinities and NaNs"
#endif
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "tarnwick needs each double operation rounded to double (FLT_EVAL_METHOD 0)"
#endif

namespace tarnwick {

// True when a and b are the same binary64 datum, bit for bit: -0 differs
// from +0, and a NaN equals itself. The same formula evaluated on such
// inputs gives the same bits.
inline bool sameBits(double a, double b) {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

}  // namespace tarnwick

#endif
