// Provisional region: the bounds within which the five probabilities are
// known to add up to 1 within 1e-15. To be refined by measurement.
#include "region.hpp"

#include <charconv>
#include <cmath>

#include "report.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_inference {
namespace {

// regionText() spells these three bounds out as literal text, so a change here has to be made
// there too, or the error message would state a different region from the one enforced.
constexpr double kTimeMax = 1000.0;
constexpr double kThetaMin = 1e-9;
constexpr double kThetaMax = 1e6;

// std::to_chars gives the fewest digits that read back as the same double, so 1000.5 prints as
// "1000.5". It writes no terminating zero, which is why the string is built up to result.ptr.
std::string shortest(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string regionText() {
    return "the accurate region is 0 <= tau <= 1000, 0 <= t12 <= 1000, 1e-9 <= thetaRoot <= 1e6, "
           "1e-9 <= thetaInner <= 1e6";
}

// Stops at the first parameter out of bounds, leaving its zero-based index in `where`; when all
// four pass, `where` is not written. `element` is zero-based but shown one-based, and a negative
// one adds no index: p[1] = 1000.5 with element 2 sets `where` to 1 and reports "t12[3] = 1000.5".
void checkParameters(const double (&p)[4], const char *const (&names)[4], long element,
                     int *where) {
    for (int i = 0; i < 4; ++i) {
        // The order of p is fixed: two times first, then two thetas.
        const bool time = i < 2;
        const double v = p[i];
        // Written as a test for being inside because every comparison with NaN is false, so NaN is
        // refused too.
        const bool inside = time ? (v >= 0.0 && v <= kTimeMax) : (v >= kThetaMin && v <= kThetaMax);
        if (!inside) {
            if (where != nullptr) {
                *where = i;
            }
            std::string name = names[i];
            if (element >= 0) {
                name += "[" + std::to_string(element + 1) + "]";
            }
            throw badArgument(
                name + " = " + (std::isnan(v) ? std::string("NaN") : shortest(v)) +
                " is outside the region where the probabilities are accurate: " + regionText());
        }
    }
}

}  // namespace tarnwick_inference

extern "C" void tarnwick_check_parameters(const double *tau, const double *t12,
                                          const double *thetaRoot, const double *thetaInner,
                                          int *status, int *where, char *message,
                                          const int *messageSize) {
    using namespace tarnwick_inference;
    Report report(status, message, messageSize);
    report.run([&] {
        static const char *const names[4] = {"tau", "t12", "thetaRoot", "thetaInner"};
        // Same order as names, since checkParameters pairs them by index.
        const double p[4] = {*tau, *t12, *thetaRoot, *thetaInner};
        checkParameters(p, names, -1, where);
    });
}

extern "C" void tarnwick_region_text(char *text, const int *textSize) {
    tarnwick_inference::copyText(tarnwick_inference::regionText(), text, textSize);
}
