// The regularized incomplete beta function.
#ifndef TARNWICK_INFERENCE_MATH_INCOMPLETE_BETA_HPP
#define TARNWICK_INFERENCE_MATH_INCOMPLETE_BETA_HPP

namespace tarnwick_inference {

// Returns I_x(a, b) = B(x; a, b) / B(a, b) for a, b > 0: 0 for x <= 0, 1 for
// x >= 1.
double regularizedBeta(double a, double b, double x);

}  // namespace tarnwick_inference

#endif
