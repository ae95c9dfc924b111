// An independent maximiser of the composite likelihood for the tests: every
// combination of a dense logarithmic grid of each free parameter (with its
// boundary value, 0 or the least theta, among them) evaluated through the
// module's probabilities, then a pattern search from the best grid points.
// It shares nothing with the fit's climbs, starts or faces, so a fit that
// stops below it has stopped at a wrong corner.
#ifndef TARNWICK_TESTS_FIT_DENSE_SEARCH_HPP
#define TARNWICK_TESTS_FIT_DENSE_SEARCH_HPP

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "fitting.hpp"

namespace tarnwick_test {

inline constexpr double kLeastTheta = 1e-7;
// The search stays below this many times the scale of the tree.
inline constexpr double kWidest = 100.0;
// Sweeps of the pattern search at one step length, at most.
inline constexpr int kSweeps = 10;

// sum_k n_k log p_k at x, or minus infinity where the module refuses x.
inline double logLikelihood(const Counts &n, const std::array<double, 4> &x) {
    std::array<double, 5> p{};
    const int one = 1;
    const int trace = 0;
    int status = -1;
    int where[2];
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    tarnwick_probabilities(&one, &x[0], &x[1], &x[2], &x[3], &trace, p.data(), &status, where,
                           message, &size);
    if (status != TARNWICK_OK) {
        return -std::numeric_limits<double>::infinity();
    }
    double sum = 0.0;
    for (int k = 0; k < 5; ++k) {
        if (n[k] > 0.0) {
            if (!(p[k] > 0.0)) {
                return -std::numeric_limits<double>::infinity();
            }
            sum += n[k] * std::log(p[k]);
        }
    }
    return sum;
}

// The same at many points, in one batch call of the module (minus infinity
// where a probability is not positive).
inline std::vector<double> logLikelihoods(const Counts &n,
                                          const std::vector<std::array<double, 4>> &points) {
    const int count = static_cast<int>(points.size());
    std::vector<double> columns[4];
    for (int j = 0; j < 4; ++j) {
        for (const auto &x : points) {
            columns[j].push_back(x[j]);
        }
    }
    std::vector<double> p(5 * points.size());
    const int trace = 0;
    int status = -1;
    int where[2];
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    tarnwick_probabilities(&count, columns[0].data(), columns[1].data(), columns[2].data(),
                           columns[3].data(), &trace, p.data(), &status, where, message, &size);
    std::vector<double> out(points.size(), -std::numeric_limits<double>::infinity());
    if (status != TARNWICK_OK) {
        return out;
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        double sum = 0.0;
        for (int k = 0; k < 5; ++k) {
            const double pk = p[k * points.size() + i];
            sum += n[k] > 0.0 ? n[k] * std::log(pk) : 0.0;
        }
        if (!std::isnan(sum)) {
            out[i] = sum;
        }
    }
    return out;
}

struct SearchResult {
    std::array<double, 4> x;
    double logLikelihood;
};

// The free parameters of a fitting mode (a tied theta is parameter 2 and
// copied to 3) and the fixed value in place.
inline SearchResult denseSearch(const Counts &n, int mode, double fixed, double scale) {
    std::vector<int> free;
    std::array<double, 4> base{};
    const bool tied = mode == TARNWICK_FIT_ONE_THETA || mode == TARNWICK_FIT_FIXED_THETA;
    switch (mode) {
        case TARNWICK_FIT_ONE_THETA:
            free = {0, 1, 2};
            break;
        case TARNWICK_FIT_FIXED_THETA:
            free = {0, 1};
            base[2] = base[3] = fixed;
            break;
        case TARNWICK_FIT_FIX_THETA_ROOT:
            free = {0, 1, 3};
            base[2] = fixed;
            break;
        case TARNWICK_FIT_FIX_THETA_INNER:
            free = {0, 1, 2};
            base[3] = fixed;
            break;
        case TARNWICK_FIT_FIX_T12:
            free = {0, 2, 3};
            base[1] = fixed;
            break;
        default:
            free = {1, 2, 3};
            base[0] = fixed;
            break;
    }
    auto floorOf = [](int i) { return i >= 2 ? kLeastTheta : 0.0; };
    // 30 values per parameter from 1e-5 to 30 times the scale, and the boundary.
    std::vector<double> values{0.0};
    for (int i = 0; i < 30; ++i) {
        values.push_back(scale * 1e-5 * std::pow(3e6, i / 29.0));
    }
    // The grid in one batch call of the module.
    std::vector<std::array<double, 4>> points;
    std::array<std::size_t, 3> at{};
    const std::size_t d = free.size();
    for (;;) {
        std::array<double, 4> x = base;
        for (std::size_t k = 0; k < d; ++k) {
            x[free[k]] = std::max(values[at[k]], floorOf(free[k]));
        }
        if (tied) {
            x[3] = x[2];
        }
        points.push_back(x);
        std::size_t k = 0;
        while (k < d && ++at[k] == values.size()) {
            at[k++] = 0;
        }
        if (k == d) {
            break;
        }
    }
    const std::vector<double> logs = logLikelihoods(n, points);
    std::vector<std::pair<double, std::array<double, 4>>> grid;
    for (std::size_t i = 0; i < points.size(); ++i) {
        grid.emplace_back(logs[i], points[i]);
    }
    std::sort(grid.begin(), grid.end(),
              [](const auto &a, const auto &b) { return a.first > b.first; });
    SearchResult best{grid[0].second, grid[0].first};
    for (std::size_t g = 0; g < 3 && g < grid.size(); ++g) {
        std::array<double, 4> x = grid[g].second;
        double value = grid[g].first;
        // Pattern search on the log scale, every move of a sweep in one
        // batch; a parameter may also step to its boundary.
        for (double h = 0.5; h > 1e-8; h *= 0.5) {
            bool improved = true;
            for (int sweep = 0; improved && sweep < kSweeps; ++sweep) {
                improved = false;
                std::vector<std::array<double, 4>> moves;
                for (const int i : free) {
                    const double now = x[i] > floorOf(i) ? x[i] : scale * 1e-6;
                    for (const double candidate :
                         {now * std::exp(h), now * std::exp(-h), floorOf(i)}) {
                        if (candidate <= kWidest * scale) {
                            std::array<double, 4> y = x;
                            y[i] = candidate;
                            if (tied) {
                                y[3] = y[2];
                            }
                            moves.push_back(y);
                        }
                    }
                }
                const std::vector<double> values = logLikelihoods(n, moves);
                for (std::size_t m = 0; m < moves.size(); ++m) {
                    if (values[m] > value) {
                        value = values[m];
                        x = moves[m];
                        improved = true;
                    }
                }
            }
        }
        if (value > best.logLikelihood) {
            best = {x, value};
        }
    }
    if (tied) {
        best.x[3] = best.x[2];
    }
    return best;
}

}  // namespace tarnwick_test

#endif
