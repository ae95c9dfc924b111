#ifndef TARNWICK_CLI_PROBABILITIES_HPP
#define TARNWICK_CLI_PROBABILITIES_HPP

#include "command_line.hpp"

namespace tarnwick_cli {

// `tarnwick probs TAU T12 THETA_ROOT THETA_INNER` and `tarnwick probs --table FILE`.
int runProbabilities(const CommandLine &commandLine);

}  // namespace tarnwick_cli

#endif
