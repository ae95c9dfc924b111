// Which of the three rootings of the three taxa the counts favour: the
// requested ((1,2),3), or ((1,3),2) or ((2,3),1), each a relabelling of the
// five classes fitted in the same mode.
#ifndef TARNWICK_INFERENCE_ROOTINGS_HPP
#define TARNWICK_INFERENCE_ROOTINGS_HPP

#include <array>
#include <string>
#include <vector>

#include "model/likelihood.hpp"

namespace tarnwick_inference {

inline constexpr int kRootings = 3;

struct Rootings {
    // The maximum log-likelihood of ((1,2),3), ((1,3),2) and ((2,3),1)
    // (minus infinity where a rooting admits no finite estimate).
    std::array<double, kRootings> logLikelihood{};
    int favoured = 0;  // the highest; the requested one unless another is higher
    // The test of the requested rooting against the favoured one: n_xxy
    // against the favoured pair's class, referred to the larger of two
    // contrasts of correlation 1/2 (see compareRootings); and the same with a
    // block-jackknife z (NaN with fewer than two blocks).
    double p = 1.0;
    double adjustedP = 0.0;
};

// The counts as the rooting sees them: for ((1,3),2) taxa 1, 3, 2 are its
// taxa 1, 2, 3, so its xxy (its pair agrees, its outgroup differs) is xyx,
// its xyx is xxy, and yxx stays; for ((2,3),1) (taxa 2, 3, 1) xxy is yxx,
// yxx is xyx and xyx is xxy. xxx and xyz stay.
Counts asRooting(const Counts &counts, int rooting);

// Fits ((1,3),2) and ((2,3),1) in `mode` (under the same rate model)
// beside the requested fit, whose maximum is `requested`, and tests the
// requested rooting.
//
// With `near` (the requested fit's estimate), each rooting is climbed from
// there and from its star tree (tau at 0) alone, without the grid of starts:
// a local maximum, the full search's in all but about 3 in 1000 (docs/scan.md).
Rootings compareRootings(const std::vector<Counts> &blocks, const Counts &total, int mode,
                         double fixedValue, double requested, const RateModel &rates = RateModel{},
                         const Parameters *near = nullptr);

// The caveat when another rooting is favoured ("" otherwise), naming the
// taxa to swap by their positions 1 to 3.
std::string rootingCaveat(const Rootings &r);

}  // namespace tarnwick_inference

#endif
