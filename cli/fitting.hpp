#ifndef TARNWICK_CLI_FITTING_HPP
#define TARNWICK_CLI_FITTING_HPP

#include "command_line.hpp"

namespace tarnwick_cli {

// The model that the options fixing one parameter (--theta, --theta-root,
// --theta-inner, --t12, --tau; at most one) choose: a TARNWICK_FIT_* mode
// and the fixed value (one theta and 0 without any). `command` names the
// command in the message refusing two.
struct FixedParameter {
    int mode;
    double value;
};
FixedParameter fixedParameterOf(const CommandLine &commandLine, const char *command);

// `tarnwick fit ALIGNMENT | --counts LIST | --counts-table FILE [OPTION]...`.
int runFit(const CommandLine &commandLine);

}  // namespace tarnwick_cli

#endif
