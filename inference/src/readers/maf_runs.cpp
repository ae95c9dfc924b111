// Multiple alignment format (MAF) as runs of sites, streamed block by block:
// an 'a' line opens a block, its 's' lines are rows "s src start size strand
// srcSize text", src being species.chromosome (the part before the first
// dot is the species; a name without a dot is the species itself). 'i',
// 'e', 'q' and '#' lines, and lines of any other kind, are passed over.
#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "common/report.hpp"
#include "common/spelling.hpp"
#include "readers/genome_readers.hpp"
#include "readers/sample_columns.hpp"
#include "readers/site_classes.hpp"

namespace tarnwick_inference {
namespace {

constexpr std::size_t kChunk = std::size_t{1} << 20;
// Of a line other than an 's' line only its start is kept: no other kind
// carries anything counted.
constexpr std::size_t kKeptOfOtherLines = 64;
// An 's' line longer than this is checked as it is read (see RowGuard).
constexpr std::size_t kGuardedLine = std::size_t{1} << 20;

bool rowLine(std::string_view line) {
    return line.size() > 1 && line[0] == 's' && (line[1] == ' ' || line[1] == '\t');
}

// Called with the part of a long 's' line read so far and its line number;
// throws when the part already breaks a declared size, so that a row is
// never read far past what its fields declare.
using RowGuard = std::function<void(std::string_view partial, std::uint64_t line)>;

// The lines of a cursor, each without its newline (and a CR before it);
// a view stays valid until the next call. Memory is bounded by the longest
// 's' line that passes its guard.
class LineReader {
public:
    LineReader(Cursor &cursor, RowGuard guard) : cursor_(cursor), guard_(std::move(guard)) {
        cursor_.seek(0);
    }

    bool next(std::string_view &line) {
        for (;;) {
            if (at_ < chunk_.size()) {
                const char *const from = chunk_.data() + at_;
                const std::size_t left = chunk_.size() - at_;
                const auto *newline = static_cast<const char *>(std::memchr(from, '\n', left));
                if (newline != nullptr) {
                    const std::size_t length = static_cast<std::size_t>(newline - from);
                    at_ += length + 1;
                    ++number_;
                    if (carry_.empty()) {
                        line = trimmed(std::string_view(from, length));
                    } else {
                        carryOn(from, length);
                        held_.swap(carry_);
                        carry_.clear();
                        line = trimmed(held_);
                    }
                    return true;
                }
                carryOn(from, left);
            }
            chunk_ = cursor_.next(kChunk);
            at_ = 0;
            if (chunk_.empty()) {
                if (carry_.empty()) {
                    return false;
                }
                held_.swap(carry_);
                carry_.clear();
                ++number_;
                line = trimmed(held_);
                return true;
            }
        }
    }
    std::uint64_t number() const { return number_; }
    std::uint64_t offset() const { return cursor_.offset(); }

private:
    // Adds a piece of a line that spans chunks: an 's' line whole (its
    // guard consulted once it grows long), any other line only its start.
    void carryOn(const char *from, std::size_t length) {
        if (carry_.size() >= 2 && !rowLine(carry_)) {
            const std::size_t room =
                carry_.size() < kKeptOfOtherLines ? kKeptOfOtherLines - carry_.size() : 0;
            carry_.append(from, std::min(length, room));
            return;
        }
        carry_.append(from, length);
        if (!rowLine(carry_) && carry_.size() > kKeptOfOtherLines) {
            carry_.resize(kKeptOfOtherLines);
        } else if (carry_.size() > kGuardedLine && guard_) {
            guard_(carry_, number_ + 1);
        }
    }

    static std::string_view trimmed(std::string_view line) {
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        return line;
    }

