/*
 * Sums products through one shared body, choosing the AVX2 build of it at run time where that is
 * compiled in.
 */
#include "model/power_sums.hpp"

#include "model/power_sums_body.hpp"

namespace tarnwick_inference {

double powerSumPortable(const double *base, const double *first, const double *second,
                        std::size_t n) {
    return power_sums::sum(base, first, second, n);
}

double powerSum(const double *base, const double *first, const double *second, std::size_t n) {
#if defined(TARNWICK_AVX2_KERNELS)
    // The processor is queried once, on the first call; concurrent first callers wait for that
    // initialisation.
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    if (avx2) {
        return powerSumAvx2(base, first, second, n);
    }
#endif
    return powerSumPortable(base, first, second, n);
}

}  // namespace tarnwick_inference
