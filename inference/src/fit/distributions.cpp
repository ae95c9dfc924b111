/*
 * Turns test statistics into tail probabilities, and probabilities back into quantiles, for
 * normal, chi-square, fair-coin binomial and Student distributions. The normal and chi-square
 * tails come straight from erfc, while the binomial and finite-df Student ones go through the
 * regularized incomplete beta function, a log-gamma prefactor times a continued fraction. The
 * Student critical value starts from the normal quantile and inverts the two-sided tail by
 * bisection.
 */
#include "fit/distributions.hpp"

#include <cmath>
#include <limits>
#include <mutex>

namespace tarnwick_inference {
namespace {

// Wichura's algorithm AS 241 (PPND16): rational approximations of Phi^-1 in
// three ranges of p, accurate to about 1e-16.
double ppnd16(double p) {
    const double q = p - 0.5;
    // The central range is p from 0.075 to 0.925; 0.180625 is 0.425 squared, so r reaches 0 at its
    // edges.
    if (std::fabs(q) <= 0.425) {
        const double r = 0.180625 - q * q;
        return q *
               (((((((r * 2509.0809287301226727 + 33430.575583588128105) * r +
                     67265.770927008700853) *
                        r +
                    45921.953931549871457) *
                       r +
                   13731.693765509461125) *
                      r +
                  1971.5909503065514427) *
                     r +
                 133.14166789178437745) *
                    r +
                3.387132872796366608) /
               (((((((r * 5226.495278852545925 + 28729.085735721942674) * r +
                     39307.89580009271061) *
                        r +
                    21213.794301586595867) *
                       r +
                   5394.1960214247511077) *
                      r +
                  687.1870074920579083) *
                     r +
                 42.313330701600911252) *
                    r +
                1.0);
    }
    // The tails work on the smaller of p and 1 - p: p = 0.975 gives 0.025, then r = 1.9206, and
    // the first branch returns about 1.96. r passes 5 once that tail drops below exp(-25), about
    // 1.4e-11.
    double r = q < 0.0 ? p : 1.0 - p;
    r = std::sqrt(-std::log(r));
    double value = 0.0;
    if (r <= 5.0) {
        r -= 1.6;
        value = (((((((r * 7.7454501427834140764e-4 + 0.0227238449892691845833) * r +
                      0.24178072517745061177) *
                         r +
                     1.27045825245236838258) *
                        r +
                    3.64784832476320460504) *
                       r +
                   5.7694972214606914055) *
                      r +
                  4.6303378461565452959) *
                     r +
                 1.42343711074968357734) /
                (((((((r * 1.05075007164441684324e-9 + 5.475938084995344946e-4) * r +
                      0.0151986665636164571966) *
                         r +
                     0.14810397642748007459) *
                        r +
                    0.68976733498510000455) *
                       r +
                   1.6763848301838038494) *
                      r +
                  2.05319162663775882187) *
                     r +
                 1.0);
    } else {
        r -= 5.0;
        value = (((((((r * 2.01033439929228813265e-7 + 2.71155556874348757815e-5) * r +
                      0.0012426609473880784386) *
                         r +
                     0.026532189526576123093) *
                        r +
                    0.29656057182850489123) *
                       r +
                   1.7848265399172913358) *
                      r +
                  5.4637849111641143699) *
                     r +
                 6.6579046435011037772) /
                (((((((r * 2.04426310338993978564e-15 + 1.4215117583164458887e-7) * r +
                      1.8463183175100546818e-5) *
                         r +
                     7.868691311456132591e-4) *
                        r +
                    0.0148753612908506148525) *
                       r +
                   0.13692988092273580531) *
                      r +
                  0.59983220655588793769) *
                     r +
                 1.0);
    }
    return q < 0.0 ? -value : value;
}

// The continued fraction of the regularized incomplete beta function
// I_x(a, b), evaluated by the modified Lentz method; converges fast for
// x < (a + 1) / (a + b + 2).
double betaContinuedFraction(double a, double b, double x) {
    constexpr double tiny = 1e-300;
    constexpr double epsilon = 1e-16;
    const double qab = a + b;
    const double qap = a + 1.0;
    const double qam = a - 1.0;
    double c = 1.0;
    double d = 1.0 - qab * x / qap;
    // Keeps a zero denominator from being inverted; the same floor guards c and d at both steps of
    // the loop.
    d = std::fabs(d) < tiny ? tiny : d;
    d = 1.0 / d;
    double h = d;
    for (int m = 1; m <= 10000000; ++m) {
        const double m2 = 2.0 * m;
        double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
        d = 1.0 + aa * d;
        d = std::fabs(d) < tiny ? tiny : d;
        c = 1.0 + aa / c;
        c = std::fabs(c) < tiny ? tiny : c;
        d = 1.0 / d;
        h *= d * c;
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
        d = 1.0 + aa * d;
        d = std::fabs(d) < tiny ? tiny : d;
        c = 1.0 + aa / c;
        c = std::fabs(c) < tiny ? tiny : c;
        d = 1.0 / d;
        const double delta = d * c;
        h *= delta;
        // The nearest double below 1 is 1.1e-16 away, so this holds only when delta is exactly 1;
        // at the loop's cap h is returned as it stands.
        if (std::fabs(delta - 1.0) < epsilon) {
            break;
        }
    }
    return h;
}

// log Gamma(x) without the sign that std::lgamma leaves in the global
// signgam, so that fits on several threads do not race on it.
double logGamma(double x) {
#if defined(__GLIBC__) || defined(__APPLE__) || defined(__FreeBSD__)
    int sign = 0;
    return lgamma_r(x, &sign);
#else
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard(lock);
    return std::lgamma(x);
#endif
}

// I_x(a, b), the regularized incomplete beta function.
double regularizedBeta(double a, double b, double x) {
    if (x <= 0.0) {
        return 0.0;
    }
    if (x >= 1.0) {
        return 1.0;
    }
    // The prefactor x^a (1 - x)^b / B(a, b) is formed in logs because Gamma itself overflows a
    // double past about 171; the early returns keep log(0) out.
    const double logFront =
        logGamma(a + b) - logGamma(a) - logGamma(b) + a * std::log(x) + b * std::log1p(-x);
    const double front = std::exp(logFront);
    if (x < (a + 1.0) / (a + b + 2.0)) {
        return front * betaContinuedFraction(a, b, x) / a;
    }
    // I_x(a, b) = 1 - I_{1-x}(b, a) moves x to the side where the fraction converges fast; the
    // swap leaves front unchanged.
    return 1.0 - front * betaContinuedFraction(b, a, 1.0 - x) / b;
}

}  // namespace

double normalQuantile(double p) {
    // Negated so that a NaN lands here too and comes back as NaN.
    if (!(p > 0.0 && p < 1.0)) {
        return p == 0.0 ? -std::numeric_limits<double>::infinity()
                        : (p == 1.0 ? std::numeric_limits<double>::infinity()
                                    : std::numeric_limits<double>::quiet_NaN());
    }
    return ppnd16(p);
}

double normalUpperTail(double z) { return 0.5 * std::erfc(z / std::sqrt(2.0)); }

// x is a squared standard normal, so its tail is both normal tails beyond sqrt(x): 3.84 gives
// about 0.05.
double chiSquare1UpperTail(double x) { return x <= 0.0 ? 1.0 : std::erfc(std::sqrt(x / 2.0)); }

// Doubles the smaller tail of k successes in m fair trials: k = 2, m = 10 gives 2 * 56/1024, about
// 0.109. An even split, or k = m = 0, returns 1 before the beta function is reached.
double binomialHalfTwoSided(double k, double m) {
    const double j = k < m - k ? k : m - k;
    if (2.0 * j >= m) {
        return 1.0;
    }
    // P(X <= j) = I_{1/2}(m - j, j + 1).
    const double tail = regularizedBeta(m - j, j + 1.0, 0.5);
    const double p = 2.0 * tail;
    return p < 1.0 ? p : 1.0;
}

double studentTwoSided(double t, double df) {
    if (std::isnan(t) || !(df > 0.0)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // The ratio below would be infinity over infinity, so the normal limit is used.
    if (std::isinf(df)) {
        return std::erfc(std::fabs(t) / std::sqrt(2.0));
    }
    // With df = 1 and t = 1 this is I_{1/2}(1/2, 1/2) = 0.5; t = 0 gives 1 and an infinite t gives
    // 0.
    return regularizedBeta(df / 2.0, 0.5, df / (df + t * t));
}

double studentCritical(double level, double df) {
    if (!(level > 0.0 && level < 1.0) || !(df > 0.0)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const double normal = normalQuantile(0.5 + level / 2.0);
    if (std::isinf(df)) {
        return normal;
    }
    const double tail = 1.0 - level;
    // The t quantile lies above the normal one; widen until it is bracketed.
    double low = normal;
    // For level 0.95 and df = 1 the bracket grows from 1.96..3.92 to 7.84..15.68, around the
    // answer 12.71.
    double high = 2.0 * normal;
    while (studentTwoSided(high, df) > tail) {
        low = high;
        high *= 2.0;
    }
    // The tail shrinks as t grows, so a tail still too large raises low and otherwise high comes
    // down; the width test is relative to high.
    for (int i = 0; i < 200 && high - low > 1e-15 * high; ++i) {
        const double middle = 0.5 * (low + high);
        (studentTwoSided(middle, df) > tail ? low : high) = middle;
    }
    return 0.5 * (low + high);
}

}  // namespace tarnwick_inference
