// The full likelihood of loci: one evaluation of 1,000 distinct loci of
// 1 kb; one evaluation of 10^5 loci of 1 kb simulated from the model at
// human–chimpanzee–gorilla depths (tau 0.004, t12 0.008, theta 0.006); the
// fit of one theta with its intervals to those 10^5 loci on one thread and
// on eight; and the fit of a scan window's 100 loci of 1 kb.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "coalescent_simulator.hpp"
#include "tarnwick_inference.h"

namespace {

constexpr int kLoci = 1000;
constexpr double kSites = 1000.0;

// Loci of 1 kb with few differences, each count vector its own: 1 to 20
// xxy, 0 to 9 of yxx and xyx, 0 to 2 xyz.
std::vector<double> lociCounts() {
    std::vector<double> counts;
    for (int i = 0; i < kLoci; ++i) {
        const double xxy = 1 + i % 20;
        const double yxx = (i / 20) % 10;
        const double xyx = (i / 200) % 5 + i % 3;
        const double xyz = i % 3 == 0 ? 0 : (i / 7) % 3;
        counts.insert(counts.end(), {kSites - xxy - yxx - xyx - xyz, xxy, yxx, xyx, xyz});
    }
    return counts;
}

// `loci` loci of 1 kb, each on its own gene tree, simulated from the model
// at human–chimpanzee–gorilla depths by the test suite's independent
// coalescent simulator (made once per size and kept).
const std::vector<double> &simulatedLoci(int loci) {
    static std::vector<std::vector<double>> made(2);
    std::vector<double> &counts = made[loci > 1000 ? 1 : 0];
    if (counts.empty()) {
        tarnwick_test::CoalescentSimulator simulator({0.004, 0.008, 0.006, 0.006}, 7);
        for (int i = 0; i < loci; ++i) {
            const tarnwick_test::GeneTree tree = simulator.tree();
            double n[5] = {0, 0, 0, 0, 0};
            for (int s = 0; s < static_cast<int>(kSites); ++s) {
                n[simulator.site(tree)] += 1.0;
            }
            counts.insert(counts.end(), n, n + 5);
        }
    }
    return counts;
}

void evaluate(benchmark::State &state, const std::vector<double> &counts) {
    const int loci = static_cast<int>(counts.size() / 5);
    std::vector<double> out(static_cast<std::size_t>(loci));
    const int refinement = 0;
    const double tau = 0.004;
    const double t12 = 0.008;
    const double theta = 0.006;
    int status = 0;
    int where[2] = {0, 0};
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    for (auto _ : state) {
        tarnwick_locus_log_likelihood(&loci, counts.data(), &tau, &t12, &theta, &theta, &refinement,
                                      out.data(), &status, where, message, &size);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["per_locus_us"] = benchmark::Counter(
        static_cast<double>(loci),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void lociLikelihood(benchmark::State &state) { evaluate(state, lociCounts()); }
BENCHMARK(lociLikelihood)->Unit(benchmark::kMillisecond);

// 10^5 simulated loci (about 23,000 distinct count vectors).
void lociLikelihood100k(benchmark::State &state) { evaluate(state, simulatedLoci(100000)); }
BENCHMARK(lociLikelihood100k)->Unit(benchmark::kMillisecond);

void fit(benchmark::State &state, const std::vector<double> &counts) {
    const int loci = static_cast<int>(counts.size() / 5);
    const int mode = TARNWICK_FIT_ONE_THETA;
    const double fixed = 0.0;
    const int bootstrap = 0;
    const double seed = 0.0;
    const double level = 0.95;
    const int threads = static_cast<int>(state.range(0));
    std::vector<double> result(TARNWICK_FIT_RESULT_SIZE);
    int status = 0;
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    for (auto _ : state) {
        tarnwick_fit_loci(&loci, counts.data(), nullptr, &mode, &fixed, &bootstrap, &seed, &level,
                          &threads, result.data(), &status, message, &size);
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["evaluations"] = result[TARNWICK_FIT_EVALUATIONS];
    state.counters["distinct"] = result[TARNWICK_FIT_DISTINCT_LOCI];
}

// A whole fit of one theta with its Wald, profile and jackknife intervals,
// the test of tau = 0 and the goodness of fit, to the 10^5 simulated loci.
void lociFit100k(benchmark::State &state) { fit(state, simulatedLoci(100000)); }
BENCHMARK(lociFit100k)->Arg(1)->Arg(8)->Unit(benchmark::kSecond)->Iterations(1);

// The same fit to 100 loci of 1 kb: one window of 100 kb in a scan.
void lociFitWindow(benchmark::State &state) { fit(state, simulatedLoci(100)); }
BENCHMARK(lociFitWindow)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
