// The help text read back as a document: its usage lines, its paragraphs and
// its lists of terms (commands, options) with their descriptions, so the
// manual page and the shell completion are written from the text `--help`
// prints and cannot drift from it.
#ifndef TARNWICK_CLI_HELP_DOCUMENT_HPP
#define TARNWICK_CLI_HELP_DOCUMENT_HPP

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick_cli {

// One entry of a list: "--table FILE" and what it does, its lines joined.
struct HelpItem {
    std::string term;
    std::string description;
};

// A paragraph (lines, no items) or a list (items), with the heading that
// introduces it ("options", "commands"; empty for none).
struct HelpBlock {
    std::string heading;
    std::vector<std::string> lines;
    std::vector<HelpItem> items;
};

struct HelpDocument {
    // The usage lines without "usage: ", e.g. "tarnwick probs --table FILE [OPTION]...".
    std::vector<std::string> usage;
    std::vector<HelpBlock> blocks;
};

// An option of a command: its name ("--table") and the value it takes
// ("FILE", "tsv|json"; empty for a flag).
struct HelpOption {
    std::string name;
    std::string value;
};

// Reads a help text: a first group of lines starting "usage: " (further
// usage lines indented under it), then groups separated by blank lines. A
// group is a list when its lines are indented by two spaces, each item a term
// and its description in the column where the item's continuation lines
// start; a line "heading:" ahead of a list names it. Anything else is a
// paragraph.
HelpDocument parseHelp(std::string_view text);

// The items of every list headed `heading`, in order.
std::vector<HelpItem> itemsUnder(const HelpDocument &document, std::string_view heading);

// The options a command's help lists, in order.
std::vector<HelpOption> optionsOf(const HelpDocument &document);

}  // namespace tarnwick_cli

#endif
