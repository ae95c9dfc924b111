// Each binary64 operation of this file is rounded on its own, in source
// order, whatever flags the builder passes, under the module's own rules:
// the rates of a discrete gamma distribution feed the mixture's
// probabilities, whose bits must not depend on the build.
#include "module/arithmetic.hpp"

#include "math/incomplete_gamma.hpp"

#include <cmath>
#include <limits>

#include "math/log_gamma.hpp"

namespace tarnwick_inference {
namespace {

constexpr double kEpsilon = 1e-16;
constexpr double kTiny = 1e-300;
constexpr int kMostTerms = 100000;
// Bisection steps on log x: the bracket of width about 1400 shrinks to a
// unit in the last place of x within about 62 halvings.
constexpr int kBisections = 200;
constexpr double kLogSmallest = -1400.0;

// P(a, x) by its series e^-x x^a / Gamma(a + 1) sum_n x^n / ((a + 1) ... (a + n)),
// which converges fast for x < a + 1.
double lowerSeries(double a, double x) {
    double term = 1.0 / a;
    double sum = term;
    for (int n = 1; n < kMostTerms; ++n) {
        term *= x / (a + n);
        sum += term;
        if (std::fabs(term) < std::fabs(sum) * kEpsilon) {
            break;
        }
    }
    return sum * std::exp(-x + a * std::log(x) - logGamma(a));
}

// Q(a, x) by its continued fraction e^-x x^a / Gamma(a) 1 / (x + 1 - a -
// 1 (1 - a) / (x + 3 - a - ...)), evaluated by the modified Lentz method; it
// converges fast for x > a + 1.
double upperFraction(double a, double x) {
    double b = x + 1.0 - a;
    double c = 1.0 / kTiny;
    double d = 1.0 / b;
    double h = d;
    for (int i = 1; i < kMostTerms; ++i) {
        const double an = -i * (i - a);
        b += 2.0;
        d = an * d + b;
        if (std::fabs(d) < kTiny) {
            d = kTiny;
        }
        c = b + an / c;
        if (std::fabs(c) < kTiny) {
            c = kTiny;
        }
        d = 1.0 / d;
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1.0) < kEpsilon) {
            break;
        }
    }
    return std::exp(-x + a * std::log(x) - logGamma(a)) * h;
}

}  // namespace

void regularizedGamma(double a, double x, double &p, double &q) {
    if (!(x > 0.0)) {
        p = 0.0;
        q = 1.0;
    } else if (x == std::numeric_limits<double>::infinity()) {
        p = 1.0;
        q = 0.0;
    } else if (x < a + 1.0) {
        p = lowerSeries(a, x);
        q = 1.0 - p;
    } else {
        q = upperFraction(a, x);
        p = 1.0 - q;
    }
}

// Bisection on s = log x of P(a, e^s) = p (P increases with x), then Newton
// steps on s with dP/ds = x g(x) = exp(a s - e^s - log Gamma(a)) to polish the
// last bits. Bisection alone is slow but cannot fail, whatever a and p.
double gammaQuantile(double a, double p) {
    if (!(p > 0.0)) {
        return 0.0;
    }
    if (!(p < 1.0)) {
        return std::numeric_limits<double>::infinity();
    }
    double lo = kLogSmallest;
    double hi = std::log(a + 50.0 * std::sqrt(a) + 800.0);
    for (int i = 0; i < kBisections && hi - lo > 1e-15 * (1.0 + std::fabs(lo)); ++i) {
        const double mid = 0.5 * (lo + hi);
        double lower = 0.0;
        double upper = 0.0;
        regularizedGamma(a, std::exp(mid), lower, upper);
        if (lower < p) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    double s = 0.5 * (lo + hi);
    for (int i = 0; i < 3; ++i) {
        double lower = 0.0;
        double upper = 0.0;
        regularizedGamma(a, std::exp(s), lower, upper);
        const double slope = std::exp(a * s - std::exp(s) - logGamma(a));
        const double difference = p < 0.5 ? lower - p : (1.0 - p) - upper;
        if (!(slope > 0.0)) {
            break;
        }
        const double next = s - difference / slope;
        if (!(next >= lo - 1e-12 && next <= hi + 1e-12)) {
            break;
        }
        s = next;
    }
    return std::exp(s);
}

}  // namespace tarnwick_inference
