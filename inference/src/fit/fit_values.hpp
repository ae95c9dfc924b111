// The result of a fit as the library's stages compute it, field by field;
// fit/result_layout.cpp writes it into the public header's C layout and
// reads it back. A value no stage computed is NaN.
#ifndef TARNWICK_INFERENCE_FIT_VALUES_HPP
#define TARNWICK_INFERENCE_FIT_VALUES_HPP

#include <array>
#include <limits>
#include <optional>

#include "fit/profile.hpp"
#include "model/likelihood.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_inference {

inline constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
inline constexpr Interval kNoInterval = {kNoValue, kNoValue};

// One reported parameter (TARNWICK_PARAM_* order): its estimate, whether it
// is estimated, weakly identified or at 0, its standard errors and its
// intervals (Wald and jackknife on the log scale, profile, bootstrap
// percentile), and the interval to trust with its method
// (TARNWICK_INTERVAL_*).
struct ParameterFit {
    double estimate = kNoValue;
    bool free = false;
    bool weak = false;
    bool atBoundary = false;
    double seWald = kNoValue;
    double seJackknife = kNoValue;
    double seBootstrap = kNoValue;
    Interval wald = kNoInterval;
    Interval jackknife = kNoInterval;
    Interval profile = kNoInterval;
    Interval bootstrap = kNoInterval;
    int trustedMethod = TARNWICK_INTERVAL_NONE;
    bool trustedGiven = true;  // false where a result read back holds no method
    Interval trusted = kNoInterval;
};

using ParameterFits = std::array<ParameterFit, TARNWICK_PARAMS>;

// A test's statistic, its p and its p allowing for linked sites.
struct TestValues {
    double statistic = kNoValue;
    double p = kNoValue;
    double adjustedP = kNoValue;
};

// The symmetry test of taxa 1 and 2: D, its exact binomial p and D over its
// block-jackknife error.
struct SymmetryValues {
    double d = kNoValue;
    double p = kNoValue;
    double z = kNoValue;
};

// The three rootings' maximum log-likelihoods, the one favoured (NaN when
// not compared) and the p of the requested rooting against it.
struct RootingValues {
    std::array<double, 3> logLikelihood = {kNoValue, kNoValue, kNoValue};
    double favoured = kNoValue;
    double p = kNoValue;
    double adjustedP = kNoValue;
};

// The rate model among sites of a fit with rates (tarnwick_fit_rates).
struct RateValues {
    double gammaShape = kNoValue;
    double gammaError = kNoValue;
    Interval gammaInterval = kNoInterval;
    double invariant = kNoValue;
    double invariantError = kNoValue;
    Interval invariantInterval = kNoInterval;
    double categories = kNoValue;
    bool median = false;
    int estimated = TARNWICK_RATES_ESTIMATE_NONE;
    double nullLogLikelihood = kNoValue;
    TestValues test;  // its adjustedP unused
    bool weak = false;
};

// What a fit of loci adds: the likelihood maximised, the loci, the
// distinct ones, the probability of incomplete lineage sorting and the
// goodness of fit's statistic and df.
struct LociValues {
    double likelihood = kNoValue;
    double loci = kNoValue;
    double distinctLoci = kNoValue;
    double ils = kNoValue;
    double goodnessStatistic = kNoValue;
    double goodnessDf = kNoValue;
};

struct FitValues {
    ParameterFits parameters;
    // The Wald correlations of the parameters, NaN off the free set.
    std::array<std::array<double, TARNWICK_PARAMS>, TARNWICK_PARAMS> correlation;
    double logLikelihood = kNoValue;
    double deviance = kNoValue;
    double df = kNoValue;  // of the goodness of fit
    double sites = kNoValue;
    double blocks = kNoValue;
    double inflation = kNoValue;  // of the well-determined directions
    TestValues tauZero;
    SymmetryValues symmetry;
    double goodnessP = kNoValue;
    double goodnessAdjustedP = kNoValue;
    RootingValues rootings;
    double iterations = kNoValue;
    double evaluations = kNoValue;
    bool identifiabilityLost = false;
    double level = kNoValue;
    double mode = kNoValue;
    double replicates = kNoValue;
    std::array<double, TARNWICK_CLASSES> counts = {kNoValue, kNoValue, kNoValue, kNoValue,
                                                   kNoValue};
    std::optional<RateValues> rates;
    LociValues loci;

    FitValues() {
        for (auto &row : correlation) {
            row.fill(kNoValue);
        }
    }
};

// Whether any free parameter of the fit stands at its bound.
inline bool anyAtBoundary(const FitValues &fit) {
    for (const ParameterFit &p : fit.parameters) {
        if (p.free && p.atBoundary) {
            return true;
        }
    }
    return false;
}

}  // namespace tarnwick_inference

#endif
