// The standard normal distribution: its upper tail and its quantile.
#ifndef TARNWICK_INFERENCE_MATH_NORMAL_HPP
#define TARNWICK_INFERENCE_MATH_NORMAL_HPP

namespace tarnwick_inference {

// Returns Phi^-1(p) for 0 < p < 1, to full double precision; -infinity at 0,
// infinity at 1, NaN outside.
double normalQuantile(double p);

// Returns P(Z > z) = erfc(z / sqrt 2) / 2 for a standard normal Z.
double normalUpperTail(double z);

}  // namespace tarnwick_inference

#endif
