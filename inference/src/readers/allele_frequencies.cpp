#include "readers/allele_frequencies.hpp"

#include "tarnwick_inference.h"

namespace tarnwick_inference {

// With c_sa the copies of allele a in species s and n_s = Σ_a c_sa, the
// draws (one allele per species) number N = n1 n2 n3, and the draws of each
// class are whole numbers:
//   xxx = Σ_a c1a c2a c3a
//   xxy = Σ_a c1a c2a (n3 − c3a)      taxa 1 and 2 agree, 3 differs
//   yxx = Σ_a c2a c3a (n1 − c1a)      taxa 2 and 3 agree, 1 differs
//   xyx = Σ_a c1a c3a (n2 − c2a)      taxa 1 and 3 agree, 2 differs
//   xyz = N − xxx − xxy − yxx − xyx   three distinct alleles
// Counting in integers makes xyz exact (no cancellation of rounded
// frequencies); each class is divided by N once, at the end, so that a
// fraction such as 1/3 comes out correctly rounded.
std::array<double, 5> expectedClasses(const std::array<const std::int64_t *, 3> &counts,
                                      int alleles) {
    const std::int64_t *c1 = counts[0];
    const std::int64_t *c2 = counts[1];
    const std::int64_t *c3 = counts[2];
    std::int64_t n1 = 0;
    std::int64_t n2 = 0;
    std::int64_t n3 = 0;
    for (int a = 0; a < alleles; ++a) {
        n1 += c1[a];
        n2 += c2[a];
        n3 += c3[a];
    }
    std::int64_t xxx = 0;
    std::int64_t xxy = 0;
    std::int64_t yxx = 0;
    std::int64_t xyx = 0;
    for (int a = 0; a < alleles; ++a) {
        xxx += c1[a] * c2[a] * c3[a];
        xxy += c1[a] * c2[a] * (n3 - c3[a]);
        yxx += c2[a] * c3[a] * (n1 - c1[a]);
        xyx += c1[a] * c3[a] * (n2 - c2[a]);
    }
    const std::int64_t draws = n1 * n2 * n3;
    const double total = static_cast<double>(draws);
    std::array<double, 5> classes{};
    classes[TARNWICK_CLASS_XXX] = static_cast<double>(xxx) / total;
    classes[TARNWICK_CLASS_XXY] = static_cast<double>(xxy) / total;
    classes[TARNWICK_CLASS_YXX] = static_cast<double>(yxx) / total;
    classes[TARNWICK_CLASS_XYX] = static_cast<double>(xyx) / total;
    classes[TARNWICK_CLASS_XYZ] = static_cast<double>(draws - xxx - xxy - yxx - xyx) / total;
    return classes;
}

}  // namespace tarnwick_inference
