// Every version of the likelihood of loci's inner sum gives the bits of the
// portable one, on slices of every length modulo four and both forms.
#include "model/power_sums.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

TEST(PowerSums, EveryVersionGivesThePortableBitsAtEveryLength) {
    std::vector<double> base;
    std::vector<double> first;
    std::vector<double> second;
    // The longest slice below needs all 1031 entries; the periods 61 and 17 first coincide at
    // 1037, so no pair of phases repeats.
    for (int i = 0; i < 1031; ++i) {
        base.push_back(std::exp(-0.01 * i) * (1.0 + 1e-3 * std::sin(i)));
        first.push_back(std::pow(0.97, i % 61) * (1.0 + 1e-7 * i));
        second.push_back(1.0 / (1.0 + 0.37 * (i % 17)));
    }
    using Sum = double (*)(const double *, const double *, const double *, std::size_t);
    std::vector<Sum> versions = {tarnwick_inference::powerSum};
#if defined(TARNWICK_AVX2_KERNELS)
    // The macro only says the AVX2 version was built; calling it on a processor without AVX2 would
    // raise an illegal instruction.
    if (__builtin_cpu_supports("avx2")) {
        versions.push_back(tarnwick_inference::powerSumAvx2);
    }
#endif
    for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 512u, 1029u, 1031u}) {
        for (const bool two : {false, true}) {
            // A null second array selects the form with one power class.
            const double *s = two ? second.data() : nullptr;
            const double portable =
                tarnwick_inference::powerSumPortable(base.data(), first.data(), s, n);
            double plain = 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                plain += base[i] * first[i] * (two ? second[i] : 1.0);
            }
            // Every term is positive, so nothing cancels and a relative bound suits; at n = 0 it
            // demands exactly 0.
            EXPECT_NEAR(portable, plain, 1e-13 * std::fabs(plain)) << n;
            for (const Sum version : versions) {
                // No tolerance here: adding the terms in another order could round differently and
                // fail.
                EXPECT_EQ(version(base.data(), first.data(), s, n), portable)
                    << n << " nodes, " << (two ? "two" : "one") << " power classes";
            }
        }
    }
}

}  // namespace