    Cursor &cursor_;
    RowGuard guard_;
    std::string_view chunk_;
    std::size_t at_ = 0;
    // The start of a line whose newline has not been reached yet.
    std::string carry_;
    // Backs the view returned last when its line had to be joined.
    std::string held_;
    std::uint64_t number_ = 0;
};

// The next blank-separated field of `line` from `at`.
std::string_view field(std::string_view line, std::size_t &at) {
    // Past the end of the line the result is empty, which is how readRow notices missing fields.
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
        ++at;
    }
    const std::size_t from = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') {
        ++at;
    }
    return line.substr(from, at - from);
}

bool wholeNumber(std::string_view text, std::int64_t &value) {
    // Eighteen digits stay below 10^18, so neither the value nor the sum of two such values (start
    // + size in readRow) overflows 64 bits.
    if (text.empty() || text.size() > 18) {
        return false;
    }
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return true;
}

// One 's' line of the current block. Slots are reused from block to block, so a field holds
// meaning only for the first rowCount_ rows.
struct Row {
    std::string source;
    std::string chromosome;
    // 0-based on the row's own strand: for a '-' row it counts from the far end of the source
    // sequence and must be turned round before use as a position.
    std::int64_t start = 0;
    std::int64_t size = 0;
    bool minus = false;
    std::int64_t sourceSize = 0;
    std::string text;
    std::uint64_t line = 0;
};

class MafRuns : public RunReader {
public:
    MafRuns(const ReaderOptions &options, std::unique_ptr<Source> source)
        : source_(std::move(source)),
          cursor_(source_->open()),
          lines_(*cursor_,
                 [this](std::string_view partial, std::uint64_t line) { guardRow(partial, line); }),
          taxa_(options.taxa),
          softMask_(options.softMask) {
        if (!options.region.empty()) {
            region_ = parseRegion(options.region);
        }
        if (!options.samples.empty()) {
            samples_ = readSampleSpecies(options.samples);
            bySpecies_ = samplesOfSpecies(samples_, taxa_);
            several_ = true;
        }
        if (!taxa_.empty()) {
            for (std::size_t s = 0; s < 3; ++s) {
                speciesIndex_[taxa_[s]] = s;
            }
        }
    }

    bool next(RunBatch &batch) override {
        RunBuilder builder(batch.runs, region_);
        // Blocks that give nothing are passed over here but still advance locus_, so a locus
        // number is the block's rank in the file whatever the region.
        while (readBlock()) {
            ++locus_;
            if (fillBatch(batch, builder)) {
                return true;
            }
        }
        finishChecks();
        return false;
    }

    ReadStep nextOrSums(RunBatch &batch, SumsTaker &taker) override {
        while (readBlock()) {
            ++locus_;
            // Sums are tried before a builder touches the batch; on refusal the same block, under
            // the same locus number, is read into runs.
            if (offerSums(taker)) {
                return ReadStep::Summed;
            }
            RunBuilder builder(batch.runs, region_);
            if (fillBatch(batch, builder)) {
                return ReadStep::Runs;
            }
        }
        finishChecks();
        return ReadStep::End;
    }

    std::array<std::string, 3> names() const override {
        return {taxa_.size() > 0 ? taxa_[0] : "", taxa_.size() > 1 ? taxa_[1] : "",
                taxa_.size() > 2 ? taxa_[2] : ""};
    }
    std::uint64_t bytesRead() const override { return lines_.offset(); }
    std::uint64_t bytesTotal() const override { return 0; }
    bool invariantSitesKnown() const override { return true; }
    bool hasLoci() const override { return true; }
    std::string notice() const override { return unindexedRegionNotice(region_, source_->label()); }

private:
    std::string where(std::uint64_t line) const {
        return source_->label() + " line " + std::to_string(line) + ": ";
    }

