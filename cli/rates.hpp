// The options of rates that vary among sites, shared by probs and fit.
#ifndef TARNWICK_CLI_RATES_HPP
#define TARNWICK_CLI_RATES_HPP

#include <limits>
#include <string>

#include "command_line.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_cli {

inline constexpr int kDefaultGammaCategories = TARNWICK_DEFAULT_GAMMA_CATEGORIES;

struct RateOptions {
    bool given = false;  // any rate option: the mixture replaces one rate
    double shape = std::numeric_limits<double>::infinity();
    int categories = kDefaultGammaCategories;
    int median = 0;
    double invariant = 0.0;
    int estimate = 0;  // TARNWICK_RATES_ESTIMATE_*
};

// --gamma-shape A, --gamma-categories K, --gamma-median, --invariant P and,
// where `estimable`, --estimate-gamma and --estimate-invariant; the library
// checks the ranges. Options that need another (K without a shape) or
// contradict one (a shape and its estimate) are bad input.
RateOptions rateOptions(const CommandLine &c, bool estimable);

}  // namespace tarnwick_cli

#endif
