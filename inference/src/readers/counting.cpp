// Site-pattern counts of three aligned sequences, given as texts or read
// from an alignment file, per block: the bodies of the entries that count them.
#include "readers/counting.hpp"

#include <array>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "common/report.hpp"
#include "readers/alignment_reader.hpp"
#include "readers/byte_source.hpp"
#include "readers/record_stream.hpp"
#include "readers/site_classes.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_inference {
namespace {

// The special values pass through unchanged for BlockTally to interpret; this function only sets
// the lower bound, so -2 is accepted and -3 refused.
long long checkedBlockLength(const int *blockLength) {
    if (blockLength == nullptr) {
        throw badArgument("blockLength is missing");
    }
    if (*blockLength < TARNWICK_BLOCK_DEFAULT) {
        throw badArgument(
            "blockLength must be a positive number of columns, 0 (one block), -1 (one block "
            "per locus) or -2 (the default blocks), not " +
            std::to_string(*blockLength));
    }
    return *blockLength;
}

// Must run before the tally is built, because the callers read *capacity for its constructor. A
// capacity of 0 is allowed: such a call still learns the number of blocks from *blockCount before
// it fails as too small.
void checkOutputs(const int *capacity, const int *blockCount) {
    if (capacity == nullptr || *capacity < 0) {
        throw badArgument(capacity == nullptr
                              ? "capacity is missing"
                              : "capacity must not be negative, not " + std::to_string(*capacity));
    }
    if (blockCount == nullptr) {
        throw badArgument("blockCount is missing");
    }
}

std::string bases(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " base" : " bases"); }

// "" when the three lengths agree, else the first record that differs from
// taxon 1's, compared with it.
std::string lengthMismatch(const std::array<std::uint64_t, 3> &lengths,
                           const std::array<std::string, 3> &names) {
    // Lengths of 10, 10 and 12 give "sequence 3 has 12 bases, sequence 1 10". When both others
    // differ from the first, only the second is named.
    for (std::size_t i = 1; i < 3; ++i) {
        if (lengths[i] != lengths[0]) {
            return names[i] + " has " + bases(lengths[i]) + ", " + names[0] + " " +
                   std::to_string(lengths[0]);
        }
    }
    return std::string();
}

// Refuses an alignment without a usable column, then writes *blockCount
// and, when they fit, the blocks.
void writeBlocks(const BlockTally &tally, const char *columnsWord, const int *capacity,
                 double *counts, double *skipped, int *blockCount) {
    const SiteCounts &total = tally.total();
    // An input without columns and one whose columns are all skipped get different messages, since
    // the second can list the reasons. Both are refused before any output is written.
    if (total.columns() == 0) {
        throw badData(std::string("no usable column: the ") + columnsWord + " have no columns");
    }
    if (total.usable() == 0) {
        throw badData("no usable column: all " + std::to_string(total.columns()) +
                      " columns are skipped (" + std::to_string(total.skipped[TARNWICK_SKIP_GAP]) +
                      " with a gap, " + std::to_string(total.skipped[TARNWICK_SKIP_AMBIGUOUS]) +
                      " ambiguous, " + std::to_string(total.skipped[TARNWICK_SKIP_OTHER]) +
                      " other)");
    }
    // Compared in 64 bits before the cast, since *blockCount is an int and a larger number would
    // not survive it.
    if (tally.blockCount() > static_cast<std::uint64_t>(INT_MAX)) {
        throw badData("the columns make more than " + std::to_string(INT_MAX) + " blocks");
    }
    const int needed = static_cast<int>(tally.blockCount());
    *blockCount = needed;
    // *blockCount is already set here, so a caller can make room for that many blocks and call
    // again. Neither counts nor skipped has been touched.
    if (needed > *capacity) {
        throw Failure(TARNWICK_STATUS_TOO_SMALL, "the counts need room for " +
                                                     std::to_string(needed) + " blocks, not " +
                                                     std::to_string(*capacity));
    }
    const std::vector<SiteCounts> &blocks = tally.kept();
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        for (std::size_t k = 0; k < TARNWICK_CLASSES; ++k) {
            if (counts != nullptr) {
                // The blocks follow one another, each with its classes side by side: with five
                // classes, class 2 of block 3 is element 17. The array needs TARNWICK_CLASSES
                // places for each block.
                counts[TARNWICK_CLASSES * b + k] = static_cast<double>(blocks[b].classes[k]);
            }
        }
        for (std::size_t r = 0; r < TARNWICK_SKIP_REASONS; ++r) {
            // Tested apart from counts, so a caller may pass null for either array and still get
            // the other.
            if (skipped != nullptr) {
                skipped[TARNWICK_SKIP_REASONS * b + r] = static_cast<double>(blocks[b].skipped[r]);
            }
        }
    }
}

}  // namespace

