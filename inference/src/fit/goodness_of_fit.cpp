/*
 * Turns a fit's deviance into a p-value and a rejection flag, and words the warning for a rejected
 * fit. The deviance is split into a pair part and a remainder, each divided by its own inflation
 * before the sum goes back through the same chi-square tail.
 */
#include "fit/goodness_of_fit.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "common/readable.hpp"
#include "fit/distributions.hpp"

namespace tarnwick_inference {
namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

// The upper tails in closed form: erfc(sqrt(x / 2)) for one degree of
// freedom, exp(-x / 2) for two, and for three and four those plus
// sqrt(2 x / pi) exp(-x / 2) and (x / 2) exp(-x / 2), from
// Q(k + 2, x) = Q(k, x) + (x / 2)^(k / 2) exp(-x / 2) / Gamma(k / 2 + 1).
double chiSquareUpperTail(double x, int df) {
    // Zero gives 1 before df is looked at, so even df = 0 gets p = 1 there; negative or NaN x
    // gives NaN.
    if (!(x > 0.0)) {
        return x == 0.0 ? 1.0 : std::numeric_limits<double>::quiet_NaN();
    }
    switch (df) {
        case 1:
            return chiSquare1UpperTail(x);
        case 2:
            return std::exp(-0.5 * x);
        case 3:
            return chiSquare1UpperTail(x) + std::sqrt(2.0 * x / kPi) * std::exp(-0.5 * x);
        case 4:
            return std::exp(-0.5 * x) * (1.0 + 0.5 * x);
        default:
            return std::numeric_limits<double>::quiet_NaN();
    }
}

GoodnessOfFit goodnessOfFit(double deviance, int df, const Counts &total, double pairInflation,
                            double mergedInflation) {
    GoodnessOfFit g{};
    g.p = chiSquareUpperTail(deviance, df);
    const double m = total[2] + total[3];
    double pair = 0.0;
    for (const double k : {total[2], total[3]}) {
        // An empty class adds 0, the limit of k log k, which also avoids dividing by m = 0. Counts
        // 30 and 10 give 24.33 - 13.86 = 10.47.
        pair += k > 0.0 ? 2.0 * k * std::log(2.0 * k / m) : 0.0;
    }
    // Rounding can leave the difference just below 0.
    const double merged = std::fmax(0.0, deviance - pair);
    const bool adjusted = pairInflation > 0.0 && std::isfinite(pairInflation) &&
                          mergedInflation > 0.0 && std::isfinite(mergedInflation);
    g.adjustedP = adjusted ? chiSquareUpperTail(pair / pairInflation + merged / mergedInflation, df)
                           : std::numeric_limits<double>::quiet_NaN();
    // A NaN p compares false, so it never rejects. With df 2, deviance 14.47, pair 10.47 and
    // inflations 2 and 1, p = 0.0007 would reject but the adjusted 0.0099 does not.
    g.rejected = (adjusted ? g.adjustedP : g.p) < kRejected;
    return g;
}

std::string goodnessOfFitCaveat(const GoodnessOfFit &g, double deviance) {
    const bool adjusted = !std::isnan(g.adjustedP);
    return "the model does not fit these counts (deviance " + readableNumber(deviance) +
           ", goodness-of-fit p " + readableNumber(adjusted ? g.adjustedP : g.p) +
           (adjusted ? " allowing for linked sites" : "") +
           "): its estimates describe the nearest tree of the model, not the data";
}

}  // namespace tarnwick_inference
