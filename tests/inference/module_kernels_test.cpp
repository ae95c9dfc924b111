// The inference library evaluates the module's kernels without trace lines
// and leaves the process's standard output alone: what another thread
// prints meanwhile is kept, and a traced call prints tripleProb's lines.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bits.hpp"
#include "capture.hpp"
#include "tarnwick.h"
#include "tarnwick_inference.h"

namespace {

// Feeds the same parameter sets to tarnwick_probabilities in one batch and to tripleProb one set
// at a time, then compares the numbers and the captured text. The vectors of a Sets run in
// parallel: index i across all four is one parameter set. Each test builds its input with someSets
// and makes its library calls through probabilities, inside a capture of standard output.
struct Sets {
    std::vector<double> tau, t12, thetaRoot, thetaInner;
};

// The cycle lengths 17, 5, 11 and 7 share no factor, so a combination recurs only after 6545 sets.
// Every fifth t12 is 0; the other parameters stay positive.
Sets someSets(int n) {
    Sets s;
    for (int i = 0; i < n; ++i) {
        s.tau.push_back(0.001 * (i % 17 + 1));
        s.t12.push_back(0.002 * (i % 5));
        s.thetaRoot.push_back(0.001 + 0.0004 * (i % 11));
        s.thetaInner.push_back(0.002 + 0.0003 * (i % 7));
    }
    return s;
}

// tarnwick_probabilities of the sets, with or without the trace lines.
std::vector<double> probabilities(const Sets &s, int trace) {
    const int n = static_cast<int>(s.tau.size());
    // Five values per set, grouped by value and not by set: value k of set i sits at k * n + i, so
    // with n = 40 value 2 of set 3 is p[83].
    std::vector<double> p(static_cast<std::size_t>(5 * n));
    int status = -1;
    int where[2] = {0, 0};
    char message[256];
    const int size = sizeof message;
    tarnwick_probabilities(&n, s.tau.data(), s.t12.data(), s.thetaRoot.data(), s.thetaInner.data(),
                           &trace, p.data(), &status, where, message, &size);
    // An ASSERT cannot be used in a function that returns a value, so p is returned even after a
    // failure.
    EXPECT_EQ(status, TARNWICK_OK) << message;
    return p;
}

TEST(ModuleKernels, QuietProbabilitiesHaveTripleProbsBitsAndPrintNothing) {
    const Sets s = someSets(40);
    std::vector<double> quiet;
    const std::string printed = tarnwick_test::captureStdout([&] { quiet = probabilities(s, 0); });
    EXPECT_EQ(printed, "");
    std::vector<double> module(quiet.size());
    const std::string traced = tarnwick_test::captureStdout([&] {
        for (std::size_t i = 0; i < s.tau.size(); ++i) {
            double r[5];
            tripleProb(&s.tau[i], &s.t12[i], &s.thetaRoot[i], &s.thetaInner[i], &r[0], &r[1], &r[2],
                       &r[3], &r[4]);
            for (std::size_t k = 0; k < 5; ++k) {
                module[k * s.tau.size() + i] = r[k];
            }
        }
    });
    for (std::size_t j = 0; j < quiet.size(); ++j) {
        EXPECT_TRUE(tarnwick_test::sameBits(quiet[j], module[j])) << "value " << j;
    }
    // Three lines per set, 120 here, also show that the capture does catch output, which gives the
    // empty quiet text its meaning.
    EXPECT_EQ(tarnwick_test::lines(traced).size(), 3 * s.tau.size());
}

TEST(ModuleKernels, TracedProbabilitiesPrintTripleProbsLinesInItsOrder) {
    const Sets s = someSets(6);
    const std::string library = tarnwick_test::captureStdout([&] { probabilities(s, 1); });
    const std::string module = tarnwick_test::captureStdout([&] {
        for (std::size_t i = 0; i < s.tau.size(); ++i) {
            double r[5];
            tripleProb(&s.tau[i], &s.t12[i], &s.thetaRoot[i], &s.thetaInner[i], &r[0], &r[1], &r[2],
                       &r[3], &r[4]);
        }
    });
    EXPECT_EQ(library, module);
    // Rules out two equal but empty texts: 6 sets of 3 lines.
    EXPECT_EQ(tarnwick_test::lines(library).size(), 18u);
}

TEST(ModuleKernels, WhatAnotherThreadPrintsDuringQuietCallsIsKept) {
    const Sets s = someSets(2000);
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    // Needs no atomic: only the printer touches it until join, and the checks read it afterwards.
    long written = 0;
    const std::string out = tarnwick_test::captureStdout([&] {
        std::thread printer([&] {
            while (!done.load()) {
                std::printf("line %ld\n", written++);
                started.store(true);
            }
        });
        // Without this wait the quiet calls could finish before the printer's first line, and
        // nothing would overlap.
        while (!started.load()) {
            std::this_thread::yield();
        }
        for (int round = 0; round < 20; ++round) {
            probabilities(s, 0);
        }
        // Must precede join, as the printer loops until it sees done. Joining inside the capture
        // keeps the last lines in out.
        done.store(true);
        printer.join();
    });
    const std::vector<std::string> got = tarnwick_test::lines(out);
    // Fatal, because the loop below indexes got up to written.
    ASSERT_EQ(static_cast<long>(got.size()), written);
    for (long i = 0; i < written; ++i) {
        ASSERT_EQ(got[static_cast<std::size_t>(i)], "line " + std::to_string(i));
    }
}

}  // namespace
