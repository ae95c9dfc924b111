// Fisher scoring for the maximum of the composite likelihood within one
// submodel, and the observed information at that maximum.
#ifndef TARNWICK_INFERENCE_SCORING_HPP
#define TARNWICK_INFERENCE_SCORING_HPP

#include "fit/submodel.hpp"
#include "math/cholesky.hpp"
#include "model/likelihood.hpp"

namespace tarnwick_inference {

struct Maximum {
    bool ok = false;
    Submodel model;
    Point u{};
    Parameters x{};
    double logLikelihood = 0.0;
    int iterations = 0;
};

// The log-likelihood at u, or minus infinity where the module cannot evaluate it.
double logLikelihoodAt(const Likelihood &data, const Submodel &model, const Point &u);

// How a climb goes: at most maxIterations scoring iterations; with
// newtonPolish, Newton steps with the observed information then finish the
// climb where they gain; a climb that needs the maximum's value and not its
// place (that of a profile) ends once a step promises less than
// gainTolerance (the quadratic model's gain, score . step / 2).
struct ClimbSettings {
    int maxIterations = 100;
    bool newtonPolish = false;
    double gainTolerance = 0.0;
};

// Climbs from `start` by Fisher scoring: the step solves I(u) d = score(u),
// with the expected information I = n sum_j J_j J_j' / pi_j and the score
// sum_j m_j J_j / pi_j, J_j = d pi_j / du by central differences; a step is
// halved until the likelihood does not fall; then the Newton polish where
// the settings ask for it.
Maximum climb(const Likelihood &data, const Submodel &model, const Point &start,
              const ClimbSettings &settings = {});

// d pi_j / du_i at u for the merged classes j (pi their probabilities
// there), by central differences, one-sided where one side cannot be
// evaluated. False when neither side can.
bool probabilityJacobian(const Likelihood &data, const Submodel &model, const Point &u,
                         const Merged &pi, double (&jacobian)[kMerged][kMaxFree]);

// The observed information -d^2 l / du du' at u, second derivatives of the
// class probabilities by central differences. False where it cannot be
// evaluated.
bool observedInformation(const Likelihood &data, const Submodel &model, const Point &u,
                         double (&information)[kMaxFree][kMaxFree]);

}  // namespace tarnwick_inference

#endif
