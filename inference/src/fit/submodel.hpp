// The coordinates a fit moves in: which parameters are free, which are fixed
// or tied, and the map between the free coordinates u and the parameters.
#ifndef TARNWICK_INFERENCE_SUBMODEL_HPP
#define TARNWICK_INFERENCE_SUBMODEL_HPP

#include <array>

#include "model/likelihood.hpp"

namespace tarnwick_inference {

// One free coordinate. Positive parameters move on the log scale. With one
// theta and both t12 and theta free, the pair (log s, logit phi) with
// s = 2 t12 + theta and phi = theta / s replaces them: along s the
// likelihood is well determined, along phi (how the mean age of the 1-2
// coalescence splits into t12 and theta) it is flat, and the valley that
// curves in (log t12, log theta) becomes nearly straight.
enum class Coordinate { LogTau, LogT12, LogTheta, LogThetaRoot, LogThetaInner, LogS, LogitPhi };

inline constexpr int kMaxFree = 3;
using Point = std::array<double, kMaxFree>;

struct Submodel {
    // thetaRoot and thetaInner are one parameter.
    bool tied = true;
    // Values of the parameters that are not free (thetaRoot holds a tied theta).
    Parameters fixed{};
    // s = 2 t12 + theta where phi is free and s is not: m12 = s / 2 fixed.
    double fixedS = 0.0;
    int size = 0;
    std::array<Coordinate, kMaxFree> coordinates{};

    Parameters parameters(const Point &u) const;
    Point point(const Parameters &x) const;
    // G[i][j] = d x_i / d u_j at u.
    void jacobian(const Point &u, double (&g)[kNaturals][kMaxFree]) const;
    // u kept inside bounds that keep every parameter within the accurate region.
    Point clamp(const Point &u) const;

    bool isFree(int natural) const;
    // Whether `natural` is free as a parameter of its own: a tied theta is
    // one parameter, counted as thetaRoot.
    bool isFreeAxis(int natural) const;
    // The same submodel with `natural` (a tied theta: kThetaRoot) fixed at `value`.
    Submodel with(int natural, double value) const;
    // With one theta, the same submodel with m12 = t12 + theta / 2 fixed at
    // `value`: s = 2 m12 fixed where (s, phi) are free, else t12 = m12 -
    // theta / 2 for a fixed theta. False where the submodel cannot fix it.
    bool withMeanAge(double value, Submodel &fixedAge) const;
};

}  // namespace tarnwick_inference

#endif
