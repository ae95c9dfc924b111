// The maximum composite likelihood estimate in one fitting mode: the best of
// the interior maximum and the maxima on each boundary where a free
// parameter is 0.
#ifndef TARNWICK_INFERENCE_ESTIMATE_HPP
#define TARNWICK_INFERENCE_ESTIMATE_HPP

#include <array>

#include "fit/scoring.hpp"
#include "fit/submodel.hpp"
#include "model/likelihood.hpp"

namespace tarnwick_inference {

// A theta "at 0" is evaluated at the least theta of the accurate region
// (the module needs theta > 0); against any realistic scale of the data
// that is zero.
double zeroTheta();

struct Estimate {
    Submodel base;      // the mode's free parameters
    Maximum best;       // the chosen maximum (its model may be a boundary of base)
    int boundary = -1;  // the edge the chosen maximum lies on, or -1 for the interior
    // Every parameter at 0: the edge's, and any other free one that the
    // climb carried down to a negligible value (a second boundary).
    std::array<bool, kNaturals> atZero{};
    Maximum tauZero;  // the maximum with tau = 0 (when tau is free)
    int iterations = 0;
};

// The mode's submodel: which parameters are free and the fixed value.
Submodel modeSubmodel(int mode, double fixedValue);

// Fits the mode to the counts; throws a failure for data without a finite estimate.
Estimate estimate(const Likelihood &data, int mode, double fixedValue);

// The reported parameters of a maximum: x with the parameters at 0 set to 0 exactly.
Parameters reported(const Maximum &m, const std::array<bool, kNaturals> &atZero);

// m12 = t12 + (1 - q) thetaInner / 2 + q thetaRoot / 2 with q = exp(-2 tau / thetaInner):
// lineages 1 and 2 meet after the split t12, in the inner population at rate
// 2 / thetaInner while it lasts (probability 1 - q), else in the root
// population at rate 2 / thetaRoot, whatever lineage 3 does meanwhile.
double meanCoalescenceAge(const Parameters &x);
// Its gradient in (tau, t12, thetaRoot, thetaInner).
void meanCoalescenceAgeGradient(const Parameters &x, double (&gradient)[kNaturals]);

}  // namespace tarnwick_inference

#endif
