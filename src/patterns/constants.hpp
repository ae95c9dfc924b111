// Constants of the Jukes–Cantor model as the site-pattern formulas use them.
#ifndef TARNWICK_PATTERNS_CONSTANTS_HPP
#define TARNWICK_PATTERNS_CONSTANTS_HPP

namespace tarnwick {

// The double nearest -8/3: the Jukes–Cantor exponent -4/3 counted for two
// lineages, as a kernel coefficient and as the factor of t12.
inline constexpr double kMinusEightThirds = -2.6666666666666665;

// The double nearest -4/3: the exponent for a waiting time that adds to one
// lineage net.
inline constexpr double kMinusFourThirds = -1.3333333333333333;

// The exponent for the first coalescence among three lineages, which adds to
// three branches of the total tree length: -4/3 counted three times, exact.
inline constexpr double kMinusFour = -4.0;

// 1/16, exact: the Jukes–Cantor class probabilities are sums over 16.
inline constexpr double kSixteenth = 0.0625;

}  // namespace tarnwick

#endif
