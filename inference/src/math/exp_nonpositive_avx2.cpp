// expNonPositive compiled for AVX2, four at a time (and not FMA: every
// product and sum rounded as in the portable version).
#include <cstdint>

#include "math/exp_nonpositive.hpp"
#include "math/exp_nonpositive_body.hpp"

namespace tarnwick_inference {

void expNonPositiveAvx2(const double *x, double *y, std::size_t n) {
    typedef double Quad __attribute__((vector_size(32)));
    typedef std::int64_t QuadBits __attribute__((vector_size(32)));
    exp_nonpositive::expArray<Quad, QuadBits>(x, y, n);
}

}  // namespace tarnwick_inference
