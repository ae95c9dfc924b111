// Rates that vary among sites: a site whose rate is r times the mean has the
// module's probabilities at (r tau, r t12, r thetaRoot, r thetaInner), every
// parameter being in expected substitutions per site. A discrete gamma
// distribution of rates (K categories of equal probability) and a proportion
// of invariant sites make the probabilities a mixture of module calls.
#ifndef TARNWICK_INFERENCE_RATE_MIXTURE_HPP
#define TARNWICK_INFERENCE_RATE_MIXTURE_HPP

#include <limits>
#include <vector>

namespace tarnwick_inference {

// The shapes, category counts and invariant proportions a rate model takes.
inline constexpr double kSmallestShape = 0.01;
inline constexpr double kLargestShape = 1e6;
inline constexpr int kMostCategories = 64;
inline constexpr double kLargestInvariant = 0.99;

struct RateModel {
    // The gamma shape alpha (infinity: every variable site at one rate).
    double shape = std::numeric_limits<double>::infinity();
    int categories = 1;
    // Each category's rate is its median, rescaled to mean 1, instead of its mean.
    bool median = false;
    // The proportion of sites that never change (they fall in xxx).
    double invariant = 0.0;
    // The variable sites' categories: rate and probability, in increasing
    // rate; the rates average 1 / (1 - invariant) over the variable sites, 1
    // over all sites. Empty for one rate and no invariant sites.
    std::vector<double> rates;
    std::vector<double> weights;

    bool uniform() const { return rates.empty(); }
};

// The rate model of shape alpha (kSmallestShape to kLargestShape, or
// infinity for none) with `categories` (1 to kMostCategories) categories and
// a proportion `invariant` (0 to kLargestInvariant) of invariant sites;
// throws a bad-argument failure naming the value out of range.
RateModel rateModel(double shape, int categories, bool median, double invariant);

// The variable sites' category rates of the discrete gamma distribution of
// shape a (mean 1): the mean rate of each of the K categories of equal
// probability, K [P(a + 1, a c_{i+1}) - P(a + 1, a c_i)] between the
// category's quantiles c_i, or the median of each, rescaled to mean 1.
std::vector<double> discreteGammaRates(double a, int categories, bool median);

// The five class probabilities of the mixture at x = (tau, t12, thetaRoot,
// thetaInner), adding the categories in increasing rate and the invariant
// sites last. False when a category's scaled thetas exceed the accurate
// region (a category whose scaled thetas fall below it is bridged, see the
// source). `calls` counts the calls of tripleProb.
bool mixtureProbabilities(const RateModel &model, const double (&x)[4], double (&p)[5],
                          long &calls);

}  // namespace tarnwick_inference

#endif
