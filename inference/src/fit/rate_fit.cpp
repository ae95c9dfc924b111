// The rate model of a fit. A fixed model is the request's. An estimated rate
// parameter (alpha, or the invariant proportion) maximizes its profile
// log-likelihood, the fit's maximum over the mode's free parameters at each
// value: a grid, then a golden-section search between the best point's
// neighbours; its error is from the profile's curvature and its interval
// where the profile falls half a chi-square(1) quantile below the maximum.
// The null (alpha infinite, no invariant sites) is on the boundary of the
// parameter's range, so the likelihood ratio against it is referred to
// 1/2 chi2_0 + 1/2 chi2_1.
#include "fit/rate_fit.hpp"

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

#include "common/report.hpp"
#include "fit/estimate.hpp"
#include "math/chi_square.hpp"
#include "math/normal.hpp"
#include "math/tolerances.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_inference {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Shapes beyond this are one rate to the data (the categories' rates lie
// within 2 % of 1 for K = 4): the profile of alpha is searched up to it and
// continued by alpha = infinity.
constexpr double kOneRateShape = 1e4;
// A maximum no higher than its null's by kSameMaximum plus
// kSameMaximumRelative of the log-likelihood is the null.
constexpr int kGridPoints = 16;
constexpr int kGoldenSteps = 30;
constexpr int kBisections = 24;
// Steps of the second difference that gives the profile's curvature: in
// log alpha, and relative to the invariant proportion.
constexpr double kLogShapeStep = 0.02;
constexpr double kInvariantStep = 0.02;

// The estimated rate parameter as a coordinate v of one profile: log alpha,
// or the invariant proportion itself.
struct Axis {
    RateRequest request;
    bool gamma = true;
    double lo = 0.0;
    double hi = 0.0;

    RateModel model(double v) const {
        return gamma ? rateModel(std::exp(v), request.categories, request.median, request.invariant)
                     : rateModel(request.shape, request.categories, request.median, v);
    }
    RateModel null() const {
        return gamma ? rateModel(kInfinity, 1, false, request.invariant)
                     : rateModel(request.shape, request.categories, request.median, 0.0);
    }
    double value(double v) const { return gamma ? std::exp(v) : v; }
};

// The maximum log-likelihood of the mode under the rate model (minus
// infinity where the counts admit no estimate).
double maximumUnder(const Counts &total, int mode, double fixedValue, const RateModel &rates,
                    long &calls) {
    const long before = evaluationCount();
    double value = -kInfinity;
    try {
        value = estimate(Likelihood(total, rates), mode, fixedValue).best.logLikelihood;
    } catch (const Failure &) {
        value = -kInfinity;
    }
    calls += evaluationCount() - before;
    return value;
}

// The v where the profile crosses `level` between `inside` (above it) and
// `outside` (below), by bisection.
double crossing(const std::function<double(double)> &profile, double inside, double outside,
                double level) {
    for (int i = 0; i < kBisections; ++i) {
        const double mid = 0.5 * (inside + outside);
        if (profile(mid) >= level) {
            inside = mid;
        } else {
            outside = mid;
        }
    }
    return 0.5 * (inside + outside);
}

// Maximizes the profile over [lo, hi]: the best point of a grid, then a
// golden-section search between its neighbours. Writes the maximum.
double maximize(const std::function<double(double)> &profile, double lo, double hi, double &best) {
    std::vector<double> grid(kGridPoints);
    int top = 0;
    for (int i = 0; i < kGridPoints; ++i) {
        const double v = lo + (hi - lo) * i / (kGridPoints - 1);
        grid[i] = profile(v);
        if (grid[i] > grid[top]) {
            top = i;
        }
    }
    const double step = (hi - lo) / (kGridPoints - 1);
    double a = lo + step * (top > 0 ? top - 1 : 0);
    double b = lo + step * (top < kGridPoints - 1 ? top + 1 : top);
    const double ratio = 0.5 * (std::sqrt(5.0) - 1.0);
    double c = b - ratio * (b - a);
    double d = a + ratio * (b - a);
    double fc = profile(c);
    double fd = profile(d);
    for (int i = 0; i < kGoldenSteps; ++i) {
        if (fc >= fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - ratio * (b - a);
            fc = profile(c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + ratio * (b - a);
            fd = profile(d);
        }
    }
    double v = fc >= fd ? c : d;
    best = std::fmax(fc, fd);
    if (grid[top] > best) {
        v = lo + step * top;
        best = grid[top];
    }
    return v;
}

}  // namespace