    // Reads the rows of the next block; false at the end of the file.
    bool readBlock() {
        // Resetting the count alone leaves the rows' strings allocated for the next block.
        rowCount_ = 0;
        blockColumns_ = 0;
        // True when the previous call stopped at this block's 'a' line, which has been consumed
        // and will not be seen again.
        bool inBlock = openBlock_;
        openBlock_ = false;
        std::string_view line;
        while (lines_.next(line)) {
            if (line.empty()) {
                // Tested by columns, not by rowCount_, because rows of unwanted species set the
                // width without being kept. A block holding just such rows is still a block, and
                // its columns are counted as skipped. An 'a' line with no rows is not one.
                if (inBlock && blockColumns_ > 0) {
                    return true;
                }
                inBlock = false;
                continue;
            }
            if (line[0] == 'a' && (line.size() == 1 || line[1] == ' ' || line[1] == '\t')) {
                if (inBlock && blockColumns_ > 0) {
                    openBlock_ = true;  // a block without the blank line that ends it
                    return true;
                }
                inBlock = true;
                blockLine_ = lines_.number();
                continue;
            }
            if (line[0] == 's' && line.size() > 1 && (line[1] == ' ' || line[1] == '\t')) {
                if (!inBlock) {
                    throw badData(where(lines_.number()) +
                                  "an 's' line outside a block (no 'a' line before it)");
                }
                readRow(line);
            }
            // 'i', 'e', 'q', '#' and any other line carry nothing counted.
        }
        // The last block may end with the file instead of a blank line.
        return inBlock && blockColumns_ > 0;
    }

