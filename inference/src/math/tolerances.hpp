// The tolerances that more than one stage of the fits shares, named once.
#ifndef TARNWICK_INFERENCE_MATH_TOLERANCES_HPP
#define TARNWICK_INFERENCE_MATH_TOLERANCES_HPP

namespace tarnwick_inference {

// Two maxima of one log-likelihood found by separate climbs are the same
// when the second lies no more than this above the first (absolutely).
inline constexpr double kSameMaximum = 1e-7;

// ... or, where the maxima are large, no more than this times |log-likelihood|:
// the precision the inner fits find a maximum to.
inline constexpr double kSameMaximumRelative = 1e-12;

// Another rooting is favoured only when its maximum lies above the requested
// one by more than this times |log-likelihood|, the rounding of the two
// climbs (see the test of tau = 0).
inline constexpr double kSameRootingRelative = 1e-10;

// A profile interval wider than the estimate itself marks the estimate
// weakly identified.
inline constexpr double kWeakRelativeWidth = 1.0;

}  // namespace tarnwick_inference

#endif
