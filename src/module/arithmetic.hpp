// Guards on the arithmetic that every result of the module depends on. Every
// source file of the module that computes includes this header first, so the
// pragmas below hold for every function it defines, inline ones from later
// headers included. The files that print (trace_line.cpp, demonstration.cpp)
// compute nothing; they include runtime_printf.hpp first instead, ahead of
// any C++ standard header (this one includes some).
#ifndef TARNWICK_MODULE_ARITHMETIC_HPP
#define TARNWICK_MODULE_ARITHMETIC_HPP

// Each binary64 operation is rounded on its own, in source order, whatever
// flags the builder passes (R, for one, builds with the flags of its own
// configuration): no contraction of a product and a sum into a fused
// multiply-add, no reassociation, no reciprocals in place of divisions, no
// dropped signed zeros. GCC's default in GNU mode is -ffp-contract=fast, and
// -march=native or -mfma then fuses; the optimize pragma overrides the command
// line for every function that follows. Clang honours its pragmas under its
// default (-ffp-contract=on) and any -f*-math flag short of -ffast-math, which
// is refused below; under an explicit -ffp-contract=fast clang fuses in its
// code generator whatever the source says.
#if defined(__clang__)
#pragma float_control(precise, on)
#pragma STDC FP_CONTRACT OFF
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off", "no-associative-math", "no-reciprocal-math", \
                     "signed-zeros", "trapping-math")
#endif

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
