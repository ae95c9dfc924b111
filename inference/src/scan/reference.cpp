/*
 * Turns each window's fitted tau into a z and p against the genome-wide tau, rescales them on the
 * windows' own median and MAD, and adds q values across windows. The three steps change the rows
 * in place and run in that order: the null reads and overwrites the contrast's z and p, and the q
 * values rest on the p it leaves. A row without a usable tau keeps the NaN it was built with.
 */
#include "scan/reference.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "math/normal.hpp"
#include "math/student_t.hpp"
#include "scan/context.hpp"

namespace tarnwick_inference {
namespace {

// Takes a copy, as it sorts; 1, 2, 4, 9 gives 3. The values must not be empty, or the even branch
// would index before the start.
double median(std::vector<double> values) {
    const size_t n = values.size();
    std::sort(values.begin(), values.end());
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

}  // namespace

void setGenomeContrast(WindowRow &row, double genomeTau) {
    const WindowFit &f = row.fit;
    const double tau = f.estimate[TARNWICK_PARAM_TAU];
    // A window whose tau and theta both go to 0 is not identifiable (only
    // their ratio is determined), yet its tau is at 0 with a profile
    // interval reaching up from it: the strongest case of a short inner
    // branch, read against the genome as a window at the boundary is.
    const bool tauAtZero = f.status == WindowStatus::NotIdentifiable && tau == 0.0 &&
                           f.tauProfileUpper > 0.0 && std::isfinite(f.tauProfileUpper);
    const bool usable =
        f.status == WindowStatus::Fitted || f.status == WindowStatus::Boundary || tauAtZero;
    if (!usable || !std::isfinite(tau) || !std::isfinite(genomeTau)) {
        return;
    }
    double error = f.tauSe;
    double df = f.tauDf;
    // The negated test catches NaN as well as 0. Infinite degrees of freedom make the later p
    // normal.
    if (!(error > 0.0) || !std::isfinite(error)) {
        // With tau 2, interval 1 to 5 and a genome tau of 3, the upper end counts and the distance
        // is 3.
        const double end = genomeTau > tau ? f.tauProfileUpper : f.tauProfileLower;
        error = std::fabs(end - tau) / kScanCritical;
        df = std::numeric_limits<double>::infinity();
    }
    if (!(error > 0.0) || !std::isfinite(error)) {
        return;
    }
    row.tauZ = (tau - genomeTau) / error;
    row.tauP = studentTwoSided(row.tauZ, df);
}

EmpiricalNull setEmpiricalNull(std::vector<WindowRow> &rows) {
    std::vector<double> scores;
    std::vector<size_t> at;
    for (size_t i = 0; i < rows.size(); ++i) {
        const WindowRow &r = rows[i];
        if (std::isnan(r.tauZ) || std::isnan(r.tauP)) {
            continue;
        }
        // Uses the lower tail, since 1 - p / 2 would round to 1 for a tiny p; p = 0.05 gives 1.96.
        const double size = -normalQuantile(std::fmax(r.tauP, 0.0) / 2.0);
        scores.push_back(r.tauZ < 0.0 ? -size : size);
        at.push_back(i);
    }
    EmpiricalNull null;
    null.windows = static_cast<int>(scores.size());
    if (null.windows >= kFewestWindowsForNull) {
        null.centre = median(scores);
        std::vector<double> deviations;
        for (const double u : scores) {
            deviations.push_back(std::fabs(u - null.centre));
        }
        null.spread = std::fmax(1.0, kMadToSd * median(deviations));
    }
    // Runs for few windows too, where z simply becomes the normal score.
    for (size_t k = 0; k < at.size(); ++k) {
        WindowRow &r = rows[at[k]];
        r.tauZ = (scores[k] - null.centre) / null.spread;
        r.tauP = studentTwoSided(r.tauZ, std::numeric_limits<double>::infinity());
    }
    return null;
}

void setFalseDiscovery(std::vector<WindowRow> &rows) {
    std::vector<double> tauP;
    std::vector<double> dP;
    for (const WindowRow &r : rows) {
        tauP.push_back(r.tauP);
        dP.push_back(r.fit.dP);
    }
    const std::vector<double> tauQ = benjaminiHochberg(tauP);
    const std::vector<double> dQ = benjaminiHochberg(dP);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].tauQ = tauQ[i];
        rows[i].dQ = dQ[i];
    }
}

}  // namespace tarnwick_inference
