// The exports that draw nothing keep no state and take no locks, so calls on
// many threads at once must give the bits that one thread gets. Run under
// ThreadSanitizer, this also shows that they touch no shared memory.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "golden/golden.hpp"
#include "module.hpp"

namespace tarnwick_test {
namespace {

using KernelFn = double(double, double, double, double, double, double);
using CaseFn = double(double, double, double, double, int);
using MatrixFn = double(int, int, int, const double *);

constexpr int kThreads = 16;
constexpr int kRounds = 4;

// The coefficient pairs that the per-case values pass to the kernels, and
// one where a kernel's denominator vanishes.
constexpr double kKernelPairs[][2] = {{0.0, -2.6666666666666665},
                                      {-2.6666666666666665, 0.0},
                                      {-2.6666666666666665, -1.3333333333333333},
                                      {-2.6666666666666665, -4.0},
                                      {1.0, 0.0}};

struct CallExports {
    MatrixFn *findMaxtrixElement = module().get<MatrixFn>("findMaxtrixElement");
    KernelFn *caseIprob = module().get<KernelFn>("caseIprob");
    KernelFn *caseIIprob = module().get<KernelFn>("caseIIprob");
    CaseFn *perCase[4] = {module().get<CaseFn>("p0"), module().get<CaseFn>("p1"),
                          module().get<CaseFn>("p2"), module().get<CaseFn>("p4")};
    tarnwick_golden::Exports patterns = tarnwick_golden::resolveExports(module().handle());
};

// The read-only table that every thread works on: the parameter sets of the
// golden table, and a column-major matrix of their recorded probabilities.
struct SharedInputs {
    std::vector<tarnwick_golden::Params> params;
    std::vector<double> matrix;
    int nrow = tarnwick_golden::kClasses;
};

// Every export that draws nothing, at every input of the table, as the bits
// of its results in a fixed order; `labels`, when given, names each one.
std::vector<std::uint64_t> evaluate(const CallExports &e, const SharedInputs &in,
                                    std::vector<std::string> *labels) {
    std::vector<std::uint64_t> bits;
    auto record = [&](double value, const std::string &label) {
        bits.push_back(tarnwick_golden::bitsOf(value));
        if (labels != nullptr) {
            labels->push_back(label);
        }
    };
    for (std::size_t i = 0; i < in.params.size(); ++i) {
        const tarnwick_golden::Params &p = in.params[i];
        const std::string at = labels != nullptr ? " at " + tarnwick_golden::describe(p) : "";
        for (const auto &pair : kKernelPairs) {
            record(e.caseIprob(p.tau, p.t12, p.thetaRoot, p.thetaInner, pair[0], pair[1]),
                   "caseIprob" + at);
            record(e.caseIIprob(p.tau, p.t12, p.thetaRoot, p.thetaInner, pair[0], pair[1]),
                   "caseIIprob" + at);
        }
        for (int caseII : {0, 1}) {
            for (CaseFn *f : e.perCase) {
                record(f(p.tau, p.t12, p.thetaRoot, p.thetaInner, caseII), "per-case value" + at);
            }
        }
        const tarnwick_golden::Five single = tarnwick_golden::singleResults(e.patterns, p);
        const tarnwick_golden::Five batch = tarnwick_golden::tripleProbResults(e.patterns, p);
        for (int c = 0; c < tarnwick_golden::kClasses; ++c) {
            record(single[c], tarnwick_golden::kClassNames[c] + at);
            record(batch[c], std::string("tripleProb ") + tarnwick_golden::kClassNames[c] + at);
        }
    }
    const int columns = static_cast<int>(in.matrix.size()) / in.nrow;
    for (int col = 1; col <= columns; ++col) {
        for (int row = 1; row <= in.nrow; ++row) {
            record(e.findMaxtrixElement(row, col, in.nrow, in.matrix.data()),
                   "findMaxtrixElement(" + std::to_string(row) + ", " + std::to_string(col) + ")");
        }
    }
    return bits;
}

TEST(ConcurrentCalls, SixteenThreadsOnOneSharedTableGetTheBitsOfOneThread) {
    tarnwick_golden::Table table;
    std::string error;
    ASSERT_TRUE(tarnwick_golden::readTable(TARNWICK_GOLDEN_TABLE, &table, &error)) << error;
    SharedInputs inputs;
    for (const auto &row : table.probabilities) {
        inputs.params.push_back(row.params);
        inputs.matrix.insert(inputs.matrix.end(), row.expected.begin(), row.expected.end());
    }
    const CallExports exports;
    ASSERT_TRUE(exports.patterns.complete());

    std::vector<std::string> labels;
    std::vector<std::uint64_t> alone;
    std::vector<std::vector<std::uint64_t>> results(kThreads * kRounds);
    {
        // p1 and the pattern functions that call it print trace lines; the
        // threads share standard output, which goes nowhere meanwhile.
        tarnwick_golden::SilencedStdout silenced;
        alone = evaluate(exports, inputs, &labels);

        std::atomic<bool> start{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                while (!start.load()) {
                    std::this_thread::yield();
                }
                for (int r = 0; r < kRounds; ++r) {
                    results[t * kRounds + r] = evaluate(exports, inputs, nullptr);
                }
            });
        }
        start.store(true);
        for (std::thread &thread : threads) {
            thread.join();
        }
    }

    for (int run = 0; run < kThreads * kRounds; ++run) {
        ASSERT_EQ(results[run].size(), alone.size());
        for (std::size_t i = 0; i < alone.size(); ++i) {
            ASSERT_EQ(results[run][i], alone[i])
                << labels[i] << " on thread " << run / kRounds << ", round " << run % kRounds;
        }
    }
}

}  // namespace
}  // namespace tarnwick_test