// Wraps each text as a source with one record that spans all of it, so that texts take the same
// path through countInStep and writeBlocks as the records of a file. The three together form one
// locus.
void countSequences(const char *const *sequences, const int *blockLength, const int *capacity,
                    double *counts, double *skipped, int *blockCount) {
    checkOutputs(capacity, blockCount);
    BlockTally tally(checkedBlockLength(blockLength), static_cast<std::size_t>(*capacity));
    if (sequences == nullptr) {
        throw badArgument("sequences is missing");
    }
    std::array<std::string, 3> names;
    // The streams refer to their cursors, and the pointers keep those in place while the vectors
    // grow. The order of declaration matters too: destruction runs backward, so streams go before
    // cursors and cursors before sources.
    std::vector<std::unique_ptr<Source>> sources;
    std::vector<std::unique_ptr<Cursor>> cursors;
    std::vector<std::unique_ptr<RecordStream>> streams;
    for (int i = 0; i < 3; ++i) {
        names[static_cast<std::size_t>(i)] = "sequence " + std::to_string(i + 1);
        if (sequences[i] == nullptr) {
            throw badArgument("sequences[" + std::to_string(i) + "] is missing");
        }
        // The view ends at the terminating null character and copies nothing, so the caller's
        // strings must stay unchanged during the call.
        const std::string_view text(sequences[i]);
        sources.push_back(textSource(text, names[static_cast<std::size_t>(i)]));
        cursors.push_back(sources.back()->open());
        streams.push_back(
            std::make_unique<RecordStream>(*cursors.back(), RecordExtent{0, text.size()}));
    }
    // The lengths come out of the counting itself, so a mismatch shows only after columns have
    // entered the tally. Throwing drops that tally before anything is written to the caller's
    // arrays.
    const std::string mismatch =
        lengthMismatch(countInStep(*streams[0], *streams[1], *streams[2], tally), names);
    if (!mismatch.empty()) {
        throw badData(mismatch);
    }
    tally.endLocus();
    tally.finish();
    writeBlocks(tally, "sequences", capacity, counts, skipped, blockCount);
}

// Finds the records first, then counts locus after locus into a single tally, so that the blocks
// of the whole file come out as one list.
void countFile(const char *const *path, const char *const *taxa, const int *blockLength,
               const int *capacity, double *counts, double *skipped, int *blockCount, char *names,
               const int *namesSize) {
    checkOutputs(capacity, blockCount);
    BlockTally tally(checkedBlockLength(blockLength), static_cast<std::size_t>(*capacity));
    if (path == nullptr || *path == nullptr) {
        throw badArgument("path is missing");
    }
    // A null list of taxa is treated like an empty one.
    const std::vector<std::string> chosenNames =
        parseTaxa(taxa == nullptr || *taxa == nullptr ? std::string() : std::string(*taxa));
    // The text is read for the layout and then by three cursors; without this step a gzip file
    // would be inflated anew for each of them.
    const std::unique_ptr<Source> source = inflatedOnce(openFile(*path));
    const Layout layout = readLayout(*source);
    const Choice choice = chooseRecords(layout, chosenNames);

    std::array<std::string, 3> recordNames;
    std::array<std::unique_ptr<Cursor>, 3> cursors;
    for (std::size_t i = 0; i < 3; ++i) {
        recordNames[i] = "record '" + choice.names[i] + "'";
        // Each taxon needs a cursor of its own, because a cursor has one position and the three
        // records lie at different places in the same text.
        cursors[i] = source->open();
    }
    for (std::size_t l = 0; l < layout.loci.size(); ++l) {
        const std::vector<Record> &locus = layout.loci[l];
        const std::array<std::size_t, 3> &chosen = choice.records[l];
        // The streams are made anew for each locus from the extents of its chosen records, while
        // the cursors and their buffers are kept throughout.
        RecordStream first(*cursors[0], locus[chosen[0]].extent);
        RecordStream second(*cursors[1], locus[chosen[1]].extent);
        RecordStream third(*cursors[2], locus[chosen[2]].extent);
        const std::string mismatch =
            lengthMismatch(countInStep(first, second, third, tally), recordNames);
        if (!mismatch.empty()) {
            // Loci are numbered from 1 in messages, and the number is left out when the file has
            // only one.
            throw badData((layout.loci.size() > 1 ? "locus " + std::to_string(l + 1) + ": " : "") +
                          mismatch);
        }
        // Called once for each locus, after its lengths have agreed, since blocks of one per locus
        // depend on these borders. finish() follows after the last one.
        tally.endLocus();
    }
    tally.finish();
    writeBlocks(tally, "records", capacity, counts, skipped, blockCount);
    // Comes last, so `names` stays unwritten when writeBlocks throws, for instance because the
    // capacity is too small.
    copyText(choice.names[0] + '\t' + choice.names[1] + '\t' + choice.names[2], names, namesSize);
}

}  // namespace tarnwick_inference
