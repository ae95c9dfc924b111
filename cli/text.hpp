// How the host shows text and numbers: input quoted in messages with its
// invisible characters spelled out, and the shortest text of a number in
// messages; its tables' cells are the library's.
#ifndef TARNWICK_CLI_TEXT_HPP
#define TARNWICK_CLI_TEXT_HPP

#include <string>
#include <string_view>

#include "output/cells.hpp"

namespace tarnwick_cli {

// `text` with every character a reader cannot see spelled out: a carriage
// return as \r, a tab as \t, a line feed as \n, a byte-order mark as <BOM>,
// a no-break space as <NBSP>, and any other control character or byte that
// is not part of valid UTF-8 as \xHH. Printable text is left as it is.
std::string shown(std::string_view text);

// shown(text) between single quotes, for messages.
std::string quoted(std::string_view text);

// JSON strings and the cells of the tables the host writes, by the library's
// one rule of each kind of cell (docs/output.md).
using tarnwick_inference::jsonNumber;
using tarnwick_inference::jsonString;
using tarnwick_inference::tsvNumber;

// The shortest decimal text that reads back as `value`.
std::string shortestText(double value);

}  // namespace tarnwick_cli

#endif
