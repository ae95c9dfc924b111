// Site-pattern counts of any genome input, per block with coordinates, for
// the hosts.
#include <climits>
#include <string>

#include "common/report.hpp"
#include "readers/alignment_reader.hpp"
#include "readers/coordinates.hpp"
#include "readers/counting.hpp"
#include "readers/genome_blocks.hpp"
#include "readers/genome_readers.hpp"
#include "readers/site_runs.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_inference {
namespace {

// A null argument and a null string both become the empty string, so the code after this need not
// tell a missing argument from an empty one.
std::string text(const char *const *argument) {
    return argument == nullptr || *argument == nullptr ? std::string() : std::string(*argument);
}

// Writes `*units` only for blocks of bases or columns. The other modes leave the caller's 0, which
// GenomeBlocks does not use for them.
BlockUnit blockUnit(const int *mode, const std::string &length, std::int64_t *units) {
    if (mode == nullptr) {
        throw badArgument("blockMode is missing");
    }
    switch (*mode) {
        case TARNWICK_BLOCKS_ONE:
            return BlockUnit::One;
        case TARNWICK_BLOCKS_PER_LOCUS:
            return BlockUnit::PerLocus;
        // Provisional: countGenome turns this into AlignmentDefault once the opened reader says
        // that it is an alignment.
        case TARNWICK_BLOCKS_DEFAULT:
            return BlockUnit::GenomeDefault;
        case TARNWICK_BLOCKS_BASES:
            *units = parseLength(length, Argument::BlockSize);
            return BlockUnit::Bases;
        case TARNWICK_BLOCKS_COLUMNS:
            // Digits only, checked before parsing, so that "10kb" or "-5" is refused with a
            // message about columns. "0" passes this test and goes on to parseLength.
            if (length.empty() || length.find_first_not_of("0123456789") != std::string::npos) {
                throw badArgument(named(Argument::BlockLength) +
                                  " must be a whole number of columns, at least 1, not '" + length +
                                  "'");
            }
            *units = parseLength(length, Argument::BlockLength);
            return BlockUnit::Columns;
        default:
            throw badArgument("blockMode must be one of TARNWICK_BLOCKS_* (0 to 4), not " +
                              std::to_string(*mode));
    }
}

// Names of the skip reasons for messages, in TARNWICK_GENOME_SKIP_* order.
constexpr const char *kReasonWords[kSkipReasons] = {
    "with a gap", "ambiguous", "other",    "of a block missing a species", "of a paralog block",
    "indels",     "symbolic",  "filtered", "without a called allele",      "not callable"};

// Works on the total, so it must run after finish or setOne has filled it.
void refuseUnusable(const GenomeBlock &total, const std::string &path) {
    if (total.usable() > 0) {
        return;
    }
    double sites = 0;
    std::string reasons;
    for (std::size_t r = 0; r < kSkipReasons; ++r) {
        sites += total.skipped[r];
        // The first three reasons are listed even at zero, the later ones only when they occur.
        // Skips of 4, 0 and 6 for these and 2 for indels name four reasons and add up to 12
        // columns.
        if (total.skipped[r] > 0 || r < 3) {
            reasons += std::string(reasons.empty() ? "" : ", ") + numberText(total.skipped[r]) +
                       " " + kReasonWords[r];
        }
    }
    if (sites == 0) {
        throw badData("'" + path + "': no usable column: the input (or region) has no columns");
    }
    throw badData("'" + path + "': no usable column: all " + numberText(sites) +
                  " columns are skipped (" + reasons + ")");
}

}  // namespace

