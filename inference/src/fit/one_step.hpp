// The delete-one-block jackknife's replicates by one Newton step from the
// estimate instead of a fresh fit each.
#ifndef TARNWICK_INFERENCE_FIT_ONE_STEP_HPP
#define TARNWICK_INFERENCE_FIT_ONE_STEP_HPP

#include "fit/resample.hpp"
#include "fit/scoring.hpp"

namespace tarnwick_inference {

// The statistics of freshFitStatistics (the parameters, m12, and where
// asked their logarithms) of other counts m by one scoring step from the
// maximum `best` of `data`, on best's face: the step d = I_m^-1 s_m with the
// score s_m = sum_j m_j J_j / pi_j and the expected information I_m = (sum_j
// m_j) sum_j J_j J_j' / pi_j, pi and J = d pi / du at u_best, evaluated
// once, taken on each parameter's own scale (x to x (1 + d), kept >= 0;
// on the log scale of the fit, u + d to first order). For a block left out, s_m is minus the
// block's score (the data's score is 0 at its maximum), and the step is that of the one-step
// jackknife: first-order equal to the fresh fit of the other blocks, at the
// cost of one Jacobian. False where the Jacobian or the step cannot be formed.
Statistics oneStepStatistics(const Likelihood &data, const Maximum &best);

}  // namespace tarnwick_inference

#endif
