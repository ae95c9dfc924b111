// The cells of every table the library writes, TSV or JSON, each kind by
// one rule (docs/output.md):
// - text: TSV as it is; JSON as a string literal with ", \\ and the control
//   characters escaped (\\n, \\r, \\t, else \\u00XX) and each byte that is
//   not part of valid UTF-8 read as Latin-1 (\\u00XX), so the output is
//   always valid JSON;
// - numbers: a whole number below 2^53 in magnitude as an integer, any
//   other the shortest decimal that reads back as the same double;
// - what is not a number: NA in TSV (R reads it), null in JSON; the
//   infinities Inf and -Inf in TSV (as R reads them), null in JSON.
#ifndef TARNWICK_INFERENCE_OUTPUT_CELLS_HPP
#define TARNWICK_INFERENCE_OUTPUT_CELLS_HPP

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick_inference {

// Returns the length of the valid UTF-8 sequence of two to four bytes at the
// start of `text`, or 0 when there is none (an overlong form, a surrogate, a
// code point above U+10FFFF, a missing or wrong continuation byte).
size_t utf8Length(std::string_view text);

// Returns `text` as a JSON string literal, quotes included.
std::string jsonString(std::string_view text);

// Returns the TSV cell of `value`: an integer, the shortest decimal that
// reads back, NA, Inf or -Inf.
std::string tsvNumber(double value);

// Returns the JSON value of `value`: as tsvNumber for a finite one, else null.
std::string jsonNumber(double value);

// Returns tsvNumber(value) or jsonNumber(value).
std::string numberCell(double value, bool json);

}  // namespace tarnwick_inference

#endif
