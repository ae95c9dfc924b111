// The site-pattern class of an alignment column of three taxa, the reason a
// column is skipped, and per-block tallies of both.
#ifndef TARNWICK_INFERENCE_SITE_CLASSES_HPP
#define TARNWICK_INFERENCE_SITE_CLASSES_HPP

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tarnwick_inference.h"

namespace tarnwick_inference {

// The columns of one block: classes[k] by TARNWICK_CLASS_*, skipped[r] by
// TARNWICK_SKIP_*.
struct SiteCounts {
    std::uint64_t classes[TARNWICK_CLASSES] = {};
    std::uint64_t skipped[TARNWICK_SKIP_REASONS] = {};

    std::uint64_t usable() const;
    std::uint64_t columns() const;
    void add(const SiteCounts &other);
};

// Adds the n columns (a[i], b[i], c[i]) of taxa 1, 2 and 3 to counts. The
// bytes are characters of the alignment, blanks already removed. Runs the
// AVX2 kernel where the processor has it, else the portable one; all give
// the counts of countColumnsOneByOne.
void countColumns(const unsigned char *a, const unsigned char *b, const unsigned char *c,
                  std::size_t n, SiteCounts &counts);

// The same, one column at a time through a table of the 256 bytes.
void countColumnsOneByOne(const unsigned char *a, const unsigned char *b, const unsigned char *c,
                          std::size_t n, SiteCounts &counts);

// The same, sixteen columns at a time in the vectors every x86-64 (or any
// target of the compiler's vector extensions) has.
void countColumnsPortable(const unsigned char *a, const unsigned char *b, const unsigned char *c,
                          std::size_t n, SiteCounts &counts);

#if defined(TARNWICK_AVX2_KERNELS)
// The same, thirty-two columns at a time; only where the processor has AVX2.
void countColumnsAvx2(const unsigned char *a, const unsigned char *b, const unsigned char *c,
                      std::size_t n, SiteCounts &counts);
bool processorHasAvx2();
#endif

// Splits the columns of one or more loci into blocks and counts each,
// keeping at most a given number of blocks (those the caller has room for)
// and of the others only their number and their sum.
class BlockTally {
public:
    // blockLength > 0: consecutive blocks of that many columns within each
    // locus, the last one of a locus possibly shorter; TARNWICK_BLOCK_NONE:
    // one block; TARNWICK_BLOCK_PER_LOCUS: one block per locus;
    // TARNWICK_BLOCK_DEFAULT: one block per locus of several, else 100
    // blocks of nearly equal length.
    BlockTally(long long blockLength, std::size_t keep);

    // Counts the next n columns of the current locus.
    void add(const unsigned char *a, const unsigned char *b, const unsigned char *c, std::size_t n);
    // Ends the current locus: closes its last block (per locus: its only
    // block, even when the locus has no column).
    void endLocus();
    // Ends the last locus; with TARNWICK_BLOCK_NONE closes the one block.
    void finish();

    // After finish: the number of blocks, the first of them (at most
    // `keep`) and the sum of all.
    std::uint64_t blockCount() const { return blockCount_; }
    const std::vector<SiteCounts> &kept() const { return kept_; }
    const SiteCounts &total() const { return total_; }

private:
    void close();
    void keep(const SiteCounts &block);
    std::uint64_t openLength() const;
    // The default blocks: the columns are counted in fine blocks of
    // fineLength_ columns, and whenever more than kFineBlocks of them gather,
    // neighbours are merged and the length doubles; at the end they are
    // grouped into 100 blocks whose lengths differ by at most one fine block.
    void closeFine();

    long long blockLength_;
    std::uint64_t fineLength_ = 1;
    std::vector<SiteCounts> fine_;
    std::vector<SiteCounts> loci_;
    SiteCounts locus_;
    std::size_t keep_;
    SiteCounts current_;
    std::uint64_t inCurrent_ = 0;  // columns of the open block
    std::uint64_t blockCount_ = 0;
    std::vector<SiteCounts> kept_;
    SiteCounts total_;
};

}  // namespace tarnwick_inference

#endif
