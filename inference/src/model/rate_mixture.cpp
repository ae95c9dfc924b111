// The discrete gamma distribution of rates among sites (Yang 1994: K
// categories of equal probability, each at its mean rate) with a proportion
// of invariant sites, and the site-pattern probabilities of the mixture.
//
// Slow categories. For a small shape the slowest categories' rates are tiny
// (about 1e-3 for alpha = 0.2 and K = 4, 1e-61 for alpha = 0.01), and where
// the fit puts a theta "at 0" (at the least theta 1e-7 of the region where
// the module is accurate) every category slower than the mean is below it:
// the scaled thetas r thetaRoot, r thetaInner fall below 1e-7. Where the
// category's whole tree is small (the slow categories of a small alpha,
// whose times are as small as their thetas) every time and theta is scaled
// together by lambda, keeping the ratios that set the lineage sorting, and
// the category is the quadratic through p(0) = e_xxx, p(edge) and p(2 edge)
// at lambda = r, its error of order (lambda depth)^2 of the category.
// Otherwise (deep times beside a theta "at 0") such a category keeps its
// scaled times and is extrapolated in the thetas: with
// s = r min(thetaRoot, thetaInner) / 1e-7 < 1 and p(t) the module's
// probabilities at the scaled times and the scaled thetas times t / s (so
// that t = 1 puts the least theta at 1e-7, and t = s is the category
// itself), p(s) = p(1) + (s - 1) (p(2) - p(1)). The probabilities are
// smooth in the thetas at 0, so the error is about (1 - s)(2 - s) / 2 times
// 1e-14 |d2p / dtheta2|, far below a unit in the last place of any class
// the category adds to the mixture; p(1) and p(2) are each within a few
// units of 2^-53 of the exact values (absolute), which the difference
// carries as about 1e-16 into the category. A category whose scaled
// thetas exceed the largest theta 1e150 is outside the region: the
// parameters are refused.
// Each binary64 operation of this file is rounded on its own, in source
// order, whatever flags the builder passes, under the module's own rules.
#include "module/arithmetic.hpp"

#include "model/rate_mixture.hpp"

#include <cmath>
#include <string>

#include "common/report.hpp"
#include "math/incomplete_gamma.hpp"
#include "model/module_kernels.hpp"
#include "model/region.hpp"

