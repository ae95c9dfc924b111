// Site-pattern counts of an alignment file, through the inference library.
#ifndef TARNWICK_CLI_ALIGNMENT_HPP
#define TARNWICK_CLI_ALIGNMENT_HPP

#include <string>
#include <vector>

#include "command_line.hpp"

namespace tarnwick_cli {

struct AlignmentCounts {
    std::string taxa[3];
    int blocks = 0;
    std::vector<double> counts;   // counts[5 * b + k], class k of block b
    std::vector<double> skipped;  // skipped[3 * b + r], reason r of block b
};

// The library's block choice from --block-length N and --loci, or `otherwise`
// when neither is given.
int blockChoice(const CommandLine &commandLine, int otherwise);

// The checked --taxa NAME1,NAME2,NAME3, or "" for the first three records.
std::string taxaChoice(const CommandLine &commandLine);

// Counts `path` with tarnwick_count_file; a failure is bad input with the
// library's message.
AlignmentCounts countAlignment(const std::string &path, const std::string &taxa, int blocks);

}  // namespace tarnwick_cli

#endif
