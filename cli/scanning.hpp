#ifndef TARNWICK_CLI_SCANNING_HPP
#define TARNWICK_CLI_SCANNING_HPP

#include "command_line.hpp"

namespace tarnwick_cli {

// `tarnwick scan INPUT [--window L [--step S] | --window-sites N] [OPTION]...`:
// the library's scan, its rows on standard output.
int runScan(const CommandLine &commandLine);

}  // namespace tarnwick_cli

#endif
