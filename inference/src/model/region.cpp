// The region of parameters where the module's closed form is accurate: every
// one of the five probabilities finite and in [0, 1], the five adding up to 1
// within 4 * 2^-52, and each within 8 * 2^-52 of the exact closed form.
// tests/region/measure_region.cpp measures it; two mechanisms bound it.
//
// Small thetas: the closed form adds terms of order 1 that cancel down to the
// small probabilities (pxyz is about thetaRoot^2 / 3 at tau = t12 = 0, of
// order thetaInner * thetaRoot once lineages 1 and 2 coalesce in the inner
// branch), and the rounding of those terms, a few times 2^-53, no longer fits
// below them: pxyz comes out negative for thetaRoot under about 4e-8 when
// tau and t12 are small. The edge 1e-7 leaves a factor of 2.5.
//
// Large thetas: the case I kernel forms thetaInner * thetaRoot; once that
// overflows the kernel comes out 0 where it is about 0.75 / thetaInner. Up
// to 1e150 each, the product stays below 1e300.
//
// Times: every finite tau, t12 >= 0 is accurate within those thetas.
#include "model/region.hpp"

#include <cmath>
#include <limits>

#include "common/report.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_inference {
namespace {

constexpr double kThetaMin = 1e-7;
constexpr double kThetaMax = 1e150;

constexpr int kThetaRoot = 2;

// Comparisons written so that a NaN falls outside: every comparison with it
// is false. -0 counts as 0.
bool insideComponent(int index, double v) {
    if (index < kThetaRoot) {
        return v >= 0.0 && v <= std::numeric_limits<double>::max();
    }
    return v >= kThetaMin && v <= kThetaMax;
}

}  // namespace

double smallestTheta() { return kThetaMin; }

double largestTheta() { return kThetaMax; }

bool insideRegion(const double (&p)[4]) {
    for (int i = 0; i < 4; ++i) {
        if (!insideComponent(i, p[i])) {
            return false;
        }
    }
    return true;
}

std::string regionText() {
    return "0 <= tau < inf, 0 <= t12 < inf, 1e-7 <= thetaRoot <= 1e150, "
           "1e-7 <= thetaInner <= 1e150";
}

void checkParameters(const double (&p)[4], const char *const (&names)[4], long element,
                     int *where) {
    for (int i = 0; i < 4; ++i) {
        if (insideComponent(i, p[i])) {
            continue;
        }
        if (where != nullptr) {
            *where = i;
        }
        std::string name = names[i];
        if (element >= 0) {
            name += "[" + std::to_string(element + 1) + "]";
        }
        throw badArgument(
            name + " = " + numberText(p[i]) +
            " is outside the region where the probabilities are accurate: " + regionText());
    }
}

}  // namespace tarnwick_inference
