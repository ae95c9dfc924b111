/*
 * Splits a fit's deviance into two parts, scales each by its own inflation for linked sites, and
 * words the warning for a rejected fit.
 */
#include "fit/goodness_of_fit.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "common/readable.hpp"
#include "math/chi_square.hpp"

namespace tarnwick_inference {

GoodnessOfFit goodnessOfFit(double deviance, int df, const Counts &total, double pairInflation,
                            double mergedInflation) {
    GoodnessOfFit g{};
    g.p = chiSquareUpperTail(deviance, df);
    const double m = total[2] + total[3];
    double pair = 0.0;
    // An empty class adds 0, which also avoids dividing by m when both are empty; counts 30 and 10
    // give 24.33 - 13.86 = 10.47.
    for (const double k : {total[2], total[3]}) {
        pair += k > 0.0 ? 2.0 * k * std::log(2.0 * k / m) : 0.0;
    }
    // Rounding could otherwise leave this remainder slightly below zero.
    const double merged = std::fmax(0.0, deviance - pair);
    // A NaN inflation fails the > 0 test, so the plain p then decides.
    const bool adjusted = pairInflation > 0.0 && std::isfinite(pairInflation) &&
                          mergedInflation > 0.0 && std::isfinite(mergedInflation);
    g.adjustedP = adjusted ? chiSquareUpperTail(pair / pairInflation + merged / mergedInflation, df)
                           : std::numeric_limits<double>::quiet_NaN();
    g.rejected = (adjusted ? g.adjustedP : g.p) < kRejected;
    return g;
}

std::string goodnessOfFitCaveat(const GoodnessOfFit &g, double deviance) {
    // Reads the same choice back from the NaN, so the text quotes the p that set rejected.
    const bool adjusted = !std::isnan(g.adjustedP);
    return "the model does not fit these counts (deviance " + readableNumber(deviance) +
           ", goodness-of-fit p " + readableNumber(adjusted ? g.adjustedP : g.p) +
           (adjusted ? " allowing for linked sites" : "") +
           "): its estimates describe the nearest tree of the model, not the data";
}

}  // namespace tarnwick_inference
