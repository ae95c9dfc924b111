/*
 * Makes input text and numbers readable in messages. The text is walked from front to back, each
 * step copying or spelling out one character and moving past its bytes.
 */
#include "text.hpp"

#include <charconv>
#include <cstdio>

namespace tarnwick_cli {
namespace {

std::string hexByte(unsigned char byte, const char *prefix) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%s%02X", prefix, byte);
    return buffer;
}

}  // namespace

std::string shown(std::string_view text) {
    static const std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    static const std::string_view kNoBreakSpace = "\xC2\xA0";
    std::string result;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            result.push_back(static_cast<char>(c));
            ++i;
        } else if (c == '\r' || c == '\t' || c == '\n') {
            result += c == '\r' ? "\\r" : c == '\t' ? "\\t" : "\\n";
            ++i;
        } else if (text.substr(i, 3) == kByteOrderMark) {
            // This mark and the no-break space are valid UTF-8, so they are tested before the
            // general UTF-8 branch, which would copy them unseen.
            result += "<BOM>";
            i += 3;
        } else if (text.substr(i, 2) == kNoBreakSpace) {
            result += "<NBSP>";
            i += 2;
        } else if (const size_t length =
                       c >= 0x80 ? tarnwick_inference::utf8Length(text.substr(i)) : 0;
                   length > 0) {
            result.append(text.substr(i, length));
            i += length;
        } else {
            // Only one byte is consumed, so reading resumes right after it: the bytes 41 FF 42
            // give A\xFFB.
            result += hexByte(c, "\\x");
            ++i;
        }
    }
    return result;
}

std::string quoted(std::string_view text) { return "'" + shown(text) + "'"; }

std::string shortestText(double value) {
    char buffer[32];
    // to_chars writes no terminating null, so the string is built from the returned end.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

}  // namespace tarnwick_cli
