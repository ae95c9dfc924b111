// The bodies of the fit's C entries (fit/entry.cpp), each writing its
// status and message as the public header says.
#ifndef TARNWICK_INFERENCE_FIT_FIT_HPP
#define TARNWICK_INFERENCE_FIT_FIT_HPP

#include "fit/rate_fit.hpp"
#include "model/rate_mixture.hpp"

namespace tarnwick_inference {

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
