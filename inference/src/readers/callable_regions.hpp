// The callable regions of a variants-only file (--callable BED): where every
// position the file does not list is known to carry the reference allele in
// every sample.
#ifndef TARNWICK_INFERENCE_CALLABLE_REGIONS_HPP
#define TARNWICK_INFERENCE_CALLABLE_REGIONS_HPP

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarnwick_inference {

// [start, end) on one chromosome (BED).
struct CallableSpan {
    std::int64_t start = 0;
    std::int64_t end = 0;
};

struct CallableRegions {
    std::string path;
    // Chromosomes in the order the file first names them.
    std::vector<std::string> chromosomes;
    // Per chromosome: sorted, disjoint, non-adjacent intervals (overlapping
    // or touching lines of the file merged).
    std::unordered_map<std::string, std::vector<CallableSpan>> intervals;

    // The intervals of `chromosome`; empty when the file has none.
    const std::vector<CallableSpan> &of(const std::string &chromosome) const;
};

// Reads a BED file (plain, gzip or bgzip): chromosome, start, end in the
// first three tab- or space-separated columns, further columns ignored;
// blank, '#', "track" and "browser" lines skipped; lines in any order.
// A malformed line (fewer than three columns, a start or end that is not a
// whole number, start > end) is a bad-data failure naming the file and the
// line; a file that cannot be opened or read is a file error.
CallableRegions readCallableRegions(const std::string &path);

}  // namespace tarnwick_inference

#endif
