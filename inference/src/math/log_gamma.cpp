#include "math/log_gamma.hpp"

#include <cmath>
#include <mutex>

namespace tarnwick_inference {

// lgamma_r where the C library has it; elsewhere std::lgamma under a lock.
double logGamma(double x) {
#if defined(__GLIBC__) || defined(__APPLE__) || defined(__FreeBSD__)
    int sign = 0;
    return lgamma_r(x, &sign);
#else
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard(lock);
    return std::lgamma(x);
#endif
}

}  // namespace tarnwick_inference
