// Blocks of runs: each run cut where it crosses a bin boundary, bins kept in
// input order, the default blocks grouped from fine bins at the end.
#include "readers/genome_blocks.hpp"

#include <algorithm>

#include "readers/whole_sites.hpp"

namespace tarnwick_inference {
namespace {

// Fine bins kept before neighbours merge and the bin length doubles (as
// BlockTally does, so that an alignment gets the same default blocks).
constexpr std::size_t kFineBins = 2000;
// The longest fine bin: doubling past it would overflow.
constexpr std::int64_t kLongestBin = std::int64_t{1} << 61;

}  // namespace

double GenomeBlock::usable() const {
    double sum = 0;
    for (const double n : classes) {
        sum += n;
    }
    return sum;
}

void GenomeBlock::add(const GenomeBlock &other) {
    for (std::size_t k = 0; k < 5; ++k) {
        addExactly(classes[k], classErrors[k], other.classes[k], other.classErrors[k]);
    }
    for (std::size_t r = 0; r < kSkipReasons; ++r) {
        skipped[r] += other.skipped[r];
    }
    if (other.start >= 0) {
        start = start < 0 ? other.start : std::min(start, other.start);
        end = std::max(end, other.end);
    }
}

GenomeBlock &GenomeBlocks::Tally::binOf(std::size_t stretch, std::int64_t unit,
                                        std::size_t chromosome) {
    const std::int64_t index = binLength == 0 ? 0 : unit / binLength;
    if (bins.empty() || bins.back().stretch != stretch || bins.back().index != index) {
        Bin bin;
        bin.stretch = stretch;
        bin.index = index;
        bin.block.chromosome = chromosome;
        if (bins.empty() || bins.back().stretch != stretch) {
            ++stretches;
        }
        bins.push_back(bin);
        // Every stretch keeps a bin of its own, so coarsening only helps
        // while the bins outnumber twice the stretches; beyond that (many
        // loci or contigs) the bins grow with the stretches.
        if (doubling && bins.size() > std::max(kFineBins, 2 * stretches) &&
            binLength <= kLongestBin) {
            coarsen();
        }
    }
    return bins.back().block;
}

// Merges the bins two by two (2i and 2i+1 of one stretch) and doubles the
// bin length.
void GenomeBlocks::Tally::coarsen() {
    std::vector<Bin> merged;
    for (Bin &bin : bins) {
        bin.index /= 2;
        if (!merged.empty() && merged.back().stretch == bin.stretch &&
            merged.back().index == bin.index) {
            merged.back().block.add(bin.block);
        } else {
            merged.push_back(bin);
        }
    }
    bins.swap(merged);
    binLength *= 2;
}

GenomeBlocks::GenomeBlocks(BlockUnit unit, std::int64_t length) : unit_(unit), length_(length) {
    switch (unit_) {
        case BlockUnit::One:
        case BlockUnit::PerLocus:
            break;
        case BlockUnit::Columns:
        case BlockUnit::Bases:
            exact_.binLength = length_;
            break;
        case BlockUnit::AlignmentDefault:
            fine_.binLength = 1;
            fine_.doubling = true;
            break;
        case BlockUnit::GenomeDefault:
            exact_.binLength = kGenomeBlockBases;
            fine_.binLength = 1;
            fine_.doubling = true;
            break;
    }
}

// Where a batch starts: a new stretch on a new chromosome, on going back
// on the reference (`firstStart` before the last end) and, for blocks of
// columns, on a new locus.
void GenomeBlocks::begin(const std::string &chromosome, std::int64_t locus,
                         std::int64_t firstStart) {
    const bool newLocus = !started_ || locus != locus_;
    if (started_ && locus != locus_) {
        severalLoci_ = true;
    }
    const bool newChromosome = chromosomes_.empty() || chromosomes_.back() != chromosome;
    if (newChromosome) {
        chromosomes_.push_back(chromosome);
    }
    const bool byColumns = unit_ == BlockUnit::Columns || unit_ == BlockUnit::AlignmentDefault ||
                           unit_ == BlockUnit::PerLocus;
    const bool backwards = firstStart < lastEnd_;
    if (started_ && (newChromosome || backwards || (byColumns && newLocus))) {
        ++stretch_;
        lastEnd_ = 0;
    }
    if (unit_ == BlockUnit::One) {
        stretch_ = 0;
    }
    if (newLocus) {
        column_ = 0;
    }
    started_ = true;
    locus_ = locus;
}

void GenomeBlocks::add(const RunBatch &batch) {
    begin(batch.chromosome, batch.locus, batch.runs.empty() ? lastEnd_ : batch.runs.front().start);
    const bool byColumns = unit_ == BlockUnit::Columns || unit_ == BlockUnit::AlignmentDefault ||
                           unit_ == BlockUnit::PerLocus;
    if (addWithinOneBin(batch)) {
        return;
    }
    for (const SiteRun &run : batch.runs) {
        const bool positioned = run.end > run.start;
        if (!byColumns && unit_ != BlockUnit::One && positioned) {
            // Cut at the bin boundaries of the reference.
            for (std::int64_t from = run.start; from < run.end;) {
                const std::int64_t bin = exact_.binLength > 0 ? exact_.binLength : run.end;
                std::int64_t to = (from / bin + 1) * bin;
                to = std::min(to, run.end);
                if (fine_.doubling) {
                    to = std::min(to, (from / fine_.binLength + 1) * fine_.binLength);
                }
                addPart(run, to - from, from);
                from = to;
            }
        } else if (byColumns) {
            for (std::int64_t done = 0; done < run.columns;) {
                std::int64_t take = run.columns - done;
                const Tally &t = exact_.binLength > 0 ? exact_ : fine_;
                if (t.binLength > 0) {
                    take = std::min(take, (column_ / t.binLength + 1) * t.binLength - column_);
                }
                if (fine_.doubling) {
                    take =
                        std::min(take, (column_ / fine_.binLength + 1) * fine_.binLength - column_);
                }
                addPart(run, take, positioned ? run.start + done : run.start);
                done += take;
            }
        } else {
            addPart(run, run.columns, run.start);
        }
        lastEnd_ = std::max(lastEnd_, run.end);
    }
}

// The common case of a batch (a MAF block) inside one block of bases, or
// any batch of one block or one per locus: its runs added to that block in
// one pass. False when the batch needs cutting.
bool GenomeBlocks::addWithinOneBin(const RunBatch &batch) {
    const bool whole = unit_ == BlockUnit::One || unit_ == BlockUnit::PerLocus;
    if ((!whole && unit_ != BlockUnit::Bases) || batch.runs.empty()) {
        return false;
    }
    const SiteRun &first = batch.runs.front();
    const SiteRun &last = batch.runs.back();
    const std::int64_t low =
        first.end > first.start ? first.start : std::max<std::int64_t>(first.start - 1, 0);
    const std::int64_t high = std::max(low, last.end - 1);
    if (!whole && low / exact_.binLength != high / exact_.binLength) {
        return false;
    }
    GenomeBlock &block = exact_.binOf(stretch_, whole ? 0 : low, chromosomes_.size() - 1);
    std::int64_t columns = 0;
    for (const SiteRun &run : batch.runs) {
        block.addRun(run, run.columns, run.start, run.end);
        columns += run.columns;
    }
    column_ += columns;
    lastEnd_ = std::max(lastEnd_, last.end);
    return true;
}

// The runs of a batch within one bin of every tally add their sums to
// that bin, whatever their order: the counts are whole numbers, exact in
// doubles, and the extent is their least start and greatest end.
bool GenomeBlocks::addSums(const std::string &chromosome, std::int64_t locus,
                           const GenomeBlock &sums, bool firstPositioned, std::int64_t columns) {
    const bool whole = unit_ == BlockUnit::One || unit_ == BlockUnit::PerLocus;
    const bool bases = unit_ == BlockUnit::Bases || unit_ == BlockUnit::GenomeDefault;
    if ((!whole && !bases) || columns <= 0) {
        return false;
    }
    // The unit of a column without a position is the position before it.
    const std::int64_t low =
        firstPositioned ? sums.start : std::max<std::int64_t>(sums.start - 1, 0);
    const std::int64_t high = std::max(low, sums.end - 1);
    const auto oneBin = [&](const Tally &tally) {
        return tally.binLength == 0 || low / tally.binLength == high / tally.binLength;
    };
    if (!whole && (!oneBin(exact_) || (fine_.doubling && !oneBin(fine_)))) {
        return false;
    }
    begin(chromosome, locus, sums.start);
    const std::size_t index = chromosomes_.size() - 1;
    exact_.binOf(stretch_, whole ? 0 : low, index).add(sums);
    if (fine_.doubling) {
        fine_.binOf(stretch_, low, index).add(sums);
    }
    column_ += columns;
    lastEnd_ = std::max(lastEnd_, sums.end);
    return true;
}

// Adds `columns` columns of `run` from reference position `from` (for a
// positioned run) to the bins of the unit where they start.
void GenomeBlocks::addPart(const SiteRun &run, std::int64_t columns, std::int64_t from) {
    const bool positioned = run.end > run.start;
    const std::int64_t to = positioned ? from + columns : from;
    const std::size_t chromosome = chromosomes_.size() - 1;
    const bool byColumns = unit_ == BlockUnit::Columns || unit_ == BlockUnit::AlignmentDefault;
    // A column without a position follows the reference position before it.
    const std::int64_t unit =
        byColumns ? column_ : (positioned ? from : std::max<std::int64_t>(from - 1, 0));
    if (unit_ == BlockUnit::Columns || unit_ == BlockUnit::Bases ||
        unit_ == BlockUnit::GenomeDefault) {
        exact_.binOf(stretch_, unit, chromosome).addRun(run, columns, from, to);
    } else if (unit_ == BlockUnit::One || unit_ == BlockUnit::PerLocus) {
        exact_.binOf(stretch_, 0, chromosome).addRun(run, columns, from, to);
    }
    if (fine_.doubling) {
        fine_.binOf(stretch_, unit, chromosome).addRun(run, columns, from, to);
    }
    column_ += columns;
}

// Groups the bins into about `target` blocks of nearly equal numbers of
// bins, never across stretches: each stretch gets a share of the target in
// proportion to its bins (at least one block).
std::vector<GenomeBlock> GenomeBlocks::grouped(const std::vector<Bin> &bins, std::size_t target) {
    std::vector<GenomeBlock> blocks;
    std::int64_t totalSpan = 0;
    std::vector<std::pair<std::size_t, std::size_t>> stretches;  // [first, last) bins
    for (std::size_t i = 0; i < bins.size(); ++i) {
        if (i == 0 || bins[i].stretch != bins[i - 1].stretch) {
            stretches.emplace_back(i, i);
        }
        stretches.back().second = i + 1;
    }
    for (const auto &s : stretches) {
        totalSpan += bins[s.second - 1].index - bins[s.first].index + 1;
    }
    for (const auto &s : stretches) {
        const std::int64_t first = bins[s.first].index;
        const std::int64_t span = bins[s.second - 1].index - first + 1;
        std::int64_t groups =
            totalSpan == 0 ? 1
                           : (span * static_cast<std::int64_t>(target) + totalSpan / 2) / totalSpan;
        groups = std::max<std::int64_t>(1, std::min<std::int64_t>(groups, span));
        // Group g holds the bins from g span / groups up to (g + 1) span / groups.
        std::int64_t group = -1;
        for (std::size_t i = s.first; i < s.second; ++i) {
            const std::int64_t at = bins[i].index - first;
            bool opened = false;
            while (group + 1 < groups && (group + 1) * span / groups <= at) {
                ++group;
                opened = true;
            }
            if (opened) {
                blocks.emplace_back();
                blocks.back().chromosome = bins[i].block.chromosome;
            }
            blocks.back().add(bins[i].block);
        }
    }
    return blocks;
}

void GenomeBlocks::finish() {
    const auto asBlocks = [](const std::vector<Bin> &bins) {
        std::vector<GenomeBlock> blocks;
        for (const Bin &bin : bins) {
            blocks.push_back(bin.block);
        }
        return blocks;
    };
    switch (unit_) {
        case BlockUnit::One:
            blocks_ = asBlocks(exact_.bins);
            if (blocks_.empty()) {
                blocks_.emplace_back();
            }
            break;
        case BlockUnit::PerLocus:
        case BlockUnit::Columns:
        case BlockUnit::Bases:
            blocks_ = asBlocks(exact_.bins);
            break;
        case BlockUnit::AlignmentDefault:
            blocks_ = grouped(fine_.bins, severalLoci_ ? fine_.bins.size() : kAlignmentBlocks);
            if (severalLoci_) {
                std::vector<Bin> perLocus;
                for (const Bin &bin : fine_.bins) {
                    if (perLocus.empty() || perLocus.back().stretch != bin.stretch) {
                        perLocus.push_back(bin);
                        perLocus.back().index = 0;
                    } else {
                        perLocus.back().block.add(bin.block);
                    }
                }
                blocks_ = asBlocks(perLocus);
            }
            break;
        case BlockUnit::GenomeDefault:
            blocks_ = exact_.bins.size() >= kGenomeBlocks ? asBlocks(exact_.bins)
                                                          : grouped(fine_.bins, kGenomeBlocks);
            break;
    }
    double sites = 0.0;
    for (const GenomeBlock &block : blocks_) {
        sites += block.usable();
    }
    // Each block and the total their exact sums on one grid.
    const double grid = siteGrid(std::nearbyint(sites));
    const auto putOnGrid = [grid](GenomeBlock &block) {
        for (std::size_t k = 0; k < 5; ++k) {
            block.classes[k] = onGrid(block.classes[k], block.classErrors[k], grid);
            block.classErrors[k] = 0.0;
        }
        keepSitesWhole(block.classes, grid);
    };
    for (GenomeBlock &block : blocks_) {
        total_.add(block);
        putOnGrid(block);
        if (block.start < 0) {
            block.start = block.end = 0;
        }
    }
    putOnGrid(total_);
}

}  // namespace tarnwick_inference
