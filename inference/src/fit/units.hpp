// A fit's times and population sizes in the units of the field: with a
// mutation rate MU per site per generation, a time t in substitutions per
// site is t / MU generations, t / MU * G years with G years a generation,
// and a population-size parameter theta = 4 Ne MU is Ne = theta / (4 MU)
// individuals (diploid).
#ifndef TARNWICK_INFERENCE_FIT_UNITS_HPP
#define TARNWICK_INFERENCE_FIT_UNITS_HPP

#include <array>
#include <string>

#include "tarnwick_inference.h"

namespace tarnwick_inference {

using FitUnits = std::array<double, TARNWICK_UNITS_SIZE>;

// Why the age of the root split, t12 + tau, has an estimate but no
// interval: each trusted interval is one parameter's own profile (widened
// by its own jackknife inflation), and the ends of two intervals do not
// bound their sum; its interval would need the profile of the sum or the
// jackknife's covariance of tau and t12, which the fit does not form.
inline constexpr const char *kRootAgeNoInterval =
    "the fit profiles tau and t12 each alone, and the ends of two intervals do not "
    "bound their sum";

// The factors of the conversion: a time t in substitutions per site is
// t * time years (or generations without a generation time), a theta is
// theta * size individuals.
struct UnitFactors {
    double time = 1.0;
    double size = 1.0;
    bool years = false;  // time is in years, not generations
};

// time = G / MU (1 / MU without G) and size = 1 / (4 MU); a mutation rate
// that is not finite and > 0, or a generation time that is not finite and
// >= 0, is a bad argument naming the host's argument.
UnitFactors unitFactors(double mutationRate, double generationTime);

// The fields of tarnwick_fit_units from a fit's result; a mutation rate
// that is not finite and > 0, or a generation time that is not finite and
// >= 0, is a bad argument.
FitUnits fitUnits(const double *result, double mutationRate, double generationTime);

// "in years (...): tau 8.6e+04 [7.3e+04, 9.9e+04], ..." for a person to read.
std::string fitUnitsText(const double *result, const FitUnits &units, double mutationRate,
                         double generationTime);

}  // namespace tarnwick_inference

#endif
