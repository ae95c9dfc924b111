/*
 * Evaluates one gene tree in closed form and returns logarithms, ready to be multiplied by site
 * counts and added.
 */
#include "model/gene_tree_patterns.hpp"

#include <cmath>

namespace tarnwick_inference {

void geneTreeLogPatterns(double s1, double s2, double (&logP)[kTreeClasses]) {
    const double e = std::exp(-4.0 / 3.0 * s1);
    const double c = -std::expm1(-4.0 / 3.0 * s1);
    const double a = c * (2.0 - c);
    const double b = -std::expm1(-8.0 / 3.0 * s2);
    const double y = std::exp(-8.0 / 3.0 * s2);
    const double d = -std::expm1(-4.0 / 3.0 * (2.0 * s2 - s1));
    logP[kTreeSame] = std::log((1.0 + 3.0 * e * e + 6.0 * y + 6.0 * e * y) / 16.0);
    logP[kTreePair] = std::log((12.0 * e * d + 9.0 * c * c - 6.0 * c * b) / 16.0);
    logP[kTreeOther] = std::log((3.0 * a + 6.0 * c * y) / 16.0);
    // Since s2 >= s1 > 0 gives b >= a >= c, the factor 2 b - c is at least c and the logarithm's
    // argument stays positive.
    logP[kTreeDistinct] = std::log(6.0 * c * (2.0 * b - c) / 16.0);
}

}  // namespace tarnwick_inference
