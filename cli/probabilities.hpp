#ifndef TARNWICK_CLI_PROBABILITIES_HPP
#define TARNWICK_CLI_PROBABILITIES_HPP

#include <string>
#include <vector>

#include "module.hpp"

namespace tarnwick_cli {

// `tarnwick probs TAU T12 THETA_ROOT THETA_INNER` and `tarnwick probs --table FILE`.
int runProbabilities(const Module &module, const std::vector<std::string> &args, bool keepTrace);

}  // namespace tarnwick_cli

#endif
