#include "scan/context.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "scan/window_fit.hpp"

namespace tarnwick_inference {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kBetaTerms = 300;
constexpr double kBetaTolerance = 1e-15;
constexpr double kTiny = 1e-300;

double clampAway(double v) { return std::fabs(v) < kTiny ? kTiny : v; }

// The continued fraction of the regularised incomplete beta function,
// evaluated by the modified Lentz method; it converges fast for
// x < (a + 1) / (a + b + 2).
double betaFraction(double a, double b, double x) {
    double c = 1.0;
    double d = 1.0 / clampAway(1.0 - (a + b) * x / (a + 1.0));
    double h = d;
    for (int m = 1; m <= kBetaTerms; ++m) {
        const double m2 = 2.0 * m;
        const double even = m * (b - m) * x / ((a + m2 - 1.0) * (a + m2));
        d = 1.0 / clampAway(1.0 + even * d);
        c = clampAway(1.0 + even / c);
        h *= d * c;
        const double odd = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1.0));
        d = 1.0 / clampAway(1.0 + odd * d);
        c = clampAway(1.0 + odd / c);
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1.0) < kBetaTolerance) {
            break;
        }
    }
    return h;
}

// I_x(a, b) from its continued fraction, through the symmetry
// I_x(a, b) = 1 - I_{1-x}(b, a) where that converges faster.
double regularisedBeta(double a, double b, double x) {
    if (x <= 0.0) {
        return 0.0;
    }
    if (x >= 1.0) {
        return 1.0;
    }
    const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                                  a * std::log(x) + b * std::log1p(-x));
    if (x < (a + 1.0) / (a + b + 2.0)) {
        return front * betaFraction(a, b, x) / a;
    }
    return 1.0 - front * betaFraction(b, a, 1.0 - x) / b;
}

}  // namespace

double studentTwoSided(double t, double df) {
    if (std::isnan(t) || !(df > 0.0)) {
        return kNaN;
    }
    if (std::isinf(df)) {
        return std::erfc(std::fabs(t) / std::sqrt(2.0));
    }
    return regularisedBeta(df / 2.0, 0.5, df / (df + t * t));
}

std::vector<double> benjaminiHochberg(const std::vector<double> &p) {
    std::vector<size_t> order;
    for (size_t i = 0; i < p.size(); ++i) {
        if (std::isfinite(p[i])) {
            order.push_back(i);
        }
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return p[a] < p[b]; });
    std::vector<double> q(p.size(), kNaN);
    const double m = static_cast<double>(order.size());
    double running = 1.0;
    for (size_t rank = order.size(); rank > 0; --rank) {
        const size_t i = order[rank - 1];
        running = std::min(running, m * p[i] / static_cast<double>(rank));
        q[i] = running;
    }
    return q;
}

FitResult genomeFit(const std::vector<double> &tiles) {
    FitResult result;
    result.fill(kNaN);
    std::vector<double> blocks;
    for (size_t b = 0; b + TARNWICK_CLASSES <= tiles.size(); b += TARNWICK_CLASSES) {
        const double sites =
            std::accumulate(tiles.begin() + static_cast<std::ptrdiff_t>(b),
                            tiles.begin() + static_cast<std::ptrdiff_t>(b) + TARNWICK_CLASSES, 0.0);
        if (sites > 0.0) {
            blocks.insert(blocks.end(), tiles.begin() + static_cast<std::ptrdiff_t>(b),
                          tiles.begin() + static_cast<std::ptrdiff_t>(b) + TARNWICK_CLASSES);
        }
    }
    if (blocks.empty()) {
        return result;
    }
    FitResult fitted;
    const int status = callFit(blocks, fitted.data());
    return status == TARNWICK_OK ? fitted : result;
}

}  // namespace tarnwick_inference