RateRequest readRateRequest(const double *shape, const int *categories, const int *median,
                            const double *invariant, const int *estimate, int mode) {
    RateRequest r;
    r.estimate = *estimate;
    if (r.estimate < TARNWICK_RATES_ESTIMATE_NONE || r.estimate > TARNWICK_RATES_ESTIMATE_BOTH) {
        throw badArgument("estimateRates must be 0 (none), 1 (alpha) or 2 (invariant), not " +
                          std::to_string(r.estimate));
    }
    if (r.estimate == TARNWICK_RATES_ESTIMATE_BOTH) {
        throw badArgument(
            "alpha and the proportion of invariant sites cannot both be estimated: with tau and "
            "t12 they make four free parameters, and the counts carry three degrees of freedom "
            "(pyxx = pxyx)");
    }
    if (r.estimate != TARNWICK_RATES_ESTIMATE_NONE && mode != TARNWICK_FIT_FIXED_THETA) {
        throw badArgument(
            std::string("estimating ") +
            (r.estimate == TARNWICK_RATES_ESTIMATE_GAMMA ? "alpha"
                                                         : "the proportion of invariant sites") +
            " adds a fourth free parameter to the mode's three, and the counts carry three "
            "degrees of freedom (pyxx = pxyx): every value fits equally well along an exact "
            "ridge; fix theta to estimate it");
    }
    r.shape = r.estimate == TARNWICK_RATES_ESTIMATE_GAMMA ? kInfinity : *shape;
    r.categories = *categories;
    r.median = *median != 0;
    r.invariant = r.estimate == TARNWICK_RATES_ESTIMATE_INVARIANT ? 0.0 : *invariant;
    rateModel(r.shape, r.categories, r.median, r.invariant);  // refuses values out of range
    return r;
}

RateFit fitRates(const Counts &total, int mode, double fixedValue, double level,
                 const RateRequest &request) {
    RateFit f;
    f.request = request;
    f.error = f.lower = f.upper = kNaN;
    if (request.estimate == TARNWICK_RATES_ESTIMATE_NONE) {
        // The fit itself gives the model's maximum; one rate is its own null.
        f.model = rateModel(request.shape, request.categories, request.median, request.invariant);
        f.nullLogLikelihood =
            f.model.uniform() ? kNaN
                              : maximumUnder(total, mode, fixedValue, RateModel{}, f.evaluations);
        return f;
    }
    Axis axis;
    axis.request = request;
    axis.gamma = request.estimate == TARNWICK_RATES_ESTIMATE_GAMMA;
    axis.lo = axis.gamma ? std::log(kSmallestShape) : 0.0;
    axis.hi = axis.gamma ? std::log(kOneRateShape) : kLargestInvariant;
    const std::function<double(double)> profile = [&](double v) {
        return maximumUnder(total, mode, fixedValue, axis.model(v), f.evaluations);
    };
    f.nullLogLikelihood = maximumUnder(total, mode, fixedValue, axis.null(), f.evaluations);
    double best = 0.0;
    double v = maximize(profile, axis.lo, axis.hi, best);
    // The null lies beyond the upper end of alpha's axis, at the lower end of
    // the invariant proportion's.
    const double nullEnd = axis.gamma ? axis.hi : axis.lo;
    const double same = kSameMaximum + kSameMaximumRelative * std::fabs(f.nullLogLikelihood);
    f.atBoundary = best <= f.nullLogLikelihood + same || v == nullEnd;
    if (f.atBoundary) {
        v = nullEnd;
        best = f.nullLogLikelihood;
    }
    f.logLikelihood = best;
    f.model = f.atBoundary ? axis.null() : axis.model(v);
    const double estimateValue = f.atBoundary ? (axis.gamma ? kInfinity : 0.0) : axis.value(v);

    // The curvature of the profile in v, by a second difference.
    if (!f.atBoundary) {
        const double h = axis.gamma ? kLogShapeStep : kInvariantStep * std::fmin(v, 1.0 - v);
        const double curvature = (profile(v + h) - 2.0 * best + profile(v - h)) / (h * h);
        const double errorOfV = curvature < 0.0 ? 1.0 / std::sqrt(-curvature) : kNaN;
        f.error = axis.gamma ? estimateValue * errorOfV : errorOfV;
    }
    // The profile interval: where the profile falls z^2 / 2 below its maximum.
    const double z = normalQuantile(0.5 + level / 2.0);
    const double cut = best - 0.5 * z * z;
    const double lowEnd = profile(axis.lo);
    const double lowV = lowEnd >= cut ? kNaN : crossing(profile, v, axis.lo, cut);
    const bool highOpen = axis.gamma ? f.nullLogLikelihood >= cut : profile(axis.hi) >= cut;
    const double highV = highOpen ? kNaN : crossing(profile, v, axis.hi, cut);
    if (axis.gamma) {
        f.lower = std::isnan(lowV) ? 0.0 : axis.value(lowV);
        f.upper = highOpen ? kInfinity : axis.value(highV);
    } else {
        f.lower = std::isnan(lowV) ? 0.0 : lowV;
        f.upper = highOpen ? 1.0 : highV;
    }
    f.weak = f.atBoundary || !(f.lower > 0.0) || !std::isfinite(f.upper) || highOpen ||
             !((f.upper - f.lower) / estimateValue <= kWeakRelativeWidth);
    return f;
}

