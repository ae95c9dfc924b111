/*
 * Splits the text at its last colon and tries to read what follows as one or two numbers. When
 * either fails to parse, the whole text becomes the chromosome and the range keeps its defaults,
 * so a contig name with a colon needs no escaping. Otherwise lowering the start by one makes the
 * 1-based inclusive pair half-open: "chr1:1,001-2,000" gives [1000, 2000).
 */
#include "readers/genome_region.hpp"

#include "common/report.hpp"

namespace tarnwick_inference {

namespace {

// A position of the range: digits with optional ',' separators, at least 1;
// -1 when `text` is not one.
std::int64_t position(const std::string &text) {
    constexpr std::int64_t kLargest = std::int64_t{1} << 52;
    std::int64_t value = 0;
    bool digits = false;
    for (const char c : text) {
        if (c == ',') {
            continue;
        }
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
        // Checked at each digit, so value is at most 2^52 before the next multiplication by ten
        // and cannot overflow.
        if (value > kLargest) {
            return -1;
        }
        digits = true;
    }
    return digits ? value : -1;
}

}  // namespace

GenomeRegion parseRegion(const std::string &text) {
    const auto bad = [&](const std::string &why) {
        return badArgument("--region '" + text + "': " + why +
                           " (expected chr, chr:start or chr:start-end, 1-based inclusive)");
    };
    GenomeRegion region;
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        region.chromosome = text;
    } else {
        const std::string range = text.substr(colon + 1);
        const size_t dash = range.find('-');
        const std::string first = range.substr(0, dash);
        const std::string last = dash == std::string::npos ? "" : range.substr(dash + 1);
        const std::int64_t start = position(first);
        // The 0 stands for "no end given"; "chr1:5-" is thus read like "chr1:5", to the
        // chromosome's end.
        const std::int64_t end = last.empty() ? 0 : position(last);
        if (start < 0 || end < 0) {
            // Not a range: the colon belongs to the chromosome's name.
            region.chromosome = text;
        } else {
            region.chromosome = text.substr(0, colon);
            if (start < 1) {
                throw bad("positions start at 1");
            }
            if (!last.empty() && end < start) {
                throw bad("the end comes before the start");
            }
            region.start = start - 1;
            if (!last.empty()) {
                region.end = end;
            }
        }
    }
    if (region.chromosome.empty()) {
        throw bad("no chromosome");
    }
    return region;
}

}  // namespace tarnwick_inference
