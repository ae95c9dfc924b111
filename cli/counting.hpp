#ifndef TARNWICK_CLI_COUNTING_HPP
#define TARNWICK_CLI_COUNTING_HPP

#include "command_line.hpp"

namespace tarnwick_cli {

// `tarnwick count ALIGNMENT [--taxa A,B,C] [--block-length N | --loci] [--format tsv|json]`.
int runCount(const CommandLine &commandLine);

}  // namespace tarnwick_cli

#endif
