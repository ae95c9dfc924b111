#ifndef TARNWICK_CLI_SIMULATION_HPP
#define TARNWICK_CLI_SIMULATION_HPP

#include <string>
#include <vector>

#include "module.hpp"

namespace tarnwick_cli {

// `tarnwick simulate --branch B [--seed S] [--sites N | --fasta FILE]`.
int runSimulation(const Module &module, const std::vector<std::string> &args);

// `tarnwick demo`: the module's own demonstration, its output passed through.
int runDemonstration(const Module &module, const std::vector<std::string> &args);

}  // namespace tarnwick_cli

#endif
