// The tally of a coverage study: how often an interval holds the truth, and
// the mean of the estimates with its Monte Carlo error.
#ifndef TARNWICK_TESTS_COVERAGE_HPP
#define TARNWICK_TESTS_COVERAGE_HPP

#include <cmath>

namespace tarnwick_test {

struct Coverage {
    int replicates = 0;
    int covered = 0;
    double sum = 0.0;
    double sumSquares = 0.0;

    void add(double estimate, double lower, double upper, double truth) {
        ++replicates;
        covered += lower <= truth && truth <= upper ? 1 : 0;
        sum += estimate;
        sumSquares += estimate * estimate;
    }
    double rate() const { return static_cast<double>(covered) / replicates; }
    double mean() const { return sum / replicates; }
    // The Monte Carlo error of the mean estimate.
    double meanError() const {
        const double m = mean();
        return std::sqrt((sumSquares / replicates - m * m) / replicates);
    }
};

}  // namespace tarnwick_test

#endif
