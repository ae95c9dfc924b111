// Goodness of fit: the deviance against the saturated model of the five
// classes, referred to chi-square on its degrees of freedom.
#ifndef TARNWICK_INFERENCE_GOODNESS_OF_FIT_HPP
#define TARNWICK_INFERENCE_GOODNESS_OF_FIT_HPP

#include <string>

#include "model/likelihood.hpp"

namespace tarnwick_inference {

struct GoodnessOfFit {
    double p;          // P(chi2_df >= deviance)
    double adjustedP;  // the same for the deviance with its parts over their inflations
    bool rejected;     // the p that applies (adjusted where there is one) below kRejected
};

// A fit whose goodness-of-fit p falls below this is reported as rejected.
// Not 0.05: every fit of a table of data sets tests the model, and a warning
// on one fit in twenty of a model that holds would be noise; at 0.001 a
// correct model draws the warning once in a thousand fits.
inline constexpr double kRejected = 1e-3;

// df: the deviance's degrees of freedom, 4 - free parameters, plus one for
// each free parameter whose estimate is at 0: held on its boundary it fits
// no constraint, and with t12 and theta weakly determined a fit lands on a
// boundary in 40-60 % of data sets at realistic scales, where chi2 on the
// nominal df rejects a model that holds in 8-16 % of them at the 5 % level
// (5.0-5.4 % with the boundaries counted).
//
// The deviance is the sum of two parts: the split of yxx + xyx into yxx and
// xyx, which the model makes even (G2_pair = 2 sum n log(2 n / m) over the
// two, one df), and the four merged classes against the model (the rest, df
// - 1). Linked sites inflate each by its own factor: the pair's is the
// symmetry test's, m se_jackknife(D)^2 (so that G2_pair over it is about the
// jackknife z^2), the rest's `mergedInflation`. The adjusted p refers the sum
// of the parts over their inflations to chi2_df; NaN where either inflation is.
GoodnessOfFit goodnessOfFit(double deviance, int df, const Counts &total, double pairInflation,
                            double mergedInflation);

// The caveat of a rejected fit, naming the deviance and the p.
std::string goodnessOfFitCaveat(const GoodnessOfFit &g, double deviance);

}  // namespace tarnwick_inference

#endif
