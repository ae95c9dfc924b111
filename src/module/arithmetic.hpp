// Guards on the arithmetic that every result of the module depends on.
#ifndef TARNWICK_MODULE_ARITHMETIC_HPP
#define TARNWICK_MODULE_ARITHMETIC_HPP

#include <cfloat>

// Each result is defined by a fixed order of binary64 operations, each rounded
// on its own. Fast-math reorders and fuses them; x87 extended precision rounds
// intermediates differently. Either would change the last bits.
#if defined(__FAST_MATH__)
#error "tarnwick must be built without -ffast-math: it reorders the arithmetic"
#endif
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "tarnwick needs each double operation rounded to double (FLT_EVAL_METHOD 0)"
#endif

#endif
