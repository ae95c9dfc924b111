// What the tests of the command-line host share: the shape of its output,
// how a refusal looks, and the module and the inference library as the host
// uses them, to hold its output to.
#ifndef TARNWICK_TESTS_CLI_HOST_HPP
#define TARNWICK_TESTS_CLI_HOST_HPP

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "module.hpp"
#include "run_host.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_test {

inline const std::string kProbsHeader =
    "tau\tt12\tthetaRoot\tthetaInner\tpxxx\tpxxy\tpyxx\tpxyx\tpxyz";

// The trace line of p1: "P %f %f %f %f %d %f %f %f".
inline const std::regex &traceLine() {
    static const std::regex line(
        R"(P -?\d+\.\d{6} -?\d+\.\d{6} -?\d+\.\d{6} -?\d+\.\d{6} [01] -2\.666667 -2\.666667 -?\d+\.\d{6})");
    return line;
}

inline bool isTraceLine(const std::string &line) { return std::regex_match(line, traceLine()); }

inline size_t traceLinesIn(const std::vector<std::string> &lines) {
    size_t n = 0;
    for (const std::string &line : lines) {
        n += isTraceLine(line) ? 1 : 0;
    }
    return n;
}

// A bad-input run: status 2, nothing on standard output, and exactly one line
// on standard error that names what is wrong.
inline void expectRejected(const HostRun &run, const std::string &mentions) {
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(run.errLines().size(), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("tarnwick: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(mentions), std::string::npos) << run.err;
}

inline std::vector<std::string> fields(const std::string &row) {
    std::vector<std::string> result;
    size_t start = 0;
    for (size_t tab; (tab = row.find('\t', start)) != std::string::npos; start = tab + 1) {
        result.push_back(row.substr(start, tab - start));
    }
    result.push_back(row.substr(start));
    return result;
}

struct BadCall {
    std::vector<std::string> args;
    std::string mentions;
};

inline void PrintTo(const BadCall &call, std::ostream *os) {
    *os << "tarnwick";
    for (const std::string &arg : call.args) {
        *os << " '" << arg << "'";
    }
}

// The five probabilities of the module's tripleProb, called in this process.
inline std::array<double, 5> moduleProbabilities(double tau, double t12, double thetaRoot,
                                                 double thetaInner) {
    using TripleProbFn = void(const double *, const double *, const double *, const double *,
                              double *, double *, double *, double *, double *);
    static TripleProbFn *const tripleProb = module().get<TripleProbFn>("tripleProb");
    std::array<double, 5> p{};
    captureStdout([&] {
        tripleProb(&tau, &t12, &thetaRoot, &thetaInner, &p[0], &p[1], &p[2], &p[3], &p[4]);
    });
    return p;
}

// The library's verdict on a parameter set, and its statement of the region.
inline bool insideRegion(const std::array<double, 4> &p) {
    int status = -1;
    int where[2] = {-1, -1};
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    tarnwick_check_parameters(&p[0], &p[1], &p[2], &p[3], &status, where, message, &size);
    return status == TARNWICK_OK;
}

inline std::string regionText() {
    char text[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof text;
    tarnwick_region_text(text, &size);
    return text;
}

}  // namespace tarnwick_test

#endif
