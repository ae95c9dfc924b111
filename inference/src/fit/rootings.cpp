#include "fit/rootings.hpp"

#include <cmath>
#include <limits>

#include "common/readable.hpp"
#include "common/report.hpp"
#include "fit/distributions.hpp"
#include "fit/estimate.hpp"
#include "fit/resample.hpp"

namespace tarnwick_inference {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Another rooting is favoured only when its maximum lies above the requested
// one by more than the rounding of the two climbs (see the tau = 0 test).
constexpr double kSameMaximum = 1e-10;
// The level at which the caveat says the counts reject the requested rooting.
constexpr double kRejectedRooting = 0.05;

// Where the rooting's classes xxy, yxx, xyx lie among the requested ones.
constexpr int kClassOf[kRootings][3] = {{1, 2, 3}, {3, 2, 1}, {2, 3, 1}};

const char *const kTree[kRootings] = {"((1,2),3)", "((1,3),2)", "((2,3),1)"};
const char *const kSwap[kRootings] = {"", "swap taxa 2 and 3 (taxa order 1,3,2)",
                                      "swap taxa 1 and 3 (taxa order 3,2,1)"};

}  // namespace

Counts asRooting(const Counts &counts, int rooting) {
    Counts c = counts;
    for (int k = 0; k < 3; ++k) {
        c[1 + k] = counts[kClassOf[rooting][k]];
    }
    return c;
}

// Under ((1,2),3) n_xxy is at least as likely as n_yxx = n_xyx, and given
// m = n_xxy + n_j the count n_j is Binomial(m, q) with q <= 1/2, least
// favourably 1/2 (the star tree, tau = 0). With f one of yxx and xyx, chosen
// from the data,
// p = min(1, 2 P(Binomial(n_xxy + n_f, 1/2) >= n_f)): each of the two one-sided
// tests at level alpha / 2, so the pair, whichever is chosen, at alpha or below.
// For linked sites the same with z = E / se(E), E = (n_f - n_xxy) / (n_f + n_xxy)
// and se its delete-one-block jackknife error: p = min(1, 2 P(Z >= z)).
Rootings compareRootings(const std::vector<Counts> &blocks, const Counts &total, int mode,
                         double fixedValue, double requested) {
    Rootings r;
    r.logLikelihood[0] = requested;
    for (int rooting = 1; rooting < kRootings; ++rooting) {
        double value = -std::numeric_limits<double>::infinity();
        try {
            const Likelihood data(asRooting(total, rooting));
            value = estimate(data, mode, fixedValue).best.logLikelihood;
        } catch (const Failure &) {
            // Counts this rooting cannot fit (a p-distance of 3/4 in its pair).
        }
        r.logLikelihood[rooting] = value;
        if (value > r.logLikelihood[r.favoured] + kSameMaximum * std::fabs(requested)) {
            r.favoured = rooting;
        }
    }
    // The class the test sets against n_xxy: the favoured rooting's pair, or
    // where the requested one is favoured the larger of yxx and xyx.
    const int f = r.favoured != 0 ? kClassOf[r.favoured][0] : (total[3] > total[2] ? 3 : 2);
    const double concordant = total[1];
    const double discordant = total[f];
    r.p = discordant > concordant ? binomialHalfTwoSided(discordant, concordant + discordant) : 1.0;
    r.adjustedP = kNaN;
    if (discordant + concordant > 0.0) {
        const Statistics contrast = [f](const Counts &c, std::vector<double> &values) {
            const double m = c[f] + c[1];
            if (!(m > 0.0)) {
                return false;
            }
            values[0] = (c[f] - c[1]) / m;
            return true;
        };
        const double e = (discordant - concordant) / (discordant + concordant);
        const double se = jackknifeErrors(blocks, total, {e}, contrast)[0];
        if (se > 0.0) {
            r.adjustedP = std::fmin(1.0, 2.0 * normalUpperTail(e / se));
        }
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
