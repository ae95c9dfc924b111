#include "fit/rootings.hpp"

#include <cmath>
#include <limits>

#include "common/readable.hpp"
#include "common/report.hpp"
#include "fit/estimate.hpp"
#include "fit/resample.hpp"
#include "math/normal.hpp"
#include "math/tolerances.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_inference {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;
// The level at which the caveat says the counts reject the requested rooting.
constexpr double kRejectedRooting = 0.05;

// Where the rooting's classes xxy, yxx, xyx lie among the requested ones.
constexpr int kClassOf[kRootings][3] = {{1, 2, 3}, {3, 2, 1}, {2, 3, 1}};

const char *const kTree[kRootings] = {TARNWICK_ROOTING_NAMES};
const char *const kSwap[kRootings] = {"", "swap taxa 2 and 3 (taxa order 1,3,2)",
                                      "swap taxa 1 and 3 (taxa order 3,2,1)"};

// P(max(Z1, Z2) >= z) for standard normals of correlation 1/2:
// P(Z1 >= z) + P(Z1 < z, Z2 >= z) = Q(z) + integral over x < z of
// phi(x) Q((z - x / 2) / sqrt(3 / 4)), by Simpson's rule over the 12 standard
// deviations below z where the integrand lives (written as tails, not as
// 1 - P(both < z), so that small p keep their digits).
double largerOfTwoUpperTail(double z) {
    // Below -9, P(Z1 >= z) = 1 - P(Z1 > 9) rounds to 1 (P(Z1 > 9) = 1.1e-19),
    // and the integral adds nothing below 0: the sum is 1 to the bit, without
    // its 4000 steps (the usual case: a rooting's pair class far below the
    // requested one's).
    constexpr double kCertain = -9.0;
    if (z < kCertain) {
        return 1.0;
    }
    constexpr int kIntervals = 4000;
    constexpr double kDepth = 12.0;
    const double from = std::fmin(z, 0.0) - kDepth;
    const double h = (z - from) / kIntervals;
    const double spread = std::sqrt(0.75);
    double sum = 0.0;
    for (int i = 0; i <= kIntervals; ++i) {
        const double x = from + i * h;
        const double weight = i == 0 || i == kIntervals ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0);
        const double density = std::exp(-0.5 * x * x) / std::sqrt(2.0 * kPi);
        sum += weight * density * normalUpperTail((z - 0.5 * x) / spread);
    }
    return std::fmin(1.0, normalUpperTail(z) + sum * h / 3.0);
}

}  // namespace

Counts asRooting(const Counts &counts, int rooting) {
    Counts c = counts;
    for (int k = 0; k < 3; ++k) {
        c[1 + k] = counts[kClassOf[rooting][k]];
    }
    return c;
}

Rootings compareRootings(const std::vector<Counts> &blocks, const Counts &total, int mode,
                         double fixedValue, double requested, const RateModel &rates,
                         const Parameters *near) {
    Rootings r;
    r.logLikelihood[0] = requested;
    std::vector<Parameters> from;
    if (near != nullptr) {
        Parameters star = *near;
        star[kTau] = 0.0;
        from = {*near, star};
    }
    for (int rooting = 1; rooting < kRootings; ++rooting) {
        double value = -std::numeric_limits<double>::infinity();
        try {
            const Likelihood data(asRooting(total, rooting), rates);
            value = estimate(data, mode, fixedValue, true, near != nullptr ? &from : nullptr)
                        .best.logLikelihood;
        } catch (const Failure &) {
            // Counts this rooting cannot fit (a p-distance of 3/4 in its pair).
        }
        r.logLikelihood[rooting] = value;
        if (value > r.logLikelihood[r.favoured] + kSameRootingRelative * std::fabs(requested)) {
            r.favoured = rooting;
        }
    }
    // Under ((1,2),3) n_xxy is at least as likely as n_yxx = n_xyx, least
    // favourably equally likely (the star tree, tau = 0), where the three
    // classes are exchangeable: then the contrasts n_yxx - n_xxy and
    // n_xyx - n_xxy have correlation 1/2 whatever the linkage of the sites
    // (Var = 2 v - 2 c, Cov = v - c for exchangeable variances v and
    // covariances c). The test takes the favoured rooting's class (or, where
    // the requested one is favoured, the larger of yxx and xyx), its z =
    // (n_f - n_xxy) / sqrt(n_f + n_xxy) for independent sites, or
    // E / se_jackknife(E) with E = (n_f - n_xxy) / (n_f + n_xxy) for linked
    // ones, and p = P(max(Z1, Z2) >= z): the larger of two such contrasts.
    const int f = r.favoured != 0 ? kClassOf[r.favoured][0] : (total[3] > total[2] ? 3 : 2);
    const double concordant = total[1];
    const double discordant = total[f];
    r.p = 1.0;
    r.adjustedP = kNaN;
    const double m = discordant + concordant;
    if (!(m > 0.0)) {
        return r;
    }
    r.p = largerOfTwoUpperTail((discordant - concordant) / std::sqrt(m));
    const Statistics contrast = [f](const Counts &c, std::vector<double> &values) {
        const double pair = c[f] + c[1];
        if (!(pair > 0.0)) {
            return false;
        }
        values[0] = (c[f] - c[1]) / pair;
        return true;
    };
    const double e = (discordant - concordant) / m;
    const double se = jackknifeErrors(blocks, total, {e}, contrast)[0];
    if (se > 0.0) {
        r.adjustedP = largerOfTwoUpperTail(e / se);
    }
    return r;
}

std::string rootingCaveat(const Rootings &r) {
    if (r.favoured == 0) {
        return "";
    }
    const bool adjusted = !std::isnan(r.adjustedP);
    const double p = adjusted ? r.adjustedP : r.p;
    const std::string tree = kTree[r.favoured];
    const std::string requested = std::string(" over the requested ") + kTree[0];
    const std::string test =
        "p " + readableNumber(p) + (adjusted ? " allowing for linked sites" : "");
    if (p < kRejectedRooting) {
        const char outgroup = r.favoured == 1 ? '2' : '1';
        return "the counts favour the tree " + tree + requested + " (" + test + "): taxon " +
               outgroup + ", not taxon 3, is the one outside the pair; " + kSwap[r.favoured];
    }
    return "the counts favour the tree " + tree + " slightly" + requested + " (" + test +
           "): they cannot tell the rootings apart";
}

}  // namespace tarnwick_inference
