#ifndef TARNWICK_CLI_COUNTING_HPP
#define TARNWICK_CLI_COUNTING_HPP

#include <string>

#include "alignment.hpp"
#include "command_line.hpp"

namespace tarnwick_cli {

// `tarnwick count ALIGNMENT [--taxa A,B,C] [--block-length N | --loci] [--format tsv|json]`.
int runCount(const CommandLine &commandLine);

// The counts as TSV (a header, a row per block when `perBlock`, the total)
// and as JSON (the blocks only when `perBlock`).
std::string countsTsv(const AlignmentCounts &counts, bool perBlock);
std::string countsJson(const AlignmentCounts &counts, bool perBlock);

}  // namespace tarnwick_cli

#endif
