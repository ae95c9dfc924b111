// The discrete gamma distribution of rates computed the slow, direct way,
// apart from the library: the gamma density of shape alpha and mean 1
// integrated by composite Gauss-Legendre quadrature in s = log r (where it
// is smooth for every shape), its category boundaries found by bisection on
// that integral, and each category's mean rate as the integral of r g(r)
// over it.
#ifndef TARNWICK_TESTS_RATES_GAMMA_QUADRATURE_HPP
#define TARNWICK_TESTS_RATES_GAMMA_QUADRATURE_HPP

#include <cmath>
#include <vector>

namespace tarnwick_test {

class GammaQuadrature {
public:
    explicit GammaQuadrature(double alpha) : alpha_(alpha) {
        legendre();
        // The density in s, alpha s - alpha e^s, falls below e^-45 of its
        // peak outside [lo, hi].
        lo_ = -45.0 / alpha;
        hi_ = std::log(60.0 / alpha + 60.0);
        const int panels = static_cast<int>(std::ceil((hi_ - lo_) / kPanel));
        width_ = (hi_ - lo_) / panels;
        mass_.assign(static_cast<std::size_t>(panels) + 1, 0.0);
        first_.assign(static_cast<std::size_t>(panels) + 1, 0.0);
        for (int i = 0; i < panels; ++i) {
            const double a = lo_ + i * width_;
            mass_[i + 1] = mass_[i] + integral(a, a + width_, 0);
            first_[i + 1] = first_[i] + integral(a, a + width_, 1);
        }
    }

    // P(R <= e^s) and E[R; R <= e^s] under the density normalized by quadrature.
    double cdf(double s) const { return partial(s, mass_, 0) / mass_.back(); }
    double firstMoment(double s) const { return partial(s, first_, 1) / mass_.back(); }

    // The log of the p-quantile of the rate, by bisection on cdf.
    double logQuantile(double p) const {
        double a = lo_;
        double b = hi_;
        for (int i = 0; i < 200 && b - a > 1e-15 * (1.0 + std::fabs(a)); ++i) {
            const double mid = 0.5 * (a + b);
            (cdf(mid) < p ? a : b) = mid;
        }
        return 0.5 * (a + b);
    }

    // The K categories' mean rates (median rates rescaled to mean 1 when `median`).
    std::vector<double> categoryRates(int k, bool median) const {
        std::vector<double> rates;
        if (median) {
            double sum = 0.0;
            for (int i = 0; i < k; ++i) {
                rates.push_back(std::exp(logQuantile((2.0 * i + 1.0) / (2.0 * k))));
                sum += rates.back();
            }
            for (double &r : rates) {
                r *= k / sum;
            }
            return rates;
        }
        double below = 0.0;
        for (int i = 1; i <= k; ++i) {
            const double upTo = i == k ? firstMoment(hi_) : firstMoment(logQuantile(1.0 * i / k));
            rates.push_back(k * (upTo - below));
            below = upTo;
        }
        return rates;
    }

private:
    static constexpr int kNodes = 16;
    static constexpr double kPanel = 0.05;

    // The density of log r up to its constant, times r^moment.
    double integrand(double s, int moment) const {
        return std::exp((alpha_ + moment) * s - alpha_ * std::exp(s));
    }

    double integral(double a, double b, int moment) const {
        const double half = 0.5 * (b - a);
        const double middle = 0.5 * (a + b);
        double sum = 0.0;
        for (int j = 0; j < kNodes; ++j) {
            sum += weights_[j] * integrand(middle + half * nodes_[j], moment);
        }
        return sum * half;
    }

    double partial(double s, const std::vector<double> &table, int moment) const {
        if (s <= lo_) {
            return 0.0;
        }
        if (s >= hi_) {
            return table.back();
        }
        const auto i = static_cast<std::size_t>((s - lo_) / width_);
        const double a = lo_ + static_cast<double>(i) * width_;
        return table[i] + integral(a, s, moment);
    }

    // P_n(x) and P_n'(x) by the three-term recurrence.
    static void legendreAt(double x, double &value, double &derivative) {
        double p0 = 1.0;
        double p1 = x;
        for (int n = 2; n <= kNodes; ++n) {
            const double p2 = ((2.0 * n - 1.0) * x * p1 - (n - 1.0) * p0) / n;
            p0 = p1;
            p1 = p2;
        }
        value = p1;
        derivative = kNodes * (x * p1 - p0) / (x * x - 1.0);
    }

    // Gauss-Legendre nodes and weights by Newton's method on P_n.
    void legendre() {
        const double pi = std::acos(-1.0);
        for (int i = 0; i < kNodes; ++i) {
            double x = std::cos(pi * (i + 0.75) / (kNodes + 0.5));
            double value = 0.0;
            double derivative = 0.0;
            for (int step = 0; step < 100; ++step) {
                legendreAt(x, value, derivative);
                const double next = x - value / derivative;
                const bool done = std::fabs(next - x) < 1e-16;
                x = next;
                if (done) {
                    break;
                }
            }
            legendreAt(x, value, derivative);
            nodes_[i] = x;
            weights_[i] = 2.0 / ((1.0 - x * x) * derivative * derivative);
        }
    }

    double alpha_;
    double lo_ = 0.0;
    double hi_ = 0.0;
    double width_ = 0.0;
    double nodes_[kNodes] = {};
    double weights_[kNodes] = {};
    std::vector<double> mass_;
    std::vector<double> first_;
};

}  // namespace tarnwick_test

#endif
