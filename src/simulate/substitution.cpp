#include "../module/arithmetic.hpp"

#include "substitution.hpp"

#include "../module/runtime.hpp"
#include "draw.hpp"

namespace tarnwick {
namespace {

// Code 0 matches no base: every code gets the other-base value.
constexpr int kNoBase = 0;

// With E = exp((b * -4) / 3), the product before the quotient (a rounded -4/3
// would move E by an ulp for many b), the site keeps its base with
// probability (E * 3 + 1) * 0.25 and turns into each other base with
// (1 - E) * 0.25, each operation rounded on its own.
struct TransitionValues {
    double same;
    double other;
};

TransitionValues transitionValues(double branchLength) {
    const double e = runtimeExp((branchLength * -4.0) / 3.0);
    return {(e * 3.0 + 1.0) * 0.25, (1.0 - e) * 0.25};
}

Thresholds runningSums(const TransitionValues &v, int current) {
    const double q1 = current == 1 ? v.same : v.other;
    const double q2 = current == 2 ? v.same : v.other;
    const double q3 = current == 3 ? v.same : v.other;
    const double c1 = q1;
    const double c2 = c1 + q2;
    const double c3 = c2 + q3;
    return {c1, c2, c3};
}

}  // namespace

Thresholds substitutionThresholds(int current, double branchLength) {
    return runningSums(transitionValues(branchLength), current);
}

SubstitutionTable substitutionTable(double branchLength) {
    const TransitionValues v = transitionValues(branchLength);
    return {{runningSums(v, 1), runningSums(v, 2), runningSums(v, 3), runningSums(v, 4),
             runningSums(v, kNoBase)}};
}

double uniformDraw() { return drawUniform(); }

// The draw comes first, whatever the arguments: one draw per call.
int substitutedCode(int current, double branchLength) {
    const double u = drawUniform();
    return chooseCode(substitutionThresholds(current, branchLength), u);
}

}  // namespace tarnwick
