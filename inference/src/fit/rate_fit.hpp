// The fit's rate model: a fixed gamma shape and invariant proportion, or one
// of them estimated by its profile likelihood, and the likelihood-ratio
// comparison with one rate.
#ifndef TARNWICK_INFERENCE_RATE_FIT_HPP
#define TARNWICK_INFERENCE_RATE_FIT_HPP

#include <string>

#include "fit/fit_values.hpp"
#include "model/likelihood.hpp"
#include "model/rate_mixture.hpp"

namespace tarnwick_inference {

struct RateRequest {
    double shape = 0.0;
    int categories = 4;
    bool median = false;
    double invariant = 0.0;
    int estimate = 0;  // TARNWICK_RATES_ESTIMATE_*
};

// The caller's rate arguments, checked against each other and the mode;
// throws a bad-argument failure with the reason.
RateRequest readRateRequest(const double *shape, const int *categories, const int *median,
                            const double *invariant, const int *estimate, int mode);

struct RateFit {
    RateRequest request;
    RateModel model;                 // the model the fit uses: the request's, or at the estimate
    double nullLogLikelihood = 0.0;  // the null's maximum (NaN: the fit's own)
    double logLikelihood = 0.0;      // the estimated parameter's profile maximum
    double error = 0.0;              // of the estimated parameter, from the profile's curvature
    double lower = 0.0;              // its profile interval
    double upper = 0.0;
    bool atBoundary = false;  // alpha infinite or no invariant sites
    bool weak = false;
    long evaluations = 0;  // calls of tripleProb of the profile

    // 1 for a rate parameter estimated off its null, else 0.
    int freeParameters() const { return request.estimate != 0 && !atBoundary ? 1 : 0; }
};

// The rate model for the summed counts: the request's, or the one that
// maximizes the profile likelihood of the estimated parameter in the mode
// (intervals at `level`), with the maximum of its null model.
RateFit fitRates(const Counts &total, int mode, double fixedValue, double level,
                 const RateRequest &request);

// Sets the rate model of `fit` (and adds the profile's evaluations to its
// count) and adds the caveats of the rate fit.
void writeRateFields(const RateFit &rates, FitValues &fit, std::string &caveat);

// The lines of a fit's summary for its rate fields: the rate model, and for
// an estimated rate parameter its interval and the test against one rate,
// else the log-likelihood gained over one rate; "" for a fit without a
// rate model (the fields NaN).
std::string rateSummaryText(const FitValues &fit);

}  // namespace tarnwick_inference

#endif
