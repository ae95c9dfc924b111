/*
 * Turns argument text into numbers and throws badInput, naming the argument and quoting the text,
 * unless the whole text fits. Whole numbers bounded by the caller go through parseDigits and stay
 * exact integers; the other parsers use strtod, so 1e3 or 0x10 will do. strtod skips leading space
 * and stops quietly at the first character it cannot read, so each use of it needs both the
 * leading-space test and the comparison of end with the end of the text.
 */
#include "arguments.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "text.hpp"

namespace tarnwick_cli {
namespace {

bool startsWithSpace(std::string_view text) {
    return !text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                             text.front() == '\r' || text.front() == '\v' || text.front() == '\f');
}

// Whole-text integer in [0, ULLONG_MAX], digits only.
bool parseDigits(std::string_view text, unsigned long long &value) {
    if (text.empty()) {
        return false;
    }
    // For an unsigned type from_chars takes no sign and no space, and it reports overflow as an
    // error. "12a" reads as 12 but leaves end at the "a", so it is refused too.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

double parseFinite(std::string_view name, std::string_view text) {
    const std::string copy(text);
    if (copy.empty() || startsWithSpace(copy) || copy.size() != std::strlen(copy.c_str())) {
        throw badInput(std::string(name) + " must be a number, not " + quoted(text));
    }
    char *end = nullptr;
    // strtod sets errno on a range error but does not clear it on success; a stale ERANGE would
    // refuse a good number.
    errno = 0;
    const double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) {
        throw badInput(std::string(name) + " must be a number, not " + quoted(text));
    }
    // An overflow such as 1e999 comes back as infinity and is refused here along with inf and nan.
    // That leaves the ERANGE test below with underflow alone, so the two tests must keep this
    // order.
    if (!std::isfinite(value)) {
        throw badInput(std::string(name) + " must be finite, not " + quoted(text));
    }
    if (errno == ERANGE) {
        throw badInput(std::string(name) + " " + quoted(text) +
                       " is too small for a normal double");
    }
    return value;
}

double parseLength(std::string_view name, std::string_view text) {
    const double value = parseFinite(name, text);
    if (value < 0.0) {
        throw badInput(std::string(name) + " must not be negative, not " + quoted(text));
    }
    return value;
}

long long parsePositiveCount(std::string_view name, std::string_view text, long long limit) {
    unsigned long long value = 0;
    if (!parseDigits(text, value) || value == 0) {
        throw badInput(std::string(name) + " must be a positive whole number, not " + quoted(text));
    }
    if (value > static_cast<unsigned long long>(limit)) {
        throw badInput(std::string(name) + " " + quoted(text) + " is too large (at most " +
                       std::to_string(limit) + ")");
    }
    return static_cast<long long>(value);
}

unsigned long long parseWhole(std::string_view name, std::string_view text,
                              unsigned long long limit) {
    unsigned long long value = 0;
    if (!parseDigits(text, value) || value > limit) {
        throw badInput(std::string(name) + " must be a whole number from 0 to " +
                       std::to_string(limit) + ", not " + quoted(text));
    }
    return value;
}

double parseCount(std::string_view name, std::string_view text) {
    const std::string copy(text);
    char *end = nullptr;
    const double value =
        copy.empty() || startsWithSpace(copy) ? std::nan("") : std::strtod(copy.c_str(), &end);
    // Empty text or a leading space leaves end null and value NaN, and so fails here. "1.2e3"
    // reads as 1200, which equals its floor; 2.5 does not, and infinity fails the upper bound.
    const bool whole = end == copy.c_str() + copy.size() && value >= 0.0 &&
                       value <= kLargestWholeDouble && std::floor(value) == value;
    if (!whole) {
        throw badInput(std::string(name) + " must be a whole number from 0 to 2^53, not " +
                       quoted(text));
    }
    return value;
}

double parseFitCount(std::string_view name, std::string_view text) {
    const std::string copy(text);
    char *end = nullptr;
    const double value =
        copy.empty() || startsWithSpace(copy) ? std::nan("") : std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !std::isfinite(value) || !(value >= 0.0)) {
        throw badInput(std::string(name) + " must be a finite number >= 0, not " + quoted(text));
    }
    return value;
}

}  // namespace tarnwick_cli
