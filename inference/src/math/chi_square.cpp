#include "math/chi_square.hpp"

#include <cmath>
#include <limits>

namespace tarnwick_inference {
namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

double chiSquare1UpperTail(double x) { return x <= 0.0 ? 1.0 : std::erfc(std::sqrt(x / 2.0)); }

// The upper tails in closed form: erfc(sqrt(x / 2)) for one degree of
// freedom, exp(-x / 2) for two, and for three and four those plus
// sqrt(2 x / pi) exp(-x / 2) and (x / 2) exp(-x / 2), from
// Q(k + 2, x) = Q(k, x) + (x / 2)^(k / 2) exp(-x / 2) / Gamma(k / 2 + 1).
double chiSquareUpperTail(double x, int df) {
    if (!(x > 0.0)) {
        return x == 0.0 ? 1.0 : std::numeric_limits<double>::quiet_NaN();
    }
    switch (df) {
        case 1:
            return chiSquare1UpperTail(x);
        case 2:
            return std::exp(-0.5 * x);
        case 3:
            return chiSquare1UpperTail(x) + std::sqrt(2.0 * x / kPi) * std::exp(-0.5 * x);
        case 4:
            return std::exp(-0.5 * x) * (1.0 + 0.5 * x);
        default:
            return std::numeric_limits<double>::quiet_NaN();
    }
}

}  // namespace tarnwick_inference
