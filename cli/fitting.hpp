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

// --mutation-rate MU (0: not given) and --generation-time G (0: not given,
// times in generations), as fit and scan take them; G without MU, or MU
// not above 0, is refused.
struct UnitsOption {
    double mutationRate = 0.0;
    double generationTime = 0.0;
};
UnitsOption unitsOptionOf(const CommandLine &commandLine);

// `tarnwick fit ALIGNMENT | --counts LIST | --counts-table FILE [OPTION]...`.
int runFit(const CommandLine &commandLine);

}  // namespace tarnwick_cli

#endif
