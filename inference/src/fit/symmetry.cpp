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
    if (!(m > 0.0)) {
        throw badData("no site of class yxx or xyx: the symmetry test needs at least one");
    }
    Symmetry s{};
    s.m = m;
    s.d = (total[2] - total[3]) / m;
    s.p = binomialHalfTwoSided(total[2], m);
    const Statistics d = [](const Counts &c, std::vector<double> &values) {
        const double pairs = c[2] + c[3];
        if (!(pairs > 0.0)) {
            return false;
        }
        values[0] = (c[2] - c[3]) / pairs;
        return true;
    };
    s.error = jackknifeErrors(blocks, total, {s.d}, d)[0];
    s.z = s.error > 0.0 ? s.d / s.error : std::numeric_limits<double>::quiet_NaN();
    s.jackknifeP = std::isfinite(s.z) ? 2.0 * normalUpperTail(std::fabs(s.z))
                                      : std::numeric_limits<double>::quiet_NaN();
    return s;
}

}  // namespace tarnwick_inference

extern "C" void tarnwick_symmetry_test(const int *blockCount, const double *counts, double *result,
                                       int *status, char *message, const int *messageSize) {
    using namespace tarnwick_inference;
    Report report(status, message, messageSize);
    report.run([&] {
        Counts total{};
        const std::vector<Counts> blocks = readBlocks(blockCount, counts, total);
        const Symmetry s = symmetryTest(blocks, total);
        result[TARNWICK_SYMMETRY_D] = s.d;
        result[TARNWICK_SYMMETRY_P] = s.p;
        result[TARNWICK_SYMMETRY_Z] = s.z;
        result[TARNWICK_SYMMETRY_SE_JACKKNIFE] = s.error;
        result[TARNWICK_SYMMETRY_M] = s.m;
        result[TARNWICK_SYMMETRY_YXX] = total[2];
        result[TARNWICK_SYMMETRY_XYX] = total[3];
        result[TARNWICK_SYMMETRY_JACKKNIFE_P] = s.jackknifeP;
    });
}
