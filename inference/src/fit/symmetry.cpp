/*
 * Compares the counts of classes yxx and xyx twice: an exact binomial p from the totals, and a
 * normal p from d over its block-jackknife error.
 */
#include "fit/symmetry.hpp"

#include <cmath>
#include <limits>

#include "common/report.hpp"
#include "fit/resample.hpp"
#include "math/binomial.hpp"
#include "math/normal.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_inference {

Symmetry symmetryTest(const std::vector<Counts> &blocks, const Counts &total) {
    const double m = total[2] + total[3];
    // Negated so that a NaN count is refused too.
    if (!(m > 0.0)) {
        throw badData("no site of class yxx or xyx: the symmetry test needs at least one");
    }
    Symmetry s{};
    s.m = m;
    s.d = (total[2] - total[3]) / m;
    s.p = binomialHalfTwoSided(total[2], m);
    const Statistics d = [](const Counts &c, std::vector<double> &values) {
        const double pairs = c[2] + c[3];
        // Counts with neither class would give 0/0.
        if (!(pairs > 0.0)) {
            return false;
        }
        values[0] = (c[2] - c[3]) / pairs;
        return true;
    };
    s.error = jackknifeErrors(blocks, total, {s.d}, d)[0];
    // A zero or NaN error makes z NaN, and jackknifeP with it; p still stands.
    s.z = s.error > 0.0 ? s.d / s.error : std::numeric_limits<double>::quiet_NaN();
    s.jackknifeP = std::isfinite(s.z) ? 2.0 * normalUpperTail(std::fabs(s.z))
                                      : std::numeric_limits<double>::quiet_NaN();
    return s;
}

}  // namespace tarnwick_inference