void countGenome(const char *const *path, const char *const *taxa, const char *const *samples,
                 const char *const *region, const char *const *callable, const int *keepFiltered,
                 const int *minDepth, const int *minGq, const char *const *mask,
                 const int *readingFlags, const int *blockMode, const char *const *blockLength,
                 const int *capacity, double *counts, double *skipped, double *extent,
                 int *chromosome, char *chromosomes, const int *chromosomesSize, int *blockCount,
                 char *names, const int *namesSize, int *invariantKnown, char *message,
                 const int *messageSize) {
    // `capacity` cannot be left out, because it also places the row of the total. A capacity of 0
    // is accepted and serves to ask for the number of blocks: the count runs, sets `*blockCount`
    // and then fails as too small.
    if (capacity == nullptr || *capacity < 0) {
        throw badArgument(capacity == nullptr
                              ? "capacity is missing"
                              : "capacity must not be negative, not " + std::to_string(*capacity));
    }
    if (blockCount == nullptr) {
        throw badArgument("blockCount is missing");
    }
    std::int64_t length = 0;
    BlockUnit unit = blockUnit(blockMode, text(blockLength), &length);
    ReaderOptions options;
    options.path = text(path);
    options.taxa = parseTaxa(text(taxa));
    options.samples = text(samples);
    options.region = text(region);
    options.callable = text(callable);
    options.keepFiltered = keepFiltered != nullptr && *keepFiltered != 0;
    setReadingFilters(options, minDepth, minGq, mask, readingFlags);
    // Opened only after the block mode and the options are read, so a bad block mode is reported
    // before the input is touched.
    const std::unique_ptr<RunReader> reader = openRuns(options);
    if (unit == BlockUnit::GenomeDefault && reader->isAlignment()) {
        unit = BlockUnit::AlignmentDefault;
    }
    const auto blocks = std::make_unique<GenomeBlocks>(unit, length);
    GenomeBlock whole;
    std::string wholeChromosome;
    // The shortcut is tried for a single block only. When it succeeds, setOne stands in for both
    // add and finish; otherwise the runs are counted below.
    if (unit == BlockUnit::One && alignmentTotals(*reader, &whole, &wholeChromosome)) {
        blocks->setOne(whole, wholeChromosome);
    } else {
        // True means that the blocks already hold the counts and the loop must not add them again.
        // finish is needed either way, since blocks() and total() stay empty until it builds them.
        if (!mafCounts(*reader, *blocks)) {
            RunBatch batch;
            while (reader->next(batch)) {
                pollInterrupt();
                blocks->add(batch);
            }
        }
        blocks->finish();
    }
    refuseUnusable(blocks->total(), options.path);
    const std::vector<GenomeBlock> &list = blocks->blocks();
    // Checked before the cast, because the number is handed back as an int.
    if (list.size() > static_cast<std::size_t>(INT_MAX)) {
        throw badData("the input makes more than " + std::to_string(INT_MAX) + " blocks");
    }
    const int needed = static_cast<int>(list.size());
    *blockCount = needed;
    // `*blockCount` is already set here, so the caller can make room for that many blocks and call
    // again. No count has been written yet.
    if (needed > *capacity) {
        throw Failure(TARNWICK_STATUS_TOO_SMALL, "the counts need room for " +
                                                     std::to_string(needed) + " blocks, not " +
                                                     std::to_string(*capacity));
    }
    std::string chromosomeList;
    // Kept in the order of GenomeBlocks, as `chromosome[b]` is a 0-based index into this list. A
    // name that comes back after another one is listed again: chr1, chr2, chr1 take the indices 0,
    // 1 and 2.
    for (std::size_t c = 0; c < blocks->chromosomes().size(); ++c) {
        chromosomeList += (c == 0 ? "" : "\n") + blocks->chromosomes()[c];
    }
    // The comparison is >= to leave a byte for the closing zero: "chr1", a newline and "chr2" are
    // 9 characters and need 10 bytes.
    if (chromosomes != nullptr && chromosomesSize != nullptr &&
        chromosomeList.size() >= static_cast<std::size_t>(*chromosomesSize)) {
        throw Failure(TARNWICK_STATUS_TOO_SMALL,
                      "the chromosome names need " + std::to_string(chromosomeList.size() + 1) +
                          " bytes, not " + std::to_string(*chromosomesSize));
    }
    // Rows lie one after another, one per block, with the classes or reasons side by side within a
    // row. A null array is passed over, so a caller can ask for only some of the outputs.
    const auto write = [&](std::size_t b, const GenomeBlock &block) {
        for (std::size_t k = 0; k < TARNWICK_CLASSES; ++k) {
            if (counts != nullptr) {
                counts[TARNWICK_CLASSES * b + k] = block.classes[k];
            }
        }
        for (std::size_t r = 0; r < TARNWICK_GENOME_SKIP_REASONS; ++r) {
            if (skipped != nullptr) {
                skipped[TARNWICK_GENOME_SKIP_REASONS * b + r] = block.skipped[r];
            }
        }
    };
    for (std::size_t b = 0; b < list.size(); ++b) {
        write(b, list[b]);
        // Two numbers per block, so block 3 has its start at 6 and its end at 7. Unlike the
        // counts, extents and chromosomes get no row for the total.
        if (extent != nullptr) {
            extent[2 * b] = static_cast<double>(list[b].start);
            extent[2 * b + 1] = static_cast<double>(list[b].end);
        }
        if (chromosome != nullptr) {
            chromosome[b] = static_cast<int>(list[b].chromosome);
        }
    }
    // The total goes at row `*capacity`, not right after the last block, so `counts` and `skipped`
    // need capacity + 1 rows. With a capacity of 10 and 3 blocks, rows 0 to 2 are blocks, 3 to 9
    // stay as they were and 10 is the total.
    write(static_cast<std::size_t>(*capacity), blocks->total());
    copyText(chromosomeList, chromosomes, chromosomesSize);
    const auto n = reader->names();
    copyText(n[0] + '\t' + n[1] + '\t' + n[2], names, namesSize);
    if (invariantKnown != nullptr) {
        *invariantKnown = reader->invariantSitesKnown() ? 1 : 0;
    }
    copyText(reader->notice(), message, messageSize);
}

}  // namespace tarnwick_inference
