// Parsing and range checks of the host's numeric arguments. Every parser
// takes the whole text or fails, naming the argument.
#ifndef TARNWICK_CLI_ARGUMENTS_HPP
#define TARNWICK_CLI_ARGUMENTS_HPP

#include <string>
#include <string_view>

#include "failure.hpp"

namespace tarnwick_cli {

// A finite decimal (or hexadecimal) floating-point number, nothing before or after it.
double parseFinite(std::string_view name, std::string_view text);

// A time or branch length: finite and not negative.
double parseLength(std::string_view name, std::string_view text);

// A population-size parameter: finite and positive.
double parseTheta(std::string_view name, std::string_view text);

// A whole number from 1 to `limit`.
long long parsePositiveCount(std::string_view name, std::string_view text, long long limit);

// A generator seed: a whole number from 0 to the largest unsigned int.
unsigned parseSeed(std::string_view text);

// The shortest decimal text that reads back as `value`.
std::string shortestText(double value);

}  // namespace tarnwick_cli

#endif
