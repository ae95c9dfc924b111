// The bits of binary64 results, for tests that hold the module to the last
// bit. Needs only the C++ standard library, so every test build can use it,
// the cross-built Windows one included.
#ifndef TARNWICK_TESTS_BITS_HPP
#define TARNWICK_TESTS_BITS_HPP

#include <cmath>
#include <cstdint>
#include <cstring>

namespace tarnwick_test {

inline std::uint64_t bitsOf(double x) {
    std::uint64_t b = 0;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// The same datum bit for bit: -0 differs from +0, a NaN equals only itself.
inline bool sameBits(double a, double b) { return bitsOf(a) == bitsOf(b); }

// Distance in units in the last place: the number of doubles between a and
// b, counting across zero, so +0 and -0 are 0 apart; two NaNs are 0 apart,
// a NaN and a number as far apart as can be.
inline std::uint64_t ulpDistance(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b) ? 0 : UINT64_MAX;
    }
    constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
    auto ordered = [](double x) {
        const std::uint64_t u = bitsOf(x);
        return (u & kSign) != 0 ? kSign - (u & ~kSign) : kSign + u;
    };
    const std::uint64_t x = ordered(a);
    const std::uint64_t y = ordered(b);
    return x > y ? x - y : y - x;
}

}  // namespace tarnwick_test

#endif
