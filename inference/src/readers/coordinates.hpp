// Positions on a chromosome as users write them and as the output gives
// them: a region `chr:start-end` (samtools: 1-based, end inclusive) becomes
// a BED interval (0-based start, end exclusive); a length `5Mb`, `100kb`,
// `250bp` or a plain number becomes a count of bases.
#ifndef TARNWICK_INFERENCE_COORDINATES_HPP
#define TARNWICK_INFERENCE_COORDINATES_HPP

#include <cstdint>
#include <limits>
#include <string>

#include "common/spelling.hpp"

namespace tarnwick_inference {

// An interval [start, end) of one chromosome (BED convention). A region
// naming a chromosome only covers all of it: start 0, end kWholeChromosome.
struct Interval {
    std::string chromosome;
    std::int64_t start = 0;
    std::int64_t end = 0;
};
inline constexpr std::int64_t kWholeChromosome = std::numeric_limits<std::int64_t>::max();

// Reads `chr`, `chr:start` (to the chromosome's end) or `chr:start-end`,
// 1-based and inclusive as samtools writes it, with optional thousands
// separators (`chr1:1,000,000-2,000,000`), into the BED interval
// [start - 1, end). A chromosome whose own name holds a colon is taken
// whole when the text after its last colon is not a position. Throws the
// library's Failure (bad argument) naming `option` and the text when the
// positions are not whole numbers >= 1 or end < start.
Interval parseRegion(const std::string &text, Argument option = Argument::Region);

// The samtools spelling of a BED interval: `chr:start+1-end`.
std::string regionText(const Interval &interval);

// Reads a length in bases: a whole number followed by nothing, `bp`, `kb`
// (10^3) or `Mb` (10^6), case-insensitive, with an optional decimal
// fraction before a unit (`2.5Mb`) when it gives whole bases. Throws the
// library's Failure (bad argument) naming `option` when the text is no
// such length or the length is not positive.
std::int64_t parseLength(const std::string &text, Argument option = Argument::BlockSize);

// Whether [start, end) of `chromosome` meets `region` (an empty region
// chromosome meets everything).
inline bool overlaps(const Interval &region, const std::string &chromosome, std::int64_t start,
                     std::int64_t end) {
    return region.chromosome.empty() ||
           (chromosome == region.chromosome && start < region.end && end > region.start);
}

}  // namespace tarnwick_inference

#endif
