// A region of one chromosome as the options name it (--region chr:start-end,
// 1-based and inclusive as samtools writes it), held in BED terms.
#ifndef TARNWICK_INFERENCE_GENOME_REGION_HPP
#define TARNWICK_INFERENCE_GENOME_REGION_HPP

#include <cstdint>
#include <limits>
#include <string>

namespace tarnwick_inference {

struct GenomeRegion {
    std::string chromosome;
    std::int64_t start = 0;                                       // 0-based
    std::int64_t end = std::numeric_limits<std::int64_t>::max();  // exclusive

    bool contains(std::int64_t position) const { return position >= start && position < end; }
};

// Parses "chr", "chr:start" (to the chromosome's end) or "chr:start-end"
// (1-based, inclusive; thousands separators ',' allowed) into [start - 1,
// end). A name with a colon of its own is read whole when what follows its
// last colon is not a range. Anything else (an empty name, start < 1,
// end < start, a number that is not one) is a bad-argument failure naming
// --region and the text.
GenomeRegion parseRegion(const std::string &text);

}  // namespace tarnwick_inference

#endif
