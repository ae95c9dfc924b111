// Parsing of the host's numeric arguments. Every parser takes the whole text
// or fails, naming the argument and showing what it found.
#ifndef TARNWICK_CLI_ARGUMENTS_HPP
#define TARNWICK_CLI_ARGUMENTS_HPP

#include <string_view>

#include "failure.hpp"

namespace tarnwick_cli {

// The largest whole number a double holds with all smaller ones: 2^53.
inline constexpr double kLargestWholeDouble = 9007199254740992.0;

// A finite decimal (or hexadecimal) floating-point number, nothing before or
// after it, and not so small that it reads as zero or a subnormal.
double parseFinite(std::string_view name, std::string_view text);

// A length: finite and not negative.
double parseLength(std::string_view name, std::string_view text);

// A whole number from 1 to `limit`.
long long parsePositiveCount(std::string_view name, std::string_view text, long long limit);

// A whole number from 0 to `limit`, digits only.
unsigned long long parseWhole(std::string_view name, std::string_view text,
                              unsigned long long limit);

// A count of sites: a whole number from 0 to 2^53, in any notation strtod
// reads ("1200", "1.2e3").
double parseCount(std::string_view name, std::string_view text);

// A count for a fit: any finite number >= 0, whole or not (expected counts
// n p from genotype frequencies are fractional), in any notation strtod reads.
double parseFitCount(std::string_view name, std::string_view text);

}  // namespace tarnwick_cli

#endif
