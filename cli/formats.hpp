// The output formats of count and fit and the field names they share with
// the Python and R hosts.
#ifndef TARNWICK_CLI_FORMATS_HPP
#define TARNWICK_CLI_FORMATS_HPP

#include "command_line.hpp"

namespace tarnwick_cli {

enum class Format { kTsv, kJson, kText };

// --format tsv|json (and text where `text` allows it); `byDefault` when it is
// not given.
Format formatChoice(const CommandLine &commandLine, bool text = false,
                    Format byDefault = Format::kTsv);

// The site-pattern classes, in the library's order.
inline constexpr const char *kClassNames[5] = {"nXXX", "nXXY", "nYXX", "nXYX", "nXYZ"};
// Why columns were skipped: TSV columns and JSON keys.
inline constexpr const char *kSkippedColumns[3] = {"skippedGap", "skippedAmbiguous",
                                                   "skippedOther"};
inline constexpr const char *kSkippedKeys[3] = {"gap", "ambiguous", "other"};

}  // namespace tarnwick_cli

#endif
