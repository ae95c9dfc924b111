// powerSum compiled for AVX2 (and not FMA: every product and sum rounded as
// in the portable version).
#include "model/power_sums.hpp"
#include "model/power_sums_body.hpp"

namespace tarnwick_inference {

double powerSumAvx2(const double *base, const double *first, const double *second, std::size_t n) {
    return power_sums::sum(base, first, second, n);
}

}  // namespace tarnwick_inference
