// Fits with rates that vary among sites, as the rate tests make them:
// noise-free counts from the mixture, and tarnwick_fit_rates with its
// result fields by name.
#ifndef TARNWICK_TESTS_RATES_RATE_FITTING_HPP
#define TARNWICK_TESTS_RATES_RATE_FITTING_HPP

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "fitting.hpp"

namespace tarnwick_test {

struct RateSettings {
    double shape = std::numeric_limits<double>::infinity();
    int categories = 4;
    int median = 0;
    double invariant = 0.0;
    int estimate = TARNWICK_RATES_ESTIMATE_NONE;
};

// n p(theta) of the mixture, not rounded.
inline Counts expectedMixtureCounts(const Truth &x, const RateSettings &r, double sites) {
    std::array<double, 5> p{};
    const int n = 1;
    const int trace = 0;
    int status = -1;
    int where[2] = {-1, -1};
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    tarnwick_probabilities_rates(&n, &x.tau, &x.t12, &x.thetaRoot, &x.thetaInner, &r.shape,
                                 &r.categories, &r.median, &r.invariant, &trace, p.data(), &status,
                                 where, message, &size);
    EXPECT_EQ(status, TARNWICK_OK) << message;
    Counts c{};
    for (int k = 0; k < 5; ++k) {
        c[k] = sites * p[k];
    }
    return c;
}

inline Fit fitRates(const std::vector<Counts> &blocks, const Settings &s, const RateSettings &r) {
    Fit f;
    const std::vector<double> flat = flattened(blocks);
    const int count = static_cast<int>(blocks.size());
    const int trace = 0;
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    tarnwick_fit_rates(&count, flat.data(), &s.mode, &s.fixed, &s.bootstrap, &s.seed, &s.level,
                       &trace, &r.shape, &r.categories, &r.median, &r.invariant, &r.estimate,
                       f.result.data(), &f.status, message, &size);
    f.message = message;
    return f;
}

}  // namespace tarnwick_test

#endif
