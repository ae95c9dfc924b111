// The interval to trust for each parameter: one rule, chosen in the library
// and quoted by every host.
#ifndef TARNWICK_INFERENCE_TRUST_HPP
#define TARNWICK_INFERENCE_TRUST_HPP

#include <cstddef>

#include "fit/fit_values.hpp"

namespace tarnwick_inference {

// Sets each parameter's trusted interval and its method from its other
// fields (free, weak, the Wald, jackknife and profile intervals, the
// errors) and, for well-determined parameters of linked blocks, the profile
// intervals at the critical value times the parameter's own inflation
// (`inflated`, NaN where not computed). The rule, chosen by the coverage
// measured in docs/inference-calibration.md:
// - a fixed parameter: none;
// - a weak parameter (t12 and theta, as a rule): its profile interval with
//   independent sites; with linked blocks the profile at the critical value
//   times the variance inflation of the well-determined directions
//   (varianceInflation); none where the profile has no finite upper end;
// - a well-determined one (tau, m12) of independent sites: its profile
//   interval, else Wald's;
// - a well-determined one of linked blocks: the profile at the critical
//   value times its own inflation, else the jackknife's interval;
// then kept within the model: no end below 0, t12 <= m12 at m12's upper
// end in every mode, and with one free theta (`oneTheta`) theta <= 2 m12
// there too; a weak t12 or theta of one free theta whose interval then
// reaches from 0 to 0.9 of that bound or more says no more than the model
// does (the data do not split m12): none. A fixed parameter keeps no end.
void trustedIntervals(std::size_t blocks, const Interval (&inflated)[TARNWICK_PARAMS],
                      bool oneTheta, ParameterFits &parameters);

}  // namespace tarnwick_inference

#endif
