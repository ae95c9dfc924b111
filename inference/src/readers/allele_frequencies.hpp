// The five site-pattern classes of a site where each species is a sample
// of alleles: the probabilities that one allele drawn at random from each
// species falls in each class.
#ifndef TARNWICK_INFERENCE_ALLELE_FREQUENCIES_HPP
#define TARNWICK_INFERENCE_ALLELE_FREQUENCIES_HPP

#include <array>
#include <cstdint>

namespace tarnwick_inference {

// counts[s][a] is the number of called copies of allele a (a < alleles) in
// species s; every species has at least one. Returns the class
// probabilities in TARNWICK_CLASS_* order, adding up to 1.
std::array<double, 5> expectedClasses(const std::array<const std::int64_t *, 3> &counts,
                                      int alleles);

}  // namespace tarnwick_inference

#endif
