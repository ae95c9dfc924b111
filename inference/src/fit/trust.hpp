// The interval to trust for each parameter: one rule, chosen in the library
// and quoted by every host.
#ifndef TARNWICK_INFERENCE_TRUST_HPP
#define TARNWICK_INFERENCE_TRUST_HPP

#include <cstddef>

#include "fit/profile.hpp"

namespace tarnwick_inference {

// Writes TARNWICK_FIT_TRUSTED_METHOD, _LOWER and _UPPER from the other
// result fields (estimates, free, weak, the Wald, jackknife and profile
// intervals) and the profile intervals at the critical value times the
// inflation (`inflated`, NaN where not computed):
// - a fixed parameter: none;
// - independent sites (fewer than two blocks): the profile interval where
//   there is one, else Wald's for a well-determined parameter;
// - linked blocks: the profile interval at the critical value times the
//   variance inflation where there is one, else the jackknife's for a
//   well-determined parameter;
// - a weak parameter without a profile interval, or whose interval has no
//   finite upper end: none;
// then kept within the model's constraints: no end below 0, and with one
// theta t12 <= m12 and theta <= 2 m12 at m12's upper end.
void trustedIntervals(std::size_t blocks, double inflation, const Interval (&inflated)[5],
                      bool tied, double *result);

}  // namespace tarnwick_inference

#endif
