#ifndef TARNWICK_CLI_SIMULATION_HPP
#define TARNWICK_CLI_SIMULATION_HPP

#include "command_line.hpp"

namespace tarnwick_cli {

// `tarnwick simulate --branch B [--seed S] [--sites N | --fasta FILE] [--strict]`.
int runSimulation(const CommandLine &commandLine);

// `tarnwick demo`: the module's own demonstration, its output passed through.
int runDemonstration(const CommandLine &commandLine);

}  // namespace tarnwick_cli

#endif
