// The regularized incomplete gamma function and the gamma quantile.
#ifndef TARNWICK_INFERENCE_MATH_INCOMPLETE_GAMMA_HPP
#define TARNWICK_INFERENCE_MATH_INCOMPLETE_GAMMA_HPP

namespace tarnwick_inference {

// The regularized lower incomplete gamma function P(a, x) =
// (1 / Gamma(a)) int_0^x t^(a-1) e^-t dt and its complement Q = 1 - P, each
// to a few units in the last place (a > 0, x >= 0).
void regularizedGamma(double a, double x, double &p, double &q);

// Returns the p-quantile of the gamma distribution of shape a and scale 1:
// 0 for p <= 0, infinity for p >= 1.
double gammaQuantile(double a, double p);

}  // namespace tarnwick_inference

#endif
