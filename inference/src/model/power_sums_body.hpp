// The body of powerSum's versions (model/power_sums.hpp), compiled once for
// each instruction set: the same operations in the same order. Internal to
// each file that includes it, so that the linker cannot take one version's
// copy for the other's.
#ifndef TARNWICK_INFERENCE_POWER_SUMS_BODY_HPP
#define TARNWICK_INFERENCE_POWER_SUMS_BODY_HPP

#include <cstddef>

namespace tarnwick_inference {
namespace power_sums {
namespace {

inline double sum(const double *base, const double *first, const double *second, std::size_t n) {
    double acc[4] = {0.0, 0.0, 0.0, 0.0};
    std::size_t i = 0;
    if (second == nullptr) {
        for (; i + 4 <= n; i += 4) {
            for (std::size_t k = 0; k < 4; ++k) {
                acc[k] += base[i + k] * first[i + k];
            }
        }
        for (std::size_t k = 0; i < n; ++i, ++k) {
            acc[k] += base[i] * first[i];
        }
    } else {
        for (; i + 4 <= n; i += 4) {
            for (std::size_t k = 0; k < 4; ++k) {
                acc[k] += base[i + k] * first[i + k] * second[i + k];
            }
        }
        for (std::size_t k = 0; i < n; ++i, ++k) {
            acc[k] += base[i] * first[i] * second[i];
        }
    }
    return (acc[0] + acc[1]) + (acc[2] + acc[3]);
}

}  // namespace
}  // namespace power_sums
}  // namespace tarnwick_inference

#endif
