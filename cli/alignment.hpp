// Site-pattern counts of a genome input (FASTA, PHYLIP, MAF, VCF/BCF),
// through the inference library.
#ifndef TARNWICK_CLI_ALIGNMENT_HPP
#define TARNWICK_CLI_ALIGNMENT_HPP

#include <string>
#include <vector>

#include "command_line.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_cli {

struct AlignmentCounts {
    std::string taxa[3];
    int blocks = 0;
    std::vector<double> counts;   // counts[5 * b + k], class k of block b
    std::vector<double> skipped;  // skipped[10 * b + r], reason r (TARNWICK_GENOME_SKIP_*)
    std::vector<double> extent;   // extent[2 * b], extent[2 * b + 1]: BED start and end
    std::vector<int> chromosome;  // per block, an index into chromosomes
    std::vector<std::string> chromosomes;
    double totalCounts[TARNWICK_CLASSES] = {};
    double totalSkipped[TARNWICK_GENOME_SKIP_REASONS] = {};
    bool invariantKnown = true;
};

// How to form blocks: a TARNWICK_BLOCKS_* mode and its length as text.
struct BlockChoice {
    int mode = TARNWICK_BLOCKS_ONE;
    std::string length;
};

// The block choice from --block-length N, --block-size L and --loci (at
// most one of them), or `otherwise` when none is given.
BlockChoice blockChoice(const CommandLine &commandLine, int otherwise);

// The checked --taxa NAME1,NAME2,NAME3, or "" for the first three records.
std::string taxaChoice(const CommandLine &commandLine);

// The reading filters --min-depth N, --min-gq Q (0 when not given), --mask
// BED ("" when not given), --force-samples and --soft-mask (the reading
// flags TARNWICK_READ_*), as the C entries take them.
struct ReadingFilters {
    int minDepth = 0;
    int minGq = 0;
    std::string mask;
    int flags = 0;
};
ReadingFilters readingFilters(const CommandLine &commandLine);

// Counts `path` (or standard input for "-") with tarnwick_count_genome and
// the options --taxa, --samples, --region, --callable, --keep-filtered and
// the reading filters;
// a failure is bad input with the library's message.
AlignmentCounts countAlignment(const CommandLine &commandLine, const std::string &path,
                               const BlockChoice &blocks);

}  // namespace tarnwick_cli

#endif