void writeRateFields(const RateFit &f, FitValues &fit, std::string &caveat) {
    const RateRequest &r = f.request;
    const bool gammaEstimated = r.estimate == TARNWICK_RATES_ESTIMATE_GAMMA;
    RateValues &v = fit.rates.emplace();
    v.gammaShape = f.model.shape;
    v.invariant = f.model.invariant;
    if (r.estimate != TARNWICK_RATES_ESTIMATE_NONE) {
        (gammaEstimated ? v.gammaError : v.invariantError) = f.error;
        (gammaEstimated ? v.gammaInterval : v.invariantInterval) = {f.lower, f.upper};
    }
    v.categories = f.model.categories;
    v.median = f.model.median;
    v.estimated = r.estimate;
    const bool estimated = r.estimate != TARNWICK_RATES_ESTIMATE_NONE;
    const double logLikelihood = estimated ? f.logLikelihood : fit.logLikelihood;
    v.nullLogLikelihood = f.model.uniform() && !estimated ? logLikelihood : f.nullLogLikelihood;
    const double statistic = 2.0 * (logLikelihood - v.nullLogLikelihood);
    v.test.statistic = statistic;
    v.weak = false;
    fit.evaluations += static_cast<double>(f.evaluations);
    if (r.estimate == TARNWICK_RATES_ESTIMATE_NONE) {
        return;
    }
    // The null (alpha infinite, no invariant sites) is on the boundary of
    // the parameter's range: the statistic is a 50:50 mixture of chi2_0 and
    // chi2_1 under it.
    const double positive = std::fmax(0.0, statistic);
    v.test.statistic = positive;
    v.test.p = positive > 0.0 ? 0.5 * chiSquare1UpperTail(positive) : 1.0;
    v.weak = f.weak;
    const std::string name = gammaEstimated ? "alpha" : "the proportion of invariant sites";
    std::string note;
    if (f.atBoundary) {
        note = gammaEstimated ? "the estimate of alpha is infinite: the counts show no rate "
                                "variation among sites"
                              : "the estimate of the proportion of invariant sites is at 0";
    } else if (f.weak) {
        note = name + " is weakly identified: its profile interval runs from " +
               numberText(f.lower) + " to " + numberText(f.upper);
    }
    if (!note.empty()) {
        caveat += (caveat.empty() ? "" : "; ") + note;
    }
}

namespace {

// Five significant digits; Inf for an infinite value.
std::string shortText(double value) {
    if (std::isinf(value)) {
        return value > 0 ? "Inf" : "-Inf";
    }
    if (std::isnan(value)) {
        return "not available";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.5g", value);
    return text;
}

}  // namespace

std::string rateSummaryText(const FitValues &fit) {
    if (!fit.rates || std::isnan(fit.rates->gammaShape)) {
        return "";
    }
    const RateValues &r = *fit.rates;
    const double shape = r.gammaShape;
    std::string text = "rates: ";
    text += std::isinf(shape)
                ? std::string("one rate")
                : "gamma shape " + shortText(shape) + " in " + shortText(r.categories) +
                      " categories" + (r.median ? " (median rates)" : "");
    text += ", invariant sites " + shortText(r.invariant) + "\n";
    if (r.estimated != TARNWICK_RATES_ESTIMATE_NONE) {
        const bool gamma = r.estimated == TARNWICK_RATES_ESTIMATE_GAMMA;
        const Interval &interval = gamma ? r.gammaInterval : r.invariantInterval;
        text += std::string(gamma ? "alpha" : "invariant proportion") + " estimated: SE " +
                shortText(gamma ? r.gammaError : r.invariantError) + ", profile interval [" +
                shortText(interval.lower) + ", " + shortText(interval.upper) + "]" +
                (r.weak ? ", weakly identified" : "") + "\n";
        text += std::string("one rate against ") + (gamma ? "gamma" : "invariant sites") +
                ": likelihood ratio " + shortText(r.test.statistic) + ", p " + shortText(r.test.p) +
                " (half chi-square 0, half chi-square 1)\n";
    } else {
        char gain[32];
        std::snprintf(gain, sizeof gain, "%.2f", 0.5 * r.test.statistic);
        text += std::string("log-likelihood gain over one rate ") + gain + "\n";
    }
    return text;
}

}  // namespace tarnwick_inference
