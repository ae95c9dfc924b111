// A window against the whole genome: the genome-wide fit, a z and p for
// each window's tau against the genome-wide tau, and Benjamini–Hochberg
// q values across the windows.
#ifndef TARNWICK_INFERENCE_SCAN_CONTEXT_HPP
#define TARNWICK_INFERENCE_SCAN_CONTEXT_HPP

#include <array>
#include <vector>

#include "scan/window_fit.hpp"
#include "scan/windows.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_inference {

using FitResult = std::array<double, TARNWICK_FIT_RESULT_SIZE>;

// The empirical null of the windows' normal scores against the genome: its
// centre and spread (0 and 1: the theoretical null) and the windows with a
// score it was read from.
struct EmpiricalNull {
    double centre = 0.0;
    double spread = 1.0;
    int windows = 0;
};

// The fit of the sum of `tiles` (counts[5 * b + k]), each tile a jackknife
// block, in the scan's model and level. All NaN when the tiles hold no
// site or the fit fails.
FitResult genomeFit(const std::vector<double> &tiles, const ScanModel &model = {});

// Benjamini–Hochberg q values of the finite entries of p (the others stay
// NaN): with p_(1) <= ... <= p_(m), q_(i) = min over j >= i of
// min(1, m p_(j) / j). Taking the minimum from the largest p down makes q
// monotone in p.
std::vector<double> benjaminiHochberg(const std::vector<double> &p);

}  // namespace tarnwick_inference

#endif
