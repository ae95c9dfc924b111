// The symmetry test of taxa 1 and 2 with respect to taxon 3.
#ifndef TARNWICK_INFERENCE_SYMMETRY_HPP
#define TARNWICK_INFERENCE_SYMMETRY_HPP

#include <vector>

#include "model/likelihood.hpp"

namespace tarnwick_inference {

struct Symmetry {
    double d;      // (n_yxx - n_xyx) / m
    double p;      // exact two-sided binomial p
    double z;      // d over its block-jackknife error
    double error;  // the block-jackknife error of d
    double m;      // n_yxx + n_xyx
    double jackknifeP;
};

// Under the model n_yxx given m = n_yxx + n_xyx is Binomial(m, 1/2).
// Throws a bad-data failure when m is 0.
Symmetry symmetryTest(const std::vector<Counts> &blocks, const Counts &total);

}  // namespace tarnwick_inference

#endif
