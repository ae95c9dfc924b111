// The full likelihood of loci: one evaluation of 1,000 distinct loci of
// 1 kb (the unit of every fit's cost: a fit of one theta with its intervals
// makes about 900), on one thread and on eight.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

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

void lociLikelihood(benchmark::State &state) {
    const std::vector<double> counts = lociCounts();
    std::vector<double> out(kLoci);
    const int loci = kLoci;
    const int refinement = 0;
    const double tau = 0.004;
    const double t12 = 0.006;
    const double theta = 0.01;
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
        static_cast<double>(kLoci),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(lociLikelihood)->Unit(benchmark::kMillisecond);

// A whole fit of one theta with its intervals and jackknife, 200 loci.
void lociFit(benchmark::State &state) {
    std::vector<double> counts = lociCounts();
    counts.resize(200 * 5);
    const int loci = 200;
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
}
BENCHMARK(lociFit)->Arg(1)->Arg(8)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
