// log Gamma(x) that is safe on several threads at once.
#ifndef TARNWICK_INFERENCE_MATH_LOG_GAMMA_HPP
#define TARNWICK_INFERENCE_MATH_LOG_GAMMA_HPP

namespace tarnwick_inference {

// Returns log |Gamma(x)|, with the bits of std::lgamma, without writing the
// global signgam (on which fits on several threads would race).
double logGamma(double x);

}  // namespace tarnwick_inference

#endif
