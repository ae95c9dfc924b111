#include "fit/tau_zero_test.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include "fit/resample.hpp"
#include "fit/scoring.hpp"
#include "math/chi_square.hpp"

namespace tarnwick_inference {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Two maxima of the same likelihood, each found by a climb that stops where
// a step no longer raises it beyond the rounding of sum n_k log p_k (the
// climb allows 1e-13 of it), differ by that rounding when they are one point:
// measured where the star tree is the maximum (tau at 0), up to 5e-15 of
// |l_max| from 10^3 to 10^9 sites. A statistic below kRoundingUnits such
// allowances, 1e-12 of |l_max|, is that rounding, not evidence: it is 0, and
// its p is 1 (where a positive statistic would have had about 1/2).
constexpr double kRoundingUnits = 10.0;
constexpr double kLogLikelihoodRounding = 1e-13;

// A start for `model` near x: free parameters kept off 0, where their log
// coordinate would be minus infinity, and thetas inside the accurate region.
Point startNear(const Submodel &model, Parameters x) {
    const double scale = x[kT12] + x[kThetaRoot] + x[kThetaInner] + 1e-6;
    for (int i = 0; i < kNaturals; ++i) {
        if (!model.isFree(i)) {
            x[i] = model.fixed[i];
        } else if (i >= kThetaRoot) {
            x[i] = std::fmax(x[i], 2.0 * zeroTheta());
        } else {
            x[i] = std::fmax(x[i], 1e-6 * scale);
        }
    }
    if (model.tied) {
        x[kThetaInner] = x[kThetaRoot];
    }
    return model.point(x);
}

// Climbs every boundary of `model` (each free parameter at 0, then each of
// those boundaries' own) from each start, keeping the highest maximum in `best`.
void climbBoundaries(const Likelihood &data, const Submodel &model,
                     const std::vector<Parameters> &starts, Maximum &best) {
    for (int natural = 0; natural < kNaturals; ++natural) {
        if (!model.isFreeAxis(natural)) {
            continue;
        }
        const Submodel edge = model.with(natural, zeroOf(natural));
        for (const Parameters &x : starts) {
            const Maximum m = climb(data, edge, startNear(edge, x));
            if (m.ok && (!best.ok || m.logLikelihood > best.logLikelihood)) {
                best = m;
            }
        }
        climbBoundaries(data, edge, starts, best);
    }
}

}  // namespace

double tauContrastInflation(const std::vector<Counts> &blocks, const Counts &total) {
    const double n = total[0] + total[1] + total[2] + total[3] + total[4];
    if (blocks.size() < 2 || !(n > 0.0)) {
        return kNaN;
    }
    const Statistics contrast = [](const Counts &c, std::vector<double> &values) {
        const double sites = c[0] + c[1] + c[2] + c[3] + c[4];
        if (!(sites > 0.0)) {
            return false;
        }
        values[0] = (c[1] - 0.5 * (c[2] + c[3])) / sites;
        return true;
    };
    const double xxy = total[1] / n;
    const double pair = (total[2] + total[3]) / n;
    const double c = xxy - 0.5 * pair;
    const double independent = (xxy + 0.25 * pair - c * c) / n;
    const double se = jackknifeErrors(blocks, total, {c}, contrast)[0];
    return independent > 0.0 ? se * se / independent : kNaN;
}

double halfChiSquareMixtureP(double statistic) {
    return statistic > 0.0 ? 0.5 * chiSquare1UpperTail(statistic) : 1.0;
}

Maximum starTreeMaximum(const Likelihood &data, const Estimate &e) {
    const Submodel star = e.tauZero.ok ? e.tauZero.model : e.base.with(kTau, 0.0);
    std::vector<Parameters> starts;
    Maximum best = e.tauZero;
    if (e.tauZero.ok) {
        starts.push_back(e.tauZero.x);
    } else {
        best = climb(data, star, startNear(star, e.best.x));
    }
    Parameters fromEstimate = e.best.x;
    fromEstimate[kTau] = 0.0;
    starts.push_back(fromEstimate);
    climbBoundaries(data, star, starts, best);
    return best;
}

TauZeroTest tauZeroTest(const Likelihood &data, const Estimate &e, double inflation) {
    TauZeroTest t;
    if (!e.base.isFree(kTau)) {
        return t;
    }
    // Measured against the star tree's own maximum even where the estimate
    // reports tau at 0: there the two agree to rounding when the estimate is
    // a point of the star tree or of its closure (with one theta, tau and
    // theta going to 0 together leave every coalescence at t12, a star), but
    // not where a tau too small to report sits beside a theta at 0 (an inner
    // branch of that length and nothing else), nor where tau and thetaInner
    // go to 0 beside a positive thetaRoot (exp(-2 tau / thetaInner) < 1 keeps
    // lineages 1 and 2 together into the root population, which the star
    // tree does not).
    const Maximum star = starTreeMaximum(data, e);
    if (!star.ok) {
        return t;
    }
    double statistic = std::fmax(0.0, 2.0 * (e.best.logLikelihood - star.logLikelihood));
    if (statistic < kRoundingUnits * kLogLikelihoodRounding * std::fabs(e.best.logLikelihood)) {
        statistic = 0.0;
    }
    t.applies = true;
    t.statistic = statistic;
    t.p = halfChiSquareMixtureP(statistic);
    t.adjustedP = inflation > 0.0 && std::isfinite(inflation)
                      ? halfChiSquareMixtureP(statistic / inflation)
                      : kNaN;
    return t;
}

}  // namespace tarnwick_inference
