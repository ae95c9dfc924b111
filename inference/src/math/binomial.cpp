/*
 * Doubles the smaller tail, taken from the incomplete beta function, and caps it at 1; k = m / 2
 * gives 1 directly.
 */
#include "math/binomial.hpp"

#include "math/incomplete_beta.hpp"

namespace tarnwick_inference {

double binomialHalfTwoSided(double k, double m) {
    const double j = k < m - k ? k : m - k;
    if (2.0 * j >= m) {
        return 1.0;
    }
    // P(X <= j) = I_{1/2}(m - j, j + 1).
    const double tail = regularizedBeta(m - j, j + 1.0, 0.5);
    const double p = 2.0 * tail;
    return p < 1.0 ? p : 1.0;
}

}  // namespace tarnwick_inference