    void readRow(std::string_view line) {
        if (rowCount_ == rows_.size()) {
            rows_.emplace_back();
        }
        Row &row = rows_[rowCount_];
        row.line = lines_.number();
        std::size_t at = 1;
        const std::string_view src = field(line, at);
        const std::string_view start = field(line, at);
        const std::string_view size = field(line, at);
        const std::string_view strand = field(line, at);
        const std::string_view sourceSize = field(line, at);
        // The text runs to the end of the line (blanks after it dropped).
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
            ++at;
        }
        std::string_view text = line.substr(at);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
            text.remove_suffix(1);
        }
        if (text.empty() || std::memchr(text.data(), ' ', text.size()) != nullptr ||
            std::memchr(text.data(), '\t', text.size()) != nullptr) {
            throw badData(where(row.line) +
                          "an 's' line needs six fields: src start size strand srcSize text");
        }
        if (rowCount_ == 0 && blockColumns_ == 0) {
            blockColumns_ = static_cast<std::int64_t>(text.size());
            if (firstSpecies_.empty()) {
                firstSpecies_.assign(src.substr(0, src.find('.')));
            }
        }
        if (static_cast<std::int64_t>(text.size()) != blockColumns_) {
            throw badData(where(row.line) + "row '" + std::string(src) + "' has " +
                          std::to_string(text.size()) + " columns, the block's first row " +
                          std::to_string(blockColumns_) + " (a truncated block?)");
        }
        if (namedSpecies_.size() < kNamedSpecies) {
            const std::string_view species = src.substr(0, src.find('.'));
            if (std::find(namedSpecies_.begin(), namedSpecies_.end(), species) ==
                namedSpecies_.end()) {
                namedSpecies_.emplace_back(species);
            }
        }
        if (!wanted(src)) {
            return;  // a species not counted: neither kept nor checked further
        }
        if (!wholeNumber(start, row.start) || !wholeNumber(size, row.size) ||
            !wholeNumber(sourceSize, row.sourceSize) || (strand != "+" && strand != "-") ||
            row.start + row.size > row.sourceSize) {
            throw badData(where(row.line) + "row '" + std::string(src) +
                          "' has no valid start, size, strand (+ or -) and srcSize");
        }
        row.source.assign(src);
        row.minus = strand == "-";
        row.text.assign(text);
        const std::int64_t bases = static_cast<std::int64_t>(
            row.text.size() -
            countGaps(reinterpret_cast<const unsigned char *>(row.text.data()), row.text.size()));
        if (bases != row.size) {
            throw badData(where(row.line) + "row '" + row.source + "' has " +
                          std::to_string(bases) + " non-gap characters, its size field says " +
                          std::to_string(row.size) + " (a truncated block?)");
        }
        ++rowCount_;
    }

    // A long 's' line as far as it is read: its fields must end within the
    // first kGuardedLine bytes, and its text may hold no more bases than its
    // size field says nor, after a block's first row, more columns than that
    // row. The bases are counted on from where the last call stopped.
    void guardRow(std::string_view partial, std::uint64_t line) {
        if (line != guardLine_) {
            guardLine_ = line;
            guardChecked_ = 0;
            guardBases_ = 0;
        }
        std::size_t at = 1;
        const std::string_view src = field(partial, at);
        field(partial, at);
        const std::string_view size = field(partial, at);
        field(partial, at);
        field(partial, at);
        while (at < partial.size() && (partial[at] == ' ' || partial[at] == '\t')) {
            ++at;
        }
        if (at >= partial.size() || at > kGuardedLine) {
            throw badData(where(line) + "an 's' line whose fields run past " +
                          std::to_string(kGuardedLine) + " bytes");
        }
        std::int64_t declared = 0;
        if (!wholeNumber(size, declared)) {
            throw badData(where(line) + "row '" + std::string(src) +
                          "' has no valid start, size, strand (+ or -) and srcSize");
        }
        const std::string_view text = partial.substr(at);
        for (std::size_t i = guardChecked_; i < text.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            guardBases_ += isGapByte(c) || c == ' ' || c == '\t' ? 0 : 1;
        }
        guardChecked_ = text.size();
        if (guardBases_ > declared) {
            throw badData(where(line) + "row '" + std::string(src) + "' holds more than the " +
                          std::to_string(declared) +
                          " bases its size field says (read no further)");
        }
        if ((rowCount_ > 0 || blockColumns_ > 0) &&
            static_cast<std::int64_t>(text.size()) > blockColumns_) {
            throw badData(where(line) + "row '" + std::string(src) + "' has more than the " +
                          std::to_string(blockColumns_) +
                          " columns of the block's first row (read no further)");
        }
    }

    // Whether a row's source may be one of the three species (all are,
    // until the first block has chosen them).
    bool wanted(std::string_view source) const {
        if (taxa_.empty() || speciesIndex_.empty()) {
            return true;
        }
        // Without a dot, find gives npos and the prefix is the whole name.
        const std::string_view prefix = source.substr(0, source.find('.'));
        if (!several_) {
            return speciesIndex_.count(std::string(prefix)) != 0;
        }
        // The same order as in speciesOf, prefix before full name with the first match deciding,
        // so that both agree on a row.
        for (const std::string_view name : {prefix, source}) {
            const auto found = samples_.species.find(std::string(name));
            if (found != samples_.species.end()) {
                return speciesIndex_.count(found->second) != 0;
            }
        }
        return false;
    }

    // The species part of a source name, or the sample's species.
    std::string speciesOf(const Row &row, std::string &sample) const {
        const auto dot = row.source.find('.');
        const std::string prefix =
            dot == std::string::npos ? row.source : row.source.substr(0, dot);
        // Without samples the species stands as its own sample, which makes a second row of one
        // species a repeat in fillBatch.
        if (!several_) {
            sample = prefix;
            return prefix;
        }
        for (const std::string &name : {prefix, row.source}) {
            const auto found = samples_.species.find(name);
            if (found != samples_.species.end()) {
                sample = name;
                return found->second;
            }
        }
        // A row of no listed sample gets an empty species, which chooseFirstThree passes over.
        sample.clear();
        return std::string();
    }

    // Offers the block read, one row per species and no region, to `taker`
    // by its sums from the column kernels, leaving the reader as fillBatch
    // would; false, with nothing taken, for any other block or where the
    // taker refuses it.
    bool offerSums(SumsTaker &taker) {
        if (several_ || softMask_ || !region_.chromosome.empty() || unplaced_ > 0) {
            return false;
        }
        if (taxa_.empty()) {
            chooseFirstThree();
        }
        std::array<const Row *, 3> bySpecies{};
        for (std::size_t r = 0; r < rowCount_; ++r) {
            const Row &row = rows_[r];
            const auto found = speciesIndex_.find(row.source.substr(0, row.source.find('.')));
            if (found == speciesIndex_.end()) {
                continue;
            }
            if (bySpecies[found->second] != nullptr) {
                return false;  // a paralog block
            }
            bySpecies[found->second] = &row;
        }
        if (bySpecies[0] == nullptr || bySpecies[1] == nullptr || bySpecies[2] == nullptr) {
            return false;
        }
        const Row &reference = *bySpecies[0];
        const std::size_t dot = reference.source.find('.');
        sums_.chromosome =
            dot == std::string::npos ? reference.source : reference.source.substr(dot + 1);
        sums_.locus = locus_;
        sums_.start = reference.minus ? reference.sourceSize - reference.start - reference.size
                                      : reference.start;
        sums_.end = sums_.start + reference.size;
        placeBlock(sums_.chromosome, sums_.start, sums_.end);
        const std::size_t n = reference.text.size();
        sums_.columns = static_cast<std::int64_t>(n);
        const auto bytes = [&](std::size_t s) {
            return reinterpret_cast<const unsigned char *>(bySpecies[s]->text.data());
        };
        SiteCounts counts;
        countColumns(bytes(0), bytes(1), bytes(2), n, counts);
        for (std::size_t k = 0; k < TARNWICK_CLASSES; ++k) {
            sums_.classes[k] = static_cast<double>(counts.classes[k]);
        }
        sums_.skipped.fill(0.0);
        for (std::size_t r = 0; r < TARNWICK_SKIP_REASONS; ++r) {
            sums_.skipped[r] = static_cast<double>(counts.skipped[r]);
        }
        sums_.firstPositioned = !isGapByte(bytes(0)[reference.minus ? n - 1 : 0]);
        sums_.lastPositioned = !isGapByte(bytes(0)[reference.minus ? 0 : n - 1]);
        if (!taker.takeSums(sums_) && (reference.minus || !offerPieces(taker, bytes))) {
            return false;
        }
        speciesSeen_ = {true, true, true};
        chromosome_ = sums_.chromosome;
        lastEnd_ = sums_.end;
        return true;
    }

    // Offers the block whose sums are in sums_ (on the forward strand) as
    // pieces cut at the taker's edges, each classified by the column
    // kernels: a piece ends with the column of the position before an edge,
    // so that the columns without a position that precede the edge's go
    // with it, as the runs give them. False where the taker refuses them.
    template <typename Bytes>
    bool offerPieces(SumsTaker &taker, const Bytes &bytes) {
        const unsigned char *reference = bytes(0);
        const std::size_t n = static_cast<std::size_t>(sums_.columns);
        pieces_.clear();
        std::size_t column = 0;
        std::int64_t position = sums_.start;
        while (column < n) {
            const std::int64_t edge = taker.edgeAfter(sums_.chromosome, position);
            if (edge <= position) {
                return false;
            }
            LocusSums piece;
            piece.chromosome = sums_.chromosome;
            piece.locus = sums_.locus;
            piece.start = position;
            std::size_t end = column;
            while (end < n && position < edge) {
                position += isGapByte(reference[end]) ? 0 : 1;
                ++end;
            }
            piece.end = position;
            piece.columns = static_cast<std::int64_t>(end - column);
            piece.firstPositioned = !isGapByte(reference[column]);
            piece.lastPositioned = !isGapByte(reference[end - 1]);
            SiteCounts counts;
            countColumns(reference + column, bytes(1) + column, bytes(2) + column, end - column,
                         counts);
            for (std::size_t k = 0; k < TARNWICK_CLASSES; ++k) {
                piece.classes[k] = static_cast<double>(counts.classes[k]);
            }
            for (std::size_t r = 0; r < TARNWICK_SKIP_REASONS; ++r) {
                piece.skipped[r] = static_cast<double>(counts.skipped[r]);
            }
            pieces_.push_back(piece);
            column = end;
        }
        return pieces_.size() > 1 && taker.takePieces(pieces_);
    }

    // Classifies the block read into the batch; false when the region
    // leaves nothing of it.
    bool fillBatch(RunBatch &batch, RunBuilder &builder) {
        if (taxa_.empty()) {
            chooseFirstThree();
        }
        std::array<std::vector<const Row *>, 3> bySpecies;
        std::unordered_set<std::string> samplesSeen;
        bool paralog = false;
        std::string sample;
        for (std::size_t r = 0; r < rowCount_; ++r) {
            const Row &row = rows_[r];
            const std::string species = speciesOf(row, sample);
            const auto found = speciesIndex_.find(species);
            if (found == speciesIndex_.end()) {
                continue;
            }
            speciesSeen_[found->second] = true;
            paralog = paralog || !samplesSeen.insert(sample).second;
            bySpecies[found->second].push_back(&row);
        }
        const std::int64_t columns = blockColumns_;
        const Row *reference = bySpecies[0].empty() ? nullptr : bySpecies[0].front();
        if (reference == nullptr) {
            // No position for the block: its columns join the chromosome
            // last read, at its last position.
            if (!region_.chromosome.empty() || chromosome_.empty()) {
                unplaced_ += columns;
                return false;
            }
            batch.chromosome = chromosome_;
            batch.locus = locus_;
            builder.start(lastEnd_);
            builder.addSkipped(SkipReason::MissingSpecies, 0, columns);
            return true;
        }
        const std::size_t dot = reference->source.find('.');
        const std::string chromosome =
            dot == std::string::npos ? reference->source : reference->source.substr(dot + 1);
        const std::int64_t start = reference->minus
                                       ? reference->sourceSize - reference->start - reference->size
                                       : reference->start;
        placeBlock(chromosome, start, start + reference->size);
        if (!region_.chromosome.empty()) {
            if (chromosome != region_.chromosome) {
                return false;
            }
            regionSeen_ = true;
            // A column without a reference position belongs with the
            // position after it: a block ending at the region's start may
            // still hold the region's first columns (its trailing gaps).
            if (start >= region_.end || start + reference->size < region_.start) {
                return false;
            }
        }
        if (chromosome != chromosome_) {
            chromosome_ = chromosome;
        }
        batch.chromosome = chromosome_;
        batch.locus = locus_;
        builder.start(start);
        if (unplaced_ > 0) {
            builder.addSkipped(SkipReason::MissingSpecies, 0, unplaced_);
            unplaced_ = 0;
        }
        const bool missing = bySpecies[1].empty() || bySpecies[2].empty();
        if (missing || paralog) {
            builder.addSkipped(missing ? SkipReason::MissingSpecies : SkipReason::Paralog,
                               reference->size, columns);
        } else {
            classify(bySpecies, *reference, builder);
        }
        lastEnd_ = start + reference->size;
        builder.clip();
        return !batch.runs.empty();
    }

    // The block's columns in order of forward-strand position of the
    // reference: backwards on a '-' strand reference row.
    void classify(const std::array<std::vector<const Row *>, 3> &bySpecies, const Row &reference,
                  RunBuilder &builder) {
        const std::size_t n = reference.text.size();
        const auto *ref = reinterpret_cast<const unsigned char *>(reference.text.data());
        const bool backwards = reference.minus;
        if (!several_) {
            const auto *a = ref;
            const auto *b = reinterpret_cast<const unsigned char *>(bySpecies[1][0]->text.data());
            const auto *c = reinterpret_cast<const unsigned char *>(bySpecies[2][0]->text.data());
            if (softMask_) {
                addColumnsSoftMasked(a, b, c, n, backwards, builder);
            } else {
                addColumns(a, b, c, n, backwards, builder);
            }
            return;
        }
        std::array<std::vector<unsigned char>, 3> bytes;
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = backwards ? n - 1 - k : k;
            for (std::size_t s = 0; s < 3; ++s) {
                bytes[s].clear();
                for (const Row *row : bySpecies[s]) {
                    bytes[s].push_back(static_cast<unsigned char>(row->text[i]));
                }
            }
            builder.addOutcome(
                softMask_ && anySoftMasked(bytes) ? kSoftMasked : expectedClasses(bytes),
                !isGapByte(ref[i]));
        }
    }

    // Blocks come in order of the reference's coordinates: a block of a
    // chromosome starts at or after the end of the one before it, and the
    // blocks of a chromosome come together. Anything else (an unsorted
    // file, overlapping blocks, or a file aligned on another species than
    // taxon 1) is refused: its sites would be counted twice, or its windows
    // cut in pieces. Each block is placed once, whether by its sums or runs.
    void placeBlock(const std::string &chromosome, std::int64_t start, std::int64_t end) {
        if (placedLocus_ == locus_) {
            return;
        }
        placedLocus_ = locus_;
        const auto at = [&](std::int64_t from, std::int64_t to) {
            return chromosome + ":" + std::to_string(from + 1) + "-" + std::to_string(to);
        };
        const std::string remedy =
            ": the blocks must be sorted by the coordinates of taxon 1, '" + taxa_[0] +
            "', without overlap" +
            (!firstSpecies_.empty() && firstSpecies_ != taxa_[0]
                 ? " (this file's blocks open with '" + firstSpecies_ +
                       "', likely the species it is aligned on: give it first in --taxa, or "
                       "re-sort the file on '" +
                       taxa_[0] + "', e.g. with LAST's maf-swap and maf-sort)"
                 : " (sort it, e.g. with LAST's maf-sort)");
        if (chromosome == orderChromosome_) {
            if (start < orderEnd_) {
                throw badData(where(blockLine_) + "block " + at(start, end) +
                              (start < orderStart_ ? " comes after block " : " overlaps block ") +
                              at(orderStart_, orderEnd_) + " of line " +
                              std::to_string(orderLine_) + remedy);
            }
        } else {
            if (!orderChromosome_.empty()) {
                chromosomesDone_.insert(orderChromosome_);
            }
            if (chromosomesDone_.count(chromosome) != 0) {
                throw badData(where(blockLine_) + "block " + at(start, end) +
                              " comes after blocks of '" + orderChromosome_ +
                              "', but its chromosome came before" + remedy);
            }
            orderChromosome_ = chromosome;
        }
        orderStart_ = start;
        orderEnd_ = end;
        orderLine_ = blockLine_;
    }

    // Without --taxa: the first three species of the first block.
    void chooseFirstThree() {
        std::string sample;
        for (std::size_t r = 0; r < rowCount_ && taxa_.size() < 3; ++r) {
            const std::string species = speciesOf(rows_[r], sample);
            if (!species.empty() && speciesIndex_.emplace(species, taxa_.size()).second) {
                taxa_.push_back(species);
            }
        }
        if (taxa_.size() < 3) {
            throw badData(
                where(blockLine_) + "the first block holds " + std::to_string(taxa_.size()) +
                " species; three are needed (or name them with " + named(Argument::Taxa) + ")");
        }
    }

    void finishChecks() {
        if (taxa_.empty()) {
            throw badData(source_->label() + ": no alignment block ('a' line and 's' lines)");
        }
        for (std::size_t s = 0; s < 3; ++s) {
            if (!speciesSeen_[s]) {
                std::string named;
                for (const std::string &species : namedSpecies_) {
                    named += (named.empty() ? "" : ", ") + species;
                }
                throw badData(source_->label() + ": no block holds species '" + taxa_[s] + "'" +
                              (several_ ? " (no row of its samples)" : "") + "; its rows name " +
                              named + (namedSpecies_.size() == kNamedSpecies ? " and more" : ""));
            }
        }
        if (!region_.chromosome.empty() && !regionSeen_) {
            throw badArgument(namedWith(Argument::Region, regionText(region_)) + ": " +
                              source_->label() + " has no block on chromosome '" +
                              region_.chromosome + "' of '" + taxa_[0] + "'");
        }
    }

    std::unique_ptr<Source> source_;
    std::unique_ptr<Cursor> cursor_;
    LineReader lines_;
    std::string firstSpecies_;  // of the first row of the first block
    // The block placed last on the reference, and the chromosomes left.
    std::int64_t placedLocus_ = -1;
    std::string orderChromosome_;
    std::int64_t orderStart_ = 0;
    std::int64_t orderEnd_ = 0;
    std::uint64_t orderLine_ = 0;
    std::unordered_set<std::string> chromosomesDone_;
    std::uint64_t guardLine_ = 0;   // the long line guardRow reads, as far as
    std::size_t guardChecked_ = 0;  // this byte of its text, with
    std::int64_t guardBases_ = 0;   // this many bases
    std::vector<std::string> taxa_;
    std::unordered_map<std::string, std::size_t> speciesIndex_;
    std::array<bool, 3> speciesSeen_{};
    bool several_ = false;
    bool softMask_ = false;
    SampleSpecies samples_;
    std::array<std::vector<std::string>, 3> bySpecies_;
    Interval region_;
    bool regionSeen_ = false;
    std::vector<Row> rows_;
    std::size_t rowCount_ = 0;
    // The first species (source names before their dot) the rows name, for
    // a message naming what is there.
    static constexpr std::size_t kNamedSpecies = 12;
    std::vector<std::string> namedSpecies_;
    std::int64_t blockColumns_ = 0;  // columns of the block (of its first row)
    std::uint64_t blockLine_ = 0;
    bool openBlock_ = false;
    std::int64_t locus_ = 0;
    std::string chromosome_;
    std::int64_t lastEnd_ = 0;
    std::int64_t unplaced_ = 0;
    LocusSums sums_;                 // of the block offered last, reused from block to block
    std::vector<LocusSums> pieces_;  // of the block offered in pieces last
};

