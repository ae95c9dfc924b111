// The uniform draw: r / 32768 for one value r in 0..32767 of the C runtime's
// generator, which belongs to the host process and is never seeded here.
#ifndef TARNWICK_SIMULATE_DRAW_HPP
#define TARNWICK_SIMULATE_DRAW_HPP

#include <cstdlib>

namespace tarnwick {

// 2^-15, exact: the draw r * 2^-15 takes 32768 equally spaced values from 0
// to 32767/32768 and never reaches 1.
inline constexpr double kDrawScale = 3.0517578125e-05;

// One call of rand per draw. Where rand spans 0..2^31 - 1 (glibc), its top 15
// bits give r; where it spans 0..32767 (the Windows runtime), r is its value.
#if RAND_MAX == 32767
inline int drawFifteenBits() { return std::rand(); }
#elif RAND_MAX == 2147483647
inline int drawFifteenBits() { return std::rand() >> 16; }
#else
#error "the draw takes 15 bits from rand and needs RAND_MAX of 32767 or 2^31 - 1"
#endif

inline double drawUniform() { return drawFifteenBits() * kDrawScale; }

}  // namespace tarnwick

#endif
