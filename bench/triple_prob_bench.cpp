// tripleProb against its floor: what one call cannot avoid are its three
// trace lines, written by the same printf calls with the same values, and
// the eight distinct exponentials of its formulas.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "ratio.hpp"
#include "tarnwick.h"

namespace {

// A tree with both coalescence cases likely and no factor near 0 or 1.
constexpr double kTau = 0.4;
constexpr double kT12 = 0.7;
constexpr double kThetaRoot = 0.9;
constexpr double kThetaInner = 0.6;

// The trace line of p1 and its constant field, the double nearest -8/3.
constexpr const char *kTraceFormat = "P %f %f %f %f %d %f %f %f\n";
constexpr double kMinusEightThirds = -2.6666666666666665;
constexpr double kMinusFourThirds = -1.3333333333333333;

// The cost of a call may exceed that of its floor by this factor.
constexpr double kTarget = 1.10;

void tripleProbCall(benchmark::State &state) {
    double tau = kTau;
    double t12 = kT12;
    double thetaRoot = kThetaRoot;
    double thetaInner = kThetaInner;
    double out[5];
    for (auto _ : state) {
        benchmark::DoNotOptimize(tau);
        tripleProb(&tau, &t12, &thetaRoot, &thetaInner, &out[0], &out[1], &out[2], &out[3],
                   &out[4]);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}

void tripleProbFloor(benchmark::State &state) {
    double tau = kTau;
    double t12 = kT12;
    double thetaRoot = kThetaRoot;
    double thetaInner = kThetaInner;
    // The values the trace lines carry: case I and case II of p1.
    const double p1CaseI = p1(tau, t12, thetaRoot, thetaInner, 0);
    const double p1CaseII = p1(tau, t12, thetaRoot, thetaInner, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tau);
        benchmark::DoNotOptimize(t12);
        benchmark::DoNotOptimize(thetaInner);
        const double rI = 2.0 / thetaInner;
        double e[8] = {
            std::exp((-2.0 * tau) / thetaInner),              // q
            std::exp(kMinusEightThirds * t12),                // f1
            std::exp(((tau + t12) * -8.0) / 3.0),             // f2
            std::exp((-((8.0 * tau) + (12.0 * t12))) / 3.0),  // f3
            std::exp((tau + t12) * -4.0),                     // f4
            std::exp((kMinusEightThirds - rI) * tau),         // case I kernel 1
            std::exp((0.0 - rI) * tau),                       // case I kernel 2
            std::exp((kMinusFourThirds - rI) * tau),          // case I kernel 3
        };
        benchmark::DoNotOptimize(e);
        std::printf(kTraceFormat, tau, t12, thetaRoot, thetaInner, 0, kMinusEightThirds,
                    kMinusEightThirds, p1CaseI);
        std::printf(kTraceFormat, tau, t12, thetaRoot, thetaInner, 1, kMinusEightThirds,
                    kMinusEightThirds, p1CaseII);
        std::printf(kTraceFormat, tau, t12, thetaRoot, thetaInner, 1, kMinusEightThirds,
                    kMinusEightThirds, p1CaseII);
        benchmark::ClobberMemory();
    }
}

const bool kRegistered =
    (tarnwick_bench::registerTimed("tripleProb", tripleProbCall),
     tarnwick_bench::registerTimed("tripleProb_floor", tripleProbFloor),
     tarnwick_bench::addRatio("tripleProb / floor", "tripleProb", "tripleProb_floor", kTarget));

}  // namespace
