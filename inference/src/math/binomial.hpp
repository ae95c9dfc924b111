// The exact binomial test of a proportion of one half.
#ifndef TARNWICK_INFERENCE_MATH_BINOMIAL_HPP
#define TARNWICK_INFERENCE_MATH_BINOMIAL_HPP

namespace tarnwick_inference {

// Returns the two-sided exact p of k successes in m trials under
// Binomial(m, 1/2): min(1, 2 P(X <= min(k, m - k))), which is what R's
// binom.test reports for p = 1/2.
double binomialHalfTwoSided(double k, double m);

}  // namespace tarnwick_inference

#endif
