// Numbers in caveats, for reading: five significant digits.
#ifndef TARNWICK_INFERENCE_READABLE_HPP
#define TARNWICK_INFERENCE_READABLE_HPP

#include <cstdio>
#include <string>

namespace tarnwick_inference {

inline std::string readableNumber(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.5g", value);
    return buffer;
}

}  // namespace tarnwick_inference

#endif
