/*
 * Gets the two-sided tail from the incomplete beta function, and the critical value by searching
 * for the point where that tail equals 1 - level.
 */
#include "math/student_t.hpp"

#include <cmath>
#include <limits>

#include "math/incomplete_beta.hpp"
#include "math/normal.hpp"

namespace tarnwick_inference {

double studentTwoSided(double t, double df) {
    if (std::isnan(t) || !(df > 0.0)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (std::isinf(df)) {
        return std::erfc(std::fabs(t) / std::sqrt(2.0));
    }
    return regularizedBeta(df / 2.0, 0.5, df / (df + t * t));
}

double studentCritical(double level, double df) {
    if (!(level > 0.0 && level < 1.0) || !(df > 0.0)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const double normal = normalQuantile(0.5 + level / 2.0);
    if (std::isinf(df)) {
        return normal;
    }
    const double tail = 1.0 - level;
    // The t quantile lies above the normal one; widen until it is bracketed.
    double low = normal;
    double high = 2.0 * normal;
    // For level 0.95 and df = 1 the bracket starts at 1.96 to 3.92 and doubles to 7.84 to 15.68,
    // which holds the root 12.71.
    while (studentTwoSided(high, df) > tail) {
        low = high;
        high *= 2.0;
    }
    // Halving ends at a relative width of 1e-15, or after 200 steps if rounding stops it
    // shrinking.
    for (int i = 0; i < 200 && high - low > 1e-15 * high; ++i) {
        const double middle = 0.5 * (low + high);
        (studentTwoSided(middle, df) > tail ? low : high) = middle;
    }
    return 0.5 * (low + high);
}

}  // namespace tarnwick_inference
