/*
 * Turns the regions and lengths that users write into half-open intervals and counts of bases, and
 * writes intervals back as regions. parseRegion splits the text at its last colon and lets
 * position() read each number, where -1 stands for "not a position". parseLength scales the digits
 * by their unit in whole numbers, without floating point, so no rounding enters. Failures name the
 * option and the text, and no state is kept between calls.
 */
#include "readers/coordinates.hpp"

#include <cctype>

#include "common/report.hpp"

namespace tarnwick_inference {

namespace {

constexpr std::int64_t kMaxPosition = std::int64_t{1} << 62;

// A whole number >= 1 with optional thousands separators, or -1.
std::int64_t position(const std::string &text) {
    if (text.empty()) {
        return -1;
    }
    std::int64_t value = 0;
    bool digits = false;
    for (const char c : text) {
        // Commas are dropped wherever they stand, so 1,000 and 10,00 both give 1000. A text of
        // commas alone, or a zero, ends as -1.
        if (c == ',') {
            continue;
        }
        if (c < '0' || c > '9') {
            return -1;
        }
        digits = true;
        value = value * 10 + (c - '0');
        if (value > kMaxPosition) {
            return -1;
        }
    }
    return digits && value >= 1 ? value : -1;
}

std::string lower(std::string text) {
    for (char &c : text) {
        // tolower is undefined for negative values, which a plain char may hold, hence the cast
        // through unsigned char.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace

Interval parseRegion(const std::string &text, Argument option) {
    const auto bad = [&](const std::string &why) {
        return badArgument(namedWith(option, text) + ": " + why +
                           " (write chr, chr:start or chr:start-end, 1-based inclusive)");
    };
    if (text.empty()) {
        throw bad("no chromosome");
    }
    Interval interval;
    const auto colon = text.rfind(':');
    // With no colon, or nothing after it, the whole chromosome is meant: chr1 and chr1: give the
    // same interval, its start left at 0.
    if (colon == std::string::npos || colon + 1 == text.size()) {
        interval.chromosome = colon == std::string::npos ? text : text.substr(0, colon);
        interval.end = kWholeChromosome;
        if (interval.chromosome.empty()) {
            throw bad("no chromosome");
        }
        return interval;
    }
    const std::string positions = text.substr(colon + 1);
    // Without a dash substr takes all the text for the first position and the end stays open. In
    // 100- the second half is empty, and in 1-2-3 it is 2-3; both come back as -1.
    const auto dash = positions.find('-');
    const std::int64_t first = position(positions.substr(0, dash));
    const std::int64_t last =
        dash == std::string::npos ? kWholeChromosome : position(positions.substr(dash + 1));
    if (first < 0 || last < 0) {
        // A chromosome name with a colon of its own, such as HLA-A*01:01.
        if (positions.find_first_not_of("0123456789,-") != std::string::npos) {
            interval.chromosome = text;
            interval.end = kWholeChromosome;
            return interval;
        }
        throw bad("positions are whole numbers from 1");
    }
    if (colon == 0) {
        throw bad("no chromosome");
    }
    // Equal positions are allowed and name a single base.
    if (last < first) {
        throw bad("the end lies before the start");
    }
    interval.chromosome = text.substr(0, colon);
    // Only the start shifts, because an inclusive 1-based end equals an exclusive 0-based one:
    // chr1:100-200 becomes [99, 200), which is 101 bases.
    interval.start = first - 1;
    interval.end = last;
    return interval;
}

std::string regionText(const Interval &interval) {
    // chr1:1 and chr1 parse to the same interval, so both are written as chr1. A start of 99 with
    // an open end gives chr1:100.
    if (interval.start == 0 && interval.end == kWholeChromosome) {
        return interval.chromosome;
    }
    std::string text = interval.chromosome + ":" + std::to_string(interval.start + 1);
    if (interval.end != kWholeChromosome) {
        text += "-" + std::to_string(interval.end);
    }
    return text;
}

std::int64_t parseLength(const std::string &text, Argument option) {
    const auto bad = [&]() {
        return badArgument(namedWith(option, text) +
                           ": not a length in bases (a whole number, or with bp, kb or Mb: "
                           "250bp, 100kb, 5Mb)");
    };
    size_t digitsEnd = 0;
    while (digitsEnd < text.size() &&
           (std::isdigit(static_cast<unsigned char>(text[digitsEnd])) || text[digitsEnd] == '.')) {
        ++digitsEnd;
    }
    const std::string number = text.substr(0, digitsEnd);
    const std::string unit = lower(text.substr(digitsEnd));
    std::int64_t scale = 0;
    if (unit.empty() || unit == "bp" || unit == "b") {
        scale = 1;
    } else if (unit == "kb" || unit == "k") {
        scale = 1000;
    } else if (unit == "mb" || unit == "m") {
        scale = 1000000;
    } else {
        throw bad();
    }
    const auto point = number.find('.');
    // Without a point, npos + 1 wraps to 0 and the search finds nothing; with one, it looks for a
    // second point behind it.
    if (number.empty() || number == "." || number.find('.', point + 1) != std::string::npos) {
        throw bad();
    }
    const std::string whole = number.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : number.substr(point + 1);
    std::int64_t value = 0;
    for (const char c : whole) {
        value = value * 10 + (c - '0');
        if (value > kMaxPosition / scale) {
            throw bad();
        }
    }
    value *= scale;
    // The worth in bases of the latest digit. For 2.5Mb it falls from 1000000 to 100000, so the 5
    // adds 500000 to the 2000000 of the whole part.
    std::int64_t place = scale;
    for (const char c : fraction) {
        // The last digit was worth one base, so only zeros may follow: 1.0 gives 1, while 1.5 and
        // 1.0005kb are refused.
        if (place % 10 != 0) {
            if (c != '0') {
                throw bad();  // a fraction of a base
            }
            continue;
        }
        place /= 10;
        value += (c - '0') * place;
    }
    if (value <= 0) {
        throw bad();
    }
    return value;
}

}  // namespace tarnwick_inference
