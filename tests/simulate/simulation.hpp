// What the simulation tests share: the signatures of the simulation exports,
// the draw as the C runtime's generator yields it, and recorded runs of that
// generator to predict the module's draws from.
#ifndef TARNWICK_TESTS_SIMULATE_SIMULATION_HPP
#define TARNWICK_TESTS_SIMULATE_SIMULATION_HPP

#include <cstddef>
#include <cstdlib>
#include <vector>

#include "module.hpp"

namespace tarnwick_test {

using RnduFn = double();
using NextNucleotideFn = int(int, double);
using SimnucleotidesFn = void(const int *, const int *, const double *, int *);
using DemonstrationFn = int();

// 2^-15, exact: a draw is r * kDrawScale for r in 0..kDrawValues - 1.
inline constexpr double kDrawScale = 3.0517578125e-05;
inline constexpr int kDrawValues = 32768;

// The 15 bits that one value of rand gives a draw: its top 15 bits where rand
// spans 0..2^31 - 1 (glibc), the value itself where it spans 0..32767.
inline int drawBits(int randValue) {
#if RAND_MAX == 32767
    return randValue;
#elif RAND_MAX == 2147483647
    return randValue >> 16;
#else
#error "the draw needs RAND_MAX of 32767 or 2^31 - 1"
#endif
}

// The first `count` values that rand yields after srand(seed). The generator
// is left in that state: re-seed before handing it to the module.
inline std::vector<int> randValues(unsigned seed, std::size_t count) {
    std::srand(seed);
    std::vector<int> values(count);
    for (int &v : values) {
        v = std::rand();
    }
    return values;
}

// The draws (r, 0..32767) of the module's first `count` draws after srand(seed).
inline std::vector<int> drawsAfterSeed(unsigned seed, std::size_t count) {
    std::vector<int> draws = randValues(seed, count);
    for (int &d : draws) {
        d = drawBits(d);
    }
    return draws;
}

// The value rand yields after `consumed` values since srand(seed).
inline int randValueAfter(unsigned seed, std::size_t consumed) {
    return randValues(seed, consumed + 1).back();
}

// Whether the generator stands exactly `consumed` values past srand(seed):
// its next value must be the one that follows those. Takes that value and
// re-seeds the generator.
inline testing::AssertionResult generatorAdvancedBy(unsigned seed, std::size_t consumed) {
    const int next = std::rand();
    if (next == randValueAfter(seed, consumed)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "the generator is not " << consumed << " values past srand(" << seed << ")";
}

struct SimulationExports {
    RnduFn *rndu = module().get<RnduFn>("rndu");
    NextNucleotideFn *nextNucleotide = module().get<NextNucleotideFn>("nextNucleotide");
    SimnucleotidesFn *simnucleotides = module().get<SimnucleotidesFn>("simnucleotides");
    DemonstrationFn *demonstration = module().get<DemonstrationFn>("main");
};

inline const SimulationExports &simulation() {
    static const SimulationExports exports;
    return exports;
}

}  // namespace tarnwick_test

#endif
