// How the host shows text and numbers: input quoted in messages with its
// invisible characters spelled out, JSON strings, and numbers as the
// documented output formats write them.
#ifndef TARNWICK_CLI_TEXT_HPP
#define TARNWICK_CLI_TEXT_HPP

#include <string>
#include <string_view>

namespace tarnwick_cli {

// `text` with every character a reader cannot see spelled out: a carriage
// return as \r, a tab as \t, a line feed as \n, a byte-order mark as <BOM>,
// a no-break space as <NBSP>, and any other control character or byte that
// is not part of valid UTF-8 as \xHH. Printable text is left as it is.
std::string shown(std::string_view text);

// shown(text) between single quotes, for messages.
std::string quoted(std::string_view text);

// `text` as a JSON string literal, quotes included.
std::string jsonString(std::string_view text);

// The shortest decimal text that reads back as `value`.
std::string shortestText(double value);

// A real number with 17 significant digits (%.17g): NA for NaN, Inf and -Inf
// for the infinities (as R reads them) in TSV; null for any value that is not
// finite in JSON.
std::string tsvReal(double value);
std::string jsonReal(double value);

// A whole number held in a double, without a decimal point; NaN as NA or null.
std::string tsvWhole(double value);
std::string jsonWhole(double value);

}  // namespace tarnwick_cli

#endif
