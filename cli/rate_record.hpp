// The rate fields of a fit (gamma shape, invariant sites, the test against
// one rate) as fit writes them, when the fit was given a rate model.
#ifndef TARNWICK_CLI_RATE_RECORD_HPP
#define TARNWICK_CLI_RATE_RECORD_HPP

#include <array>
#include <string>

#include "tarnwick_inference.h"

namespace tarnwick_cli {

using FitResult = std::array<double, TARNWICK_FIT_RESULT_SIZE>;

// The TSV columns, each led by a tab, and one row's fields.
std::string rateTsvHeader();
std::string rateTsvFields(const FitResult &result);

// `, "rates": {...}`: an infinite alpha is null with "one_rate": true.
std::string rateJson(const FitResult &result);

}  // namespace tarnwick_cli

#endif
