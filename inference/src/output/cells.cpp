#include "output/cells.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tarnwick_inference {
namespace {

// 2^53: every whole number below it in magnitude is a double exactly.
constexpr double kLargestWhole = 9007199254740992.0;

std::string escapedByte(unsigned char byte) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u00%02X", byte);
    return buffer;
}

}  // namespace

// A sequence of n bytes is valid when its lead byte announces n, each later
// byte is 10xxxxxx, and its code point is at least the least one n bytes
// hold (no overlong form), at most U+10FFFF, and not a surrogate.
size_t utf8Length(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    unsigned least = 0;
    unsigned code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) {
            return 0;
        }
        code = (code << 6u) | (byte(i) & 0x3Fu);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < least || code > 0x10FFFF || surrogate ? 0 : length;
}

// Control characters are escaped; bytes that are not valid UTF-8 are read as
// Latin-1, so the output is always valid JSON.
std::string jsonString(std::string_view text) {
    std::string result = "\"";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            result.push_back('\\');
            result.push_back(static_cast<char>(c));
            ++i;
        } else if (c == '\n' || c == '\r' || c == '\t') {
            result += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            result += escapedByte(c);
            ++i;
        } else if (c < 0x80) {
            result.push_back(static_cast<char>(c));
            ++i;
        } else if (const size_t length = utf8Length(text.substr(i)); length > 0) {
            result.append(text.substr(i, length));
            i += length;
        } else {
            result += escapedByte(c);
            ++i;
        }
    }
    return result + "\"";
}

std::string tsvNumber(double value) {
    if (std::isnan(value)) {
        return "NA";
    }
    if (std::isinf(value)) {
        return value > 0.0 ? "Inf" : "-Inf";
    }
    if (std::floor(value) == value && std::fabs(value) < kLargestWhole) {
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "%.0f", value == 0.0 ? 0.0 : value);
        return buffer;
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string jsonNumber(double value) { return std::isfinite(value) ? tsvNumber(value) : "null"; }

std::string numberCell(double value, bool json) {
    return json ? jsonNumber(value) : tsvNumber(value);
}

}  // namespace tarnwick_inference
