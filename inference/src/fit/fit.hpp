// The bodies of the fit's C entries (fit/entry.cpp), each writing its
// status and message as the public header says.
#ifndef TARNWICK_INFERENCE_FIT_FIT_HPP
#define TARNWICK_INFERENCE_FIT_FIT_HPP

#include <string>
#include <vector>

#include "fit/fit_values.hpp"
#include "fit/rate_fit.hpp"
#include "model/likelihood.hpp"
#include "model/rate_mixture.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_inference {

// What a fit is asked for: the mode and its fixed value, the bootstrap's
// replicates and seed, the level of every interval, the parts left out
// (TARNWICK_FIT_OMIT_* bits), the rate request (nullptr: one rate) and
// whether the module's trace lines are printed.
struct FitSettings {
    int mode = TARNWICK_FIT_ONE_THETA;
    double fixedValue = 0.0;
    int replicates = 0;
    double seed = 0.0;
    double level = TARNWICK_DEFAULT_LEVEL;
    int omit = 0;
    const RateRequest *rates = nullptr;
    bool trace = false;
    // For a reader that, with two or more blocks, takes the jackknife's
    // intervals, the profile's only for tau and for telling weak parameters,
    // and the interval to trust only for tau (the scan's windows): m12's
    // profile interval and every trusted interval but tau's are left NaN,
    // and none of these fills another field.
    bool trustedTauOnly = false;
};

// The fit of blocks of counts, whose sum is `total`, as tarnwick_fit_rates
// (tarnwick_fit without a rate request) describes it: the estimates with
// Wald, jackknife, profile and bootstrap uncertainty and the interval to
// trust, the tests of tau = 0, of symmetry, of the model and of the
// rootings, and the rate model; `caveat` receives what the fit must say
// beside its numbers. Throws a Failure (common/report.hpp) with the status
// and reason where the settings are refused or the counts cannot be fitted.
FitValues fitCounts(const std::vector<Counts> &blocks, const Counts &total,
                    const FitSettings &settings, std::string &caveat);

// tarnwick_fit_omitting with the rate request `request` (nullptr: one
// rate, the rate fields left NaN): the fit entries' one body.
void fitEntry(const int *blockCount, const double *counts, const int *mode,
              const double *fixedValue, const int *bootstrap, const double *seed,
              const double *level, const int *trace, const RateRequest *request, int omit,
              double *result, int *status, char *message, const int *messageSize);

// tarnwick_profile under the rate model `rates` (nullptr: one rate, the
// module's probabilities): the profile entries' one body.
void profileEntry(const int *blockCount, const double *counts, const int *mode,
                  const double *fixedValue, const int *parameter, const int *n,
                  const double *values, const RateModel *rates, double *deviance, double *maximum,
                  int *status, char *message, const int *messageSize);

}  // namespace tarnwick_inference

#endif
