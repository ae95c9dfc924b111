// Calls of the inference library as the tests make them: expected counts
// n p(theta) from the module, and fits with their result fields by name.
#ifndef TARNWICK_TESTS_FIT_FITTING_HPP
#define TARNWICK_TESTS_FIT_FITTING_HPP

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tarnwick_inference.h"

namespace tarnwick_test {

using Counts = std::array<double, 5>;

struct Truth {
    double tau;
    double t12;
    double thetaRoot;
    double thetaInner;
};

// The five probabilities of the module for one parameter set.
inline std::array<double, 5> probabilities(const Truth &x) {
    std::array<double, 5> p{};
    const int n = 1;
    const int trace = 0;
    int status = -1;
    int where[2] = {-1, -1};
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    tarnwick_probabilities(&n, &x.tau, &x.t12, &x.thetaRoot, &x.thetaInner, &trace, p.data(),
                           &status, where, message, &size);
    EXPECT_EQ(status, TARNWICK_OK) << message;
    return p;
}

// Noise-free counts: n p(theta), not rounded.
inline Counts expectedCounts(const Truth &x, double sites) {
    const std::array<double, 5> p = probabilities(x);
    Counts c{};
    for (int k = 0; k < 5; ++k) {
        c[k] = sites * p[k];
    }
    return c;
}

struct Fit {
    int status = -1;
    std::string message;
    std::array<double, TARNWICK_FIT_RESULT_SIZE> result{};

    double operator[](int field) const { return result[field]; }
    double estimate(int param) const { return result[TARNWICK_FIT_ESTIMATE + param]; }
    double wald(int param) const { return result[TARNWICK_FIT_SE_WALD + param]; }
    bool atBoundary(int param) const { return result[TARNWICK_FIT_AT_BOUNDARY + param] != 0.0; }
};

struct Settings {
    int mode = TARNWICK_FIT_ONE_THETA;
    double fixed = 0.0;
    int bootstrap = 0;
    double seed = 1.0;
    double level = 0.95;
    int omit = 0;  // TARNWICK_FIT_OMIT_* bits, through tarnwick_fit_omitting
};

// Blocks of five counts laid out as the entries take them: counts[5 * b + k].
inline std::vector<double> flattened(const std::vector<Counts> &blocks) {
    std::vector<double> flat;
    for (const Counts &b : blocks) {
        flat.insert(flat.end(), b.begin(), b.end());
    }
    return flat;
}

// The fit of blocks laid out as the entries take them.
inline Fit fitFlat(const std::vector<double> &flat, const Settings &s = {}) {
    Fit f;
    const int count = static_cast<int>(flat.size() / 5);
    const int trace = 0;
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    if (s.omit == 0) {
        tarnwick_fit(&count, flat.data(), &s.mode, &s.fixed, &s.bootstrap, &s.seed, &s.level,
                     &trace, f.result.data(), &f.status, message, &size);
    } else {
        tarnwick_fit_omitting(&count, flat.data(), &s.mode, &s.fixed, &s.bootstrap, &s.seed,
                              &s.level, &trace, &s.omit, f.result.data(), &f.status, message,
                              &size);
    }
    f.message = message;
    return f;
}

inline Fit fitBlocks(const std::vector<Counts> &blocks, const Settings &s = {}) {
    return fitFlat(flattened(blocks), s);
}

inline Fit fitCounts(const Counts &counts, const Settings &s = {}) {
    return fitBlocks({counts}, s);
}

}  // namespace tarnwick_test

#endif