// Counting as a taker of sums: a block within one bin of `blocks`.
class BlocksTaker : public SumsTaker {
public:
    explicit BlocksTaker(GenomeBlocks &blocks) : blocks_(blocks) {}
    bool takeSums(const LocusSums &sums) override {
        GenomeBlock block;
        block.classes = sums.classes;
        block.skipped = sums.skipped;
        block.start = sums.start;
        block.end = sums.end;
        // The answer goes back to offerSums: false makes the reader form runs for this same block,
        // so a refusal must leave the blocks uncounted.
        return blocks_.addSums(sums.chromosome, sums.locus, block, sums.firstPositioned,
                               sums.columns);
    }

private:
    GenomeBlocks &blocks_;
};

}  // namespace

std::unique_ptr<RunReader> openMafRuns(const ReaderOptions &options,
                                       std::unique_ptr<Source> source) {
    return std::make_unique<MafRuns>(options, std::move(source));
}

bool mafCounts(RunReader &reader, GenomeBlocks &blocks) {
    auto *maf = dynamic_cast<MafRuns *>(&reader);
    if (maf == nullptr) {
        return false;
    }
    BlocksTaker taker(blocks);
    RunBatch batch;
    for (ReadStep step = maf->nextOrSums(batch, taker); step != ReadStep::End;
         step = maf->nextOrSums(batch, taker)) {
        pollInterrupt();
        if (step == ReadStep::Runs) {
            blocks.add(batch);
        }
    }
    return true;
}

}  // namespace tarnwick_inference
