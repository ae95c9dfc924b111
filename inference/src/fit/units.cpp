/*
 * Converts a fit's times and thetas into years or generations and numbers of individuals, and
 * words them for a person. fitUnits gets its factors from unitFactors, unpacks the flat result and
 * fills an array by field index, where a field left at NaN means there is no value. fitUnitsText
 * converts nothing itself: it prints the array it is handed and uses its other arguments for the
 * wording, so they must be the ones that fitUnits was called with.
 */
#include "fit/units.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

#include "common/report.hpp"
#include "common/spelling.hpp"
#include "fit/result_layout.hpp"

namespace tarnwick_inference {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The one-theta modes report one theta (thetaRoot = thetaInner).
bool oneTheta(const FitValues &fit) {
    const double mode = fit.mode;
    return mode == TARNWICK_FIT_ONE_THETA || mode == TARNWICK_FIT_FIXED_THETA;
}

// Writes estimate, lower and upper end of the trusted interval of parameter
// j, times factor, at field.
void scaled(const FitValues &fit, int j, double factor, FitUnits &units, int field) {
    // The three fields of a parameter lie side by side from field on. The factors passed here are
    // positive, so the lower end stays below the upper, and a NaN end stays NaN.
    const auto at = static_cast<size_t>(field);
    const ParameterFit &p = fit.parameters[static_cast<size_t>(j)];
    units[at] = p.estimate * factor;
    units[at + 1] = p.trusted.lower * factor;
    units[at + 2] = p.trusted.upper * factor;
}

std::string shown(double value) {
    if (std::isnan(value)) {
        return "NA";
    }
    // Four significant digits need at most about a dozen characters, as in -1.234e-308, so the
    // text is not cut short.
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

std::string triple(const char *name, const FitUnits &units, int field) {
    const auto at = static_cast<size_t>(field);
    std::string text = std::string(name) + " " + shown(units[at]);
    // The brackets are dropped only when both ends are NaN; a single missing end is shown as NA,
    // as in "tau 8.6e+04 [NA, 9.9e+04]".
    if (!std::isnan(units[at + 1]) || !std::isnan(units[at + 2])) {
        text += " [" + shown(units[at + 1]) + ", " + shown(units[at + 2]) + "]";
    }
    return text;
}

}  // namespace

UnitFactors unitFactors(double mutationRate, double generationTime) {
    if (!(std::isfinite(mutationRate) && mutationRate > 0.0)) {
        throw badArgument(named(Argument::MutationRate) +
                          " must be a mutation rate per site per generation, finite and > 0, "
                          "not " +
                          numberText(mutationRate));
    }
    if (!(std::isfinite(generationTime) && generationTime >= 0.0)) {
        throw badArgument(named(Argument::GenerationTime) +
                          " must be a generation time in years, finite and >= 0 (0: times in "
                          "generations), not " +
                          numberText(generationTime));
    }
    UnitFactors f;
    // With a mutation rate of 1e-8 and 25 years a generation, time is 2.5e9, so t = 0.001 is 2.5e6
    // years; size is 2.5e7, so a theta of 0.004 is 1e5 individuals. A generation time of 0 counts
    // as 1 here, which leaves the times in generations.
    f.time = (generationTime > 0.0 ? generationTime : 1.0) / mutationRate;
    f.size = 1.0 / (4.0 * mutationRate);
    f.years = generationTime > 0.0;
    return f;
}

FitUnits fitUnits(const double *result, double mutationRate, double generationTime) {
    const UnitFactors f = unitFactors(mutationRate, generationTime);
    const double time = f.time;
    const double size = f.size;
    const FitValues fit = unpackFit(result);
    FitUnits units;
    // NaN goes in first because some fields are not written below: the ends of the root age's
    // interval, and the inner size in the one-theta modes.
    units.fill(kNaN);
    // tau and t12 must both be scaled before the root age, which adds the two converted estimates.
    scaled(fit, TARNWICK_PARAM_TAU, time, units, TARNWICK_UNITS_TAU);
    scaled(fit, TARNWICK_PARAM_T12, time, units, TARNWICK_UNITS_T12);
    // The age of the root split: its estimate is the sum, its interval none
    // (kRootAgeNoInterval).
    units[TARNWICK_UNITS_ROOT_AGE] = units[TARNWICK_UNITS_TAU] + units[TARNWICK_UNITS_T12];
    scaled(fit, TARNWICK_PARAM_THETA_ROOT, size, units, TARNWICK_UNITS_NE_ROOT);
    if (!oneTheta(fit)) {
        scaled(fit, TARNWICK_PARAM_THETA_INNER, size, units, TARNWICK_UNITS_NE_INNER);
    }
    units[TARNWICK_UNITS_YEARS] = generationTime > 0.0 ? 1.0 : 0.0;
    return units;
}

std::string fitUnitsText(const double *result, const FitUnits &units, double mutationRate,
                         double generationTime) {
    // The same test as in unitFactors, so the unit named here agrees with the one the numbers were
    // converted to.
    const bool years = generationTime > 0.0;
    std::string text = std::string("in ") + (years ? "years" : "generations") + " (mutation rate " +
                       shown(mutationRate) + " per site per generation" +
                       (years ? ", " + shown(generationTime) + " years a generation" : "") +
                       "): " + triple("tau", units, TARNWICK_UNITS_TAU) + ", " +
                       triple("t12", units, TARNWICK_UNITS_T12) + ", " +
                       triple("t12 + tau", units, TARNWICK_UNITS_ROOT_AGE) +
                       " (no interval: " + kRootAgeNoInterval + ")" +
                       "\neffective population sizes (theta / (4 mutation rate)): ";
    if (oneTheta(unpackFit(result))) {
        text += triple("theta", units, TARNWICK_UNITS_NE_ROOT);
    } else {
        text += triple("thetaRoot", units, TARNWICK_UNITS_NE_ROOT) + ", " +
                triple("thetaInner", units, TARNWICK_UNITS_NE_INNER);
    }
    return text + "\n";
}

}  // namespace tarnwick_inference
