// Runs of sites gathered into blocks for the jackknife and the per-block
// output: one block, one per locus, blocks of a number of columns within
// each locus, blocks of a length on the reference (never across
// chromosomes), or the default blocks. Each block knows its chromosome and
// the extent of its positions.
#ifndef TARNWICK_INFERENCE_GENOME_BLOCKS_HPP
#define TARNWICK_INFERENCE_GENOME_BLOCKS_HPP

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "readers/site_runs.hpp"
#include "readers/whole_sites.hpp"

namespace tarnwick_inference {

struct GenomeBlock {
    std::size_t chromosome = 0;  // index into GenomeBlocks::chromosomes()
    std::int64_t start = -1;     // BED extent of the block's positions (-1: none yet)
    std::int64_t end = -1;
    std::array<double, 5> classes{};
    // What rounding left out of `classes`' sums (readers/whole_sites.hpp):
    // classes + classErrors is their exact sum until finish() puts them on
    // a grid.
    std::array<double, 5> classErrors{};
    std::array<double, kSkipReasons> skipped{};

    double usable() const;
    void add(const GenomeBlock &other);
    // Adds `columns` columns of `run`, at positions [from, to) (from == to
    // for columns without a position).
    void addRun(const SiteRun &run, std::int64_t columns, std::int64_t from, std::int64_t to) {
        const double n = static_cast<double>(columns);
        if (run.reason == SkipReason::Usable) {
            addExactly(classes, classErrors, run.classes, n);
        } else {
            skipped[static_cast<std::size_t>(run.reason)] += n;
        }
        if (start < 0 || from < start) {
            start = from;
        }
        if (to > end) {
            end = to;
        }
    }
};

enum class BlockUnit {
    One,               // one block
    PerLocus,          // one block per locus
    Columns,           // `length` columns within each locus, skipped ones included
    Bases,             // `length` bases of the reference, from the chromosome's start
    AlignmentDefault,  // per locus of several, else 100 nearly equal blocks of columns
    GenomeDefault,     // 5 Mb where that gives at least 20 blocks, else 20 nearly equal ones
};

// Blocks of the genome-default kind, and how many a jackknife wants.
inline constexpr std::int64_t kGenomeBlockBases = 5000000;
inline constexpr std::size_t kGenomeBlocks = 20;
inline constexpr std::size_t kAlignmentBlocks = 100;

class GenomeBlocks {
public:
    GenomeBlocks(BlockUnit unit, std::int64_t length);

    void add(const RunBatch &batch);
    // Instead of add, a locus known by its sums alone: `sums` holds its
    // classes, skipped columns and the extent [start, end) of its positions,
    // `columns` its columns; its first column is at sums.start, or after
    // position sums.start - 1 when `firstPositioned` is false (a gap in the
    // reference). Adds what add would add for its runs on `chromosome` and
    // returns true; false, with nothing changed, when its runs would be cut
    // between bins (or the blocks are of columns): then add its runs.
    bool addSums(const std::string &chromosome, std::int64_t locus, const GenomeBlock &sums,
                 bool firstPositioned, std::int64_t columns);
    void finish();
    // Instead of add and finish: the one block, counted otherwise.
    void setOne(const GenomeBlock &block, const std::string &chromosome) {
        chromosomes_ = {chromosome};
        blocks_ = {block};
        blocks_.front().chromosome = 0;
        total_ = block;
    }

    const std::vector<GenomeBlock> &blocks() const { return blocks_; }
    const std::vector<std::string> &chromosomes() const { return chromosomes_; }
    const GenomeBlock &total() const { return total_; }

private:
    // Bins of `binLength_` units, in order; a stretch is a run of positions
    // that only grows (a chromosome, or a locus for units of columns).
    struct Bin {
        GenomeBlock block;
        std::size_t stretch = 0;
        std::int64_t index = 0;  // bin of the stretch: unit / binLength
    };
    struct Tally {
        std::int64_t binLength = 0;  // 0: the whole stretch is one bin
        bool doubling = false;       // fine bins: double when too many
        std::vector<Bin> bins;
        std::size_t stretches = 0;  // distinct stretches among the bins
        GenomeBlock &binOf(std::size_t stretch, std::int64_t unit, std::size_t chromosome);
        void coarsen();
    };
    void begin(const std::string &chromosome, std::int64_t locus, std::int64_t firstStart);
    void addPart(const SiteRun &run, std::int64_t columns, std::int64_t unitBegin);
    bool addWithinOneBin(const RunBatch &batch);
    static std::vector<GenomeBlock> grouped(const std::vector<Bin> &bins, std::size_t target);

    BlockUnit unit_;
    std::int64_t length_;
    Tally exact_;  // the blocks asked for (or the 5 Mb ones by default)
    Tally fine_;   // the default: fine bins to group
    bool severalLoci_ = false;
    std::vector<GenomeBlock> blocks_;
    std::vector<std::string> chromosomes_;
    GenomeBlock total_;
    // Where the input stands.
    bool started_ = false;
    std::int64_t locus_ = -1;
    std::size_t stretch_ = 0;
    std::int64_t lastEnd_ = 0;
    std::int64_t column_ = 0;  // columns of the locus so far
};

}  // namespace tarnwick_inference

#endif
