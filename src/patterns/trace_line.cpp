#include "../module/runtime_printf.hpp"
#include "case_terms.hpp"
#include "constants.hpp"

// The trace line of p1 in a translation unit of its own, so that no C++
// standard header decides which printf formats it (see runtime_printf.hpp).

namespace tarnwick {

// One line per call of p1, once its value is complete: the four parameters,
// the case flag as passed, the constant -8/3 twice and the value.
double traceP1(const ModelParameters &p, int caseII, double value) {
    printf("P %f %f %f %f %d %f %f %f\n", p.tau, p.t12, p.thetaRoot, p.thetaInner, caseII,
           kMinusEightThirds, kMinusEightThirds, value);
    return value;
}

}  // namespace tarnwick
