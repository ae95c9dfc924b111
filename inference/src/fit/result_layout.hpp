// The C layout of a fit's result (TARNWICK_FIT_* in the public header):
// the one place that writes a typed fit into it and reads one back.
#ifndef TARNWICK_INFERENCE_RESULT_LAYOUT_HPP
#define TARNWICK_INFERENCE_RESULT_LAYOUT_HPP

#include "fit/fit_values.hpp"

namespace tarnwick_inference {

// Writes result[0 .. TARNWICK_FIT_RESULT_SIZE - 1]: every field of `fit` at
// its offset (a flag as 1 or 0), the rate fields NaN without a rate model,
// and the slots no field names NaN.
void packFit(const FitValues &fit, double *result);

// The typed fit of result[0 .. TARNWICK_FIT_RESULT_SIZE - 1] as packFit
// writes it: a flag is set where its field is 1, a parameter's method of the
// interval to trust is not given where its field is NaN, and the rate model
// is read where TARNWICK_FIT_RATES_ESTIMATED is a number.
FitValues unpackFit(const double *result);

// The offset of the fitting mode in the layout, for messages that name it.
extern const int kModeField;

}  // namespace tarnwick_inference

#endif
