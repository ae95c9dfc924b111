// Profile-likelihood intervals: the values of one parameter whose maximum
// over the others stays within half a chi-square(1) quantile of the maximum.
#ifndef TARNWICK_INFERENCE_PROFILE_HPP
#define TARNWICK_INFERENCE_PROFILE_HPP

#include <array>
#include <functional>
#include <vector>

#include "fit/estimate.hpp"

namespace tarnwick_inference {

struct Interval {
    double lower;
    double upper;
};

// Which parameters a face holds at 0.
using Zeros = std::array<bool, kNaturals>;

// m12 as the profiled parameter of profileInterval (one theta only).
inline constexpr int kMeanAge = kNaturals;

// The profile interval of `natural` (a tied theta: kThetaRoot; kMeanAge for
// m12, where the submodel can fix it, else NaN at both ends) at the
// chi-square(1) quantile `critical`, searched on the log scale from the
// estimate; `logScale` is a first step (the Wald error of the log). A lower
// end that reaches the boundary is 0; an upper end beyond the largest
// parameter the module evaluates is +infinity.
// The profile's maxima already found for one parameter of one estimate: a
// second interval of the same parameter at another critical value starts
// its walks from the farthest of these points inside it, and brackets its
// ends between them where it can.
struct ProfileMaxima {
    struct Entry {
        double v;
        bool ok;
        bool exact;  // l_p(v) itself, else a lower bound of it
        double logLikelihood;
        Parameters at;
        Zeros zeros;  // the parameters at 0 on the face of `at`
    };
    std::vector<Entry> entries;
};

// The profile interval of `natural` at the chi-square critical value
// `critical`, its upper end first: where `settles` is given and holds for
// that end (a reader needs no lower end then) the lower end is NaN.
Interval profileInterval(const Likelihood &data, const Estimate &e, int natural, double critical,
                         double logScale, ProfileMaxima *maxima = nullptr,
                         const std::function<bool(double)> *settles = nullptr);

}  // namespace tarnwick_inference

#endif
