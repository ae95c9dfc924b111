// The output formats of count and fit and the field names they share with
// the Python and R hosts.
#ifndef TARNWICK_CLI_FORMATS_HPP
#define TARNWICK_CLI_FORMATS_HPP

#include "command_line.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_cli {

enum class Format { kTsv, kJson, kText };

// --format tsv|json (and text where `text` allows it); `byDefault` when it is
// not given.
Format formatChoice(const CommandLine &commandLine, bool text = false,
                    Format byDefault = Format::kTsv);

// The site-pattern classes, in the library's order.
inline constexpr const char *kClassNames[TARNWICK_CLASSES] = {TARNWICK_CLASS_NAMES};
// Why columns were skipped: TSV columns and JSON keys.
// The first three are those of alignments, the others of genome inputs
// (TARNWICK_GENOME_SKIP_*); count's TSV has the first three before the
// block's coordinates and the others after them.
inline constexpr const char *kSkippedColumns[10] = {"skippedGap",
                                                    "skippedAmbiguous",
                                                    "skippedOther",
                                                    "skippedMissingSpecies",
                                                    "skippedParalog",
                                                    "skippedIndel",
                                                    "skippedSymbolic",
                                                    "skippedFiltered",
                                                    "skippedNoCalledAllele",
                                                    "skippedNotCallable"};
inline constexpr const char *kSkippedKeys[10] = {
    "gap",   "ambiguous", "other",    "missingSpecies", "paralog",
    "indel", "symbolic",  "filtered", "noCalledAllele", "notCallable"};

}  // namespace tarnwick_cli

#endif
