#include "manual_page.hpp"

#include <cctype>
#include <cstddef>

namespace tarnwick_cli {
namespace {

// Text as roff reads it literally: backslashes escaped, the hyphens of an
// option or a negative number written \- (a minus that never breaks a line
// and copies as the ASCII hyphen), and a line that would start with a
// control character ('.' or ''') guarded by \&.
std::string roffText(std::string_view text) {
    std::string out;
    bool inDashWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool wordStart = i == 0 || text[i - 1] == ' ' || text[i - 1] == '(' ||
                               text[i - 1] == '[' || text[i - 1] == '|';
        if (c == ' ' || c == ')' || c == ']') {
            inDashWord = false;
        } else if (c == '-' && wordStart) {
            inDashWord = true;
        }
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-' && inDashWord) {
            out += "\\-";
        } else {
            out += c;
        }
    }
    if (!out.empty() && (out.front() == '.' || out.front() == '\'')) {
        out.insert(0, "\\&");
    }
    return out;
}

// A paragraph's lines joined into one, the breaks of the help text dropped
// so that man fills the text to the reader's width.
std::string paragraph(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines) {
        const std::size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos) {
            continue;
        }
        if (!text.empty()) {
            text += ' ';
        }
        text += line.substr(first);
    }
    return text;
}

// A term in bold, its value (what follows the first word) in italics:
// ".BI \-\-table \  FILE".
std::string termLine(const std::string &term) {
    const std::size_t space = term.find(' ');
    if (space == std::string::npos) {
        return ".B " + roffText(term) + "\n";
    }
    return ".BI \"" + roffText(term.substr(0, space)) + " \" \"" +
           roffText(term.substr(space + 1)) + "\"\n";
}

void writeItems(std::string &page, const std::vector<HelpItem> &items) {
    for (const HelpItem &item : items) {
        page += ".TP\n" + termLine(item.term) + roffText(item.description) + "\n";
    }
}

void writeBlocks(std::string &page, const std::vector<HelpBlock> &blocks) {
    for (const HelpBlock &block : blocks) {
        if (!block.items.empty()) {
            if (!block.heading.empty()) {
                std::string heading = block.heading;
                heading[0] =
                    static_cast<char>(std::toupper(static_cast<unsigned char>(heading[0])));
                page += ".PP\n" + roffText(heading) + ":\n";
            }
            writeItems(page, block.items);
            continue;
        }
        page += ".PP\n" + roffText(paragraph(block.lines)) + "\n";
    }
}

void writeUsage(std::string &page, const std::vector<std::string> &usage) {
    for (std::size_t i = 0; i < usage.size(); ++i) {
        if (i > 0) {
            page += ".br\n";
        }
        page += roffText(usage[i]) + "\n";
    }
}

// The NAME line: the host's first paragraph up to its first colon or full
// stop, "tarnwick \- site-pattern probabilities, ...".
std::string summaryOf(const HelpDocument &host) {
    for (const HelpBlock &block : host.blocks) {
        if (block.items.empty() && !block.lines.empty()) {
            std::string text = paragraph(block.lines);
            const std::size_t end = text.find_first_of(":.");
            text = text.substr(0, end);
            if (!text.empty()) {
                text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
            }
            return text;
        }
    }
    return "three-taxon site patterns";
}

}  // namespace

std::string manualPage(const HelpDocument &host,
                       const std::vector<std::pair<std::string, HelpDocument>> &commands,
                       std::string_view version) {
    std::string page;
    page += ".\\\" The manual page of tarnwick, written at build time from the text of\n";
    page += ".\\\" tarnwick --help and tarnwick COMMAND --help (cli/usage.cpp).\n";
    page += ".TH TARNWICK 1 \"\" \"tarnwick " + std::string(version) + "\" \"User Commands\"\n";
    page += ".nh\n.ad l\n";
    page += ".SH NAME\ntarnwick \\- " + roffText(summaryOf(host)) + "\n";
    page += ".SH SYNOPSIS\n.nf\n";
    writeUsage(page, host.usage);
    for (const auto &command : commands) {
        page += ".br\n";
        writeUsage(page, command.second.usage);
    }
    page += ".fi\n.SH DESCRIPTION\n";
    writeBlocks(page, host.blocks);
    page += ".SH COMMANDS\n";
    for (const auto &command : commands) {
        page += ".SS \"tarnwick " + roffText(command.first) + "\"\n.nf\n";
        writeUsage(page, command.second.usage);
        page += ".fi\n";
        writeBlocks(page, command.second.blocks);
    }
    page += ".SH \"SEE ALSO\"\n";
    page +=
        "\\fBtarnwick\\fP \\fICOMMAND\\fP \\fB\\-\\-help\\fP prints the same text as this page. ";
    page += "The manual of tarnwick (the pages docs/*.md of its sources, installed under ";
    page += "PREFIX/share/doc/tarnwick) describes every command ";
    page += "with examples, the R and Python packages and the C API.\n";
    return page;
}

}  // namespace tarnwick_cli
