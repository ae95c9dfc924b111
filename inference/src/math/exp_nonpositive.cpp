/*
 * Chooses at run time between two widths of one shared template: four lanes where the AVX2 version
 * is built and the processor supports it, two lanes otherwise.
 */
#include "math/exp_nonpositive.hpp"

#include <cstdint>

#include "math/exp_nonpositive_body.hpp"

namespace tarnwick_inference {

void expNonPositivePortable(const double *x, double *y, std::size_t n) {
    typedef double Pair __attribute__((vector_size(16)));
    typedef std::int64_t PairBits __attribute__((vector_size(16)));
    exp_nonpositive::expArray<Pair, PairBits>(x, y, n);
}

void expNonPositive(const double *x, double *y, std::size_t n) {
#if defined(TARNWICK_AVX2_KERNELS)
    // The processor is asked once, on the first call.
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    if (avx2) {
        expNonPositiveAvx2(x, y, n);
        return;
    }
#endif
    expNonPositivePortable(x, y, n);
}

}  // namespace tarnwick_inference
