/*
 * Splits a help text into groups of lines at blank lines, then sorts each group into usage, list
 * or paragraph by its first line and indentation. parseHelp drives this: groupsOfLines hands it
 * views into the text, and parseItems cuts list lines at the column descriptionColumn derives from
 * the whole list. Those views last only as long as the text, so whatever goes into the
 * HelpDocument is copied into strings. itemsUnder and optionsOf then query a finished document and
 * return copies.
 */
#include "help_document.hpp"

#include <algorithm>
#include <cstddef>
#include <map>

namespace tarnwick_cli {
namespace {

constexpr std::string_view kUsagePrefix = "usage: ";
constexpr std::size_t kItemIndent = 2;

std::size_t leadingSpaces(std::string_view line) {
    const std::size_t first = line.find_first_not_of(' ');
    return first == std::string_view::npos ? line.size() : first;
}

std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

void appendWords(std::string &text, std::string_view words) {
    const std::string more = trimmed(words);
    if (more.empty()) {
        return;
    }
    if (!text.empty()) {
        text += ' ';
    }
    text += more;
}

std::vector<std::vector<std::string_view>> groupsOfLines(std::string_view text) {
    // Starting with one empty group keeps back() valid; a new one is opened only after a group
    // with lines, so runs of blank lines add nothing.
    std::vector<std::vector<std::string_view>> groups(1);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (trimmed(line).empty()) {
            if (!groups.back().empty()) {
                groups.emplace_back();
            }
        } else {
            groups.back().push_back(line);
        }
    }
    if (groups.back().empty()) {
        groups.pop_back();
    }
    return groups;
}

bool isItemLine(std::string_view line) { return leadingSpaces(line) == kItemIndent; }

// The column where the descriptions of a list start: where its continuation
// lines start, else the most common end of the first run of two or more
// spaces after a term (a long term may leave a single space before its
// description, so one line alone does not say).
std::size_t descriptionColumn(const std::vector<std::string_view> &lines) {
    std::size_t continued = 0;
    std::map<std::size_t, int> ends;
    for (const std::string_view line : lines) {
        const std::size_t indent = leadingSpaces(line);
        if (indent > kItemIndent) {
            // The smallest indent wins, so a continuation line indented further than the others
            // does not move the column.
            continued = continued == 0 ? indent : std::min(continued, indent);
            continue;
        }
        // For "  --table FILE  the table" the term ends at column 14, where the gap is found, and
        // the description starts at 16, so ends[16] is counted.
        const std::size_t gap = line.find("  ", kItemIndent);
        if (gap != std::string_view::npos) {
            const std::size_t end = line.find_first_not_of(' ', gap);
            if (end != std::string_view::npos) {
                ++ends[end];
            }
        }
    }
    if (continued != 0) {
        return continued;
    }
    // The map is ordered by column and max_element returns the first maximum, so a tie goes to the
    // leftmost column; 0 means that no line showed one.
    const auto most = std::max_element(
        ends.begin(), ends.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
    return most == ends.end() ? 0 : most->first;
}

std::vector<HelpItem> parseItems(const std::vector<std::string_view> &lines) {
    const std::size_t column = descriptionColumn(lines);
    std::vector<HelpItem> items;
    for (const std::string_view line : lines) {
        // parseHelp passes only groups that begin with an item line, so an item exists by the time
        // a continuation line arrives.
        if (!isItemLine(line) && !items.empty()) {
            appendWords(items.back().description, line);
            continue;
        }
        HelpItem item;
        // The line is cut only where a description starts exactly at the column. A term that runs
        // past it stays whole, and its description comes from the lines below. Testing the column
        // against the indent first also keeps column - 1 from wrapping when the column is 0.
        if (column > kItemIndent && line.size() > column && line[column - 1] == ' ' &&
            line[column] != ' ') {
            item.term = trimmed(line.substr(0, column));
            item.description = trimmed(line.substr(column));
        } else {
            item.term = trimmed(line);
        }
        items.push_back(std::move(item));
    }
    return items;
}

// A heading is a single unindented word with a colon, such as "options:"; a space anywhere makes
// the line ordinary text.
bool isHeading(std::string_view line) {
    return leadingSpaces(line) == 0 && line.size() > 1 && line.back() == ':' &&
           line.find(' ') == std::string_view::npos;
}

}  // namespace

HelpDocument parseHelp(std::string_view text) {
    HelpDocument document;
    for (std::vector<std::string_view> &group : groupsOfLines(text)) {
        // Usage is taken only while nothing else has been read; a later group that starts the same
        // way becomes a block.
        if (document.usage.empty() && document.blocks.empty() &&
            group.front().substr(0, kUsagePrefix.size()) == kUsagePrefix) {
            for (const std::string_view line : group) {
                const std::string_view usage = line.substr(0, kUsagePrefix.size()) == kUsagePrefix
                                                   ? line.substr(kUsagePrefix.size())
                                                   : line;
                document.usage.push_back(trimmed(usage));
            }
            continue;
        }
        HelpBlock block;
        if (isHeading(group.front())) {
            const std::string_view heading = group.front();
            block.heading = std::string(heading.substr(0, heading.size() - 1));
            group.erase(group.begin());
        }
        // A heading with a blank line after it has left the group empty here, and becomes a block
        // with neither lines nor items.
        if (!group.empty() && isItemLine(group.front())) {
            block.items = parseItems(group);
        } else {
            for (const std::string_view line : group) {
                block.lines.emplace_back(line);
            }
        }
        document.blocks.push_back(std::move(block));
    }
    return document;
}

std::vector<HelpItem> itemsUnder(const HelpDocument &document, std::string_view heading) {
    std::vector<HelpItem> items;
    for (const HelpBlock &block : document.blocks) {
        if (block.heading == heading) {
            items.insert(items.end(), block.items.begin(), block.items.end());
        }
    }
    return items;
}

std::vector<HelpOption> optionsOf(const HelpDocument &document) {
    std::vector<HelpOption> options;
    for (const HelpItem &item : itemsUnder(document, "options")) {
        // "--table FILE" gives the name "--table" and the value "FILE". Without a space, find
        // returns npos, so substr takes the whole term as the name and the value stays empty.
        const std::size_t space = item.term.find(' ');
        HelpOption option;
        option.name = item.term.substr(0, space);
        if (space != std::string::npos) {
            option.value = trimmed(std::string_view(item.term).substr(space + 1));
        }
        if (option.name.substr(0, 2) == "--") {
            options.push_back(std::move(option));
        }
    }
    return options;
}

}  // namespace tarnwick_cli
