#ifndef TARNWICK_CLI_FITTING_HPP
#define TARNWICK_CLI_FITTING_HPP

#include "command_line.hpp"

namespace tarnwick_cli {

// `tarnwick fit ALIGNMENT | --counts LIST | --counts-table FILE [OPTION]...`.
int runFit(const CommandLine &commandLine);

}  // namespace tarnwick_cli

#endif