namespace tarnwick_inference {
namespace {

// The mean rates of K categories of equal probability: with x_i the i/K
// quantile of Gamma(a, 1), category i holds K [P(a + 1, x_{i+1}) - P(a + 1,
// x_i)] (r g(r) is the density of shape a + 1 when the mean is 1). Each
// difference is taken from P below the median and from Q above it, where
// each is small and accurate.
std::vector<double> meanRates(double a, int k) {
    std::vector<double> lowerP(static_cast<std::size_t>(k) + 1, 0.0);
    std::vector<double> upperQ(static_cast<std::size_t>(k) + 1, 1.0);
    lowerP[k] = 1.0;
    upperQ[k] = 0.0;
    for (int i = 1; i < k; ++i) {
        const double x = gammaQuantile(a, static_cast<double>(i) / k);
        regularizedGamma(a + 1.0, x, lowerP[i], upperQ[i]);
    }
    std::vector<double> rates(static_cast<std::size_t>(k));
    for (int i = 0; i < k; ++i) {
        const double mass = lowerP[i] < 0.5 ? lowerP[i + 1] - lowerP[i] : upperQ[i] - upperQ[i + 1];
        rates[i] = k * mass;
    }
    return rates;
}

void addCategory(double weight, const double (&p)[5], double (&sum)[5]) {
    for (int c = 0; c < 5; ++c) {
        sum[c] += weight * p[c];
    }
}

// The module at the times scaled by `rate` and the thetas by `thetaRate`.
void tripleProbAt(const double (&x)[4], double rate, double thetaRate, double (&p)[5],
                  long &calls) {
    const double scaled[4] = {rate * x[0], rate * x[1], thetaRate * x[2], thetaRate * x[3]};
    sitePatternProbabilities(&scaled[0], &scaled[1], &scaled[2], &scaled[3], p);
    ++calls;
}

// A slow category whose deepest time or theta, scaled so that the least
// theta is at the region's edge, stays below this is a small tree.
constexpr double kSmallTree = 1e-4;

}  // namespace

std::vector<double> discreteGammaRates(double a, int categories, bool median) {
    std::vector<double> rates;
    if (median) {
        for (int i = 0; i < categories; ++i) {
            rates.push_back(gammaQuantile(a, (2.0 * i + 1.0) / (2.0 * categories)));
        }
    } else {
        rates = meanRates(a, categories);
    }
    // Rescaled so that the mean is 1 within rounding: the means of the
    // categories average 1 already; the medians do not.
    double sum = 0.0;
    for (const double r : rates) {
        sum += r;
    }
    const double mean = sum / categories;
    for (double &r : rates) {
        r /= mean;
    }
    return rates;
}

RateModel rateModel(double shape, int categories, bool median, double invariant) {
    const bool gamma = shape != std::numeric_limits<double>::infinity();
    if (gamma && !(shape >= kSmallestShape && shape <= kLargestShape)) {
        throw badArgument("gammaShape must lie between " + numberText(kSmallestShape) + " and " +
                          numberText(kLargestShape) + " (or be infinite: one rate), not " +
                          numberText(shape));
    }
    if (categories < 1 || categories > kMostCategories) {
        throw badArgument("categories must be a whole number from 1 to " +
                          std::to_string(kMostCategories) + ", not " + std::to_string(categories));
    }
    if (!(invariant >= 0.0 && invariant <= kLargestInvariant)) {
        throw badArgument("invariant (the proportion of invariant sites) must lie between 0 and " +
                          numberText(kLargestInvariant) + ", not " + numberText(invariant));
    }
    RateModel m;
    m.shape = shape;
    m.categories = gamma ? categories : 1;
    m.median = median;
    m.invariant = invariant;
    if (!gamma && invariant == 0.0) {
        return m;
    }
    m.rates = gamma ? discreteGammaRates(shape, categories, median) : std::vector<double>{1.0};
    const double variable = 1.0 - invariant;
    for (double &r : m.rates) {
        r /= variable;
    }
    m.weights.assign(m.rates.size(), variable / static_cast<double>(m.rates.size()));
    return m;
}

// p = sum_i w_i p(r_i x) + invariant e_xxx, the categories in increasing
// rate, then the invariant sites: one order, so the bits are the same
// wherever the library is built (its sources are compiled without fused
// multiply-adds). One category at rate 1 with weight 1 gives tripleProb's
// bits.
bool mixtureProbabilities(const RateModel &model, const double (&x)[4], double (&p)[5],
                          long &calls) {
    const double least = std::fmin(x[2], x[3]);
    const double most = std::fmax(x[2], x[3]);
    double sum[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < model.rates.size(); ++i) {
        const double r = model.rates[i];
        const double scaledLeast = r * least;
        double q[5];
        if (scaledLeast >= smallestTheta()) {
            if (!(r * most <= largestTheta())) {
                return false;
            }
            tripleProbAt(x, r, r, q, calls);
        } else {
            // The thetas' factor that puts the least scaled theta at the edge
            // (rounded up, so that it is inside), and the point itself.
            const double edge = smallestTheta() / least * (1.0 + 1e-15);
            if (!(2.0 * edge * most <= largestTheta())) {
                return false;
            }
            const double s = scaledLeast / (edge * least);
            double once[5];
            double twice[5];
            const double deepest = std::fmax(std::fmax(x[0], x[1]), most);
            if (edge * deepest <= kSmallTree) {
                // The whole tree small: times and thetas scaled together by
                // lambda (the ratios of times to thetas, and so the
                // coalescent, kept), p(lambda) is smooth with p(0) = e_xxx:
                // the quadratic through 0, edge and 2 edge, at r = s edge.
                tripleProbAt(x, edge, edge, once, calls);
                tripleProbAt(x, 2.0 * edge, 2.0 * edge, twice, calls);
                for (int c = 0; c < 5; ++c) {
                    const double zero = c == 0 ? 1.0 : 0.0;
                    const double first = once[c] - zero;
                    const double second = twice[c] - 2.0 * once[c] + zero;
                    q[c] = zero + s * first + 0.5 * s * (s - 1.0) * second;
                }
            } else {
                tripleProbAt(x, r, edge, once, calls);
                tripleProbAt(x, r, 2.0 * edge, twice, calls);
                for (int c = 0; c < 5; ++c) {
                    q[c] = once[c] + (s - 1.0) * (twice[c] - once[c]);
                }
            }
        }
        addCategory(model.weights[i], q, sum);
    }
    sum[0] += model.invariant;
    for (int c = 0; c < 5; ++c) {
        p[c] = sum[c];
    }
    return true;
}

}  // namespace tarnwick_inference
