// FASTA and PHYLIP alignments as runs of sites: the chosen records of each
// locus walked in step, each column classified and placed on the reference
// record's positions.
#include <algorithm>
#include <unordered_map>

#include "common/report.hpp"
#include "common/spelling.hpp"
#include "readers/alignment_reader.hpp"
#include "readers/genome_readers.hpp"
#include "readers/record_stream.hpp"
#include "readers/sample_columns.hpp"

namespace tarnwick_inference {
namespace {

// Runs a batch holds before it is handed on, so that memory stays flat
// along a long locus.
constexpr std::size_t kBatchRuns = std::size_t{1} << 16;
// The number of characters asked of each stream at a time. Every loop takes the smallest count its
// streams hold, so a step covers at most 16384 columns and may cover fewer.
constexpr std::size_t kStep = std::size_t{16} << 10;
// Columns offered at once by their sums: few enough that most such pieces
// lie within one sub-block of a scan's windows.
constexpr std::size_t kSumsColumns = 1024;

// Choosing comes first: the constructor settles the layout, the three names, the rows of each
// locus and its chromosome, and the reading methods only follow those tables. A locus is open
// exactly while streams_ is non-empty, and position_ is then the reference position where reading
// resumes. next, nextOrSums and totals share this state, so a locus begun by one of the first two
// can be carried on by the other, while totals needs a reader that has not started.
class AlignmentRuns : public RunReader {
public:
    AlignmentRuns(const ReaderOptions &options, std::unique_ptr<Source> source)
        : source_(inflatedOnce(std::move(source))), softMask_(options.softMask) {
        try {
            choose(options);
        } catch (const Failure &failure) {
            // File errors, and messages that already begin with the source's label, pass through
            // unchanged, so the label is not printed twice. The failures built with where() below
            // are of that second kind. Other messages gain the label here and keep their status.
            if (failure.status() == TARNWICK_STATUS_FILE_ERROR ||
                std::string(failure.what()).rfind(source_->label(), 0) == 0) {
                throw;
            }
            throw Failure(failure.status(), source_->label() + ": " + failure.what());
        }
    }

    // Fills rows_, names_ and chromosomes_ in one of two ways: without a samples file each species
    // has one record per locus, with one it has a list of them. Either way rows_ must be complete
    // before nameChromosomes, which looks up the reference record through it.
    void choose(const ReaderOptions &options) {
        // Names with a blank can only be whole header lines: loci are then
        // told by header lines too.
        bool byHeader = false;
        for (const std::string &taxon : options.taxa) {
            byHeader = byHeader || taxon.find_first_of(" \t") != std::string::npos;
        }
        layout_ = readLayout(*source_, byHeader);
        if (!options.region.empty()) {
            region_ = parseRegion(options.region);
        }
        std::vector<std::string> taxa = options.taxa;
        const bool severalLoci = layout_.loci.size() > 1;
        const auto where = [&](std::size_t locus) {
            return source_->label() + ": " +
                   (severalLoci ? "locus " + std::to_string(locus + 1) + ": " : std::string());
        };
        if (options.samples.empty()) {
            // Counted before readAsSpeciesChromosomes may regroup layout_, so that the notice
            // compares the records used with those the file held.
            const std::size_t records = recordCount();
            const bool bySpecies = readAsSpeciesChromosomes(layout_, taxa);
            const Choice choice = chooseRecords(layout_, taxa);
            for (std::size_t s = 0; s < 3; ++s) {
                names_[s] = choice.names[s];
            }
            for (const auto &chosen : choice.records) {
                // Each species gets a list of one record, the same shape the samples path builds,
                // so openLocus needs no separate case.
                rows_.push_back({{{chosen[0]}, {chosen[1]}, {chosen[2]}}});
            }
            nameChromosomes();
            // Records the defaults left out are said where they look like
            // more of the data (another species, or a record named like a
            // chosen one's species.chromosome): --taxa chooses them.
            const std::size_t used = 3 * layout_.loci.size();
            // Three records are used per locus, counted after any regrouping. With four species on
            // two chromosomes, 8 records were counted, 6 are used and the notice says 2 of the 8
            // are not. Extra records in a plain alignment, with no sign of belonging to a chosen
            // one, give no notice.
            if (options.taxa.empty() && records > used && (bySpecies || moreOfTheChosen())) {
                unused_ =
                    std::to_string(records - used) + " of the " + std::to_string(records) +
                    " records are not used: " +
                    (bySpecies ? "the species read are the first three, '" + names_[0] + "', '" +
                                     names_[1] + "' and '" + names_[2] + "'"
                               : "taxa 1, 2 and 3 are the first three records, '" + names_[0] +
                                     "', '" + names_[1] + "' and '" + names_[2] + "'") +
                    "; name the three with --taxa";
            }
            return;
        }
        const SampleSpecies samples = readSampleSpecies(options.samples);
        // Works on the local copy of the taxa, which is indexed up to 2 just below and so must
        // hold three names once this call returns.
        const auto bySpecies = samplesOfSpecies(samples, taxa);
        for (std::size_t s = 0; s < 3; ++s) {
            names_[s] = taxa[s];
        }
        // Set even where every species has a single sample. It sends readColumns down its
        // column-by-column path, and makes nextOrSums fall back to next and totals decline.
        several_ = true;
        for (std::size_t l = 0; l < layout_.loci.size(); ++l) {
            std::unordered_map<std::string, std::size_t> index;
            for (std::size_t r = 0; r < layout_.loci[l].size(); ++r) {
                // emplace keeps the first record should a name occur twice in the locus.
                index.emplace(layout_.loci[l][r].name, r);
            }
            std::array<std::vector<std::size_t>, 3> rows;
            for (std::size_t s = 0; s < 3; ++s) {
                for (const std::string &sample : bySpecies[s]) {
                    const auto found = index.find(sample);
                    if (found == index.end()) {
                        // Every sample must be present in every locus: one missing record ends the
                        // whole read during construction, before any column is handed out.
                        throw badData(where(l) + "no record is named '" + sample +
                                      "', a sample of species '" + taxa[s] + "' in samples file '" +
                                      options.samples + "'");
                    }
                    // The order of the samples is kept, so rows[0][0] is the first sample of the
                    // first species. That record acts as the reference: its gaps decide which
                    // columns have a position.
                    rows[s].push_back(found->second);
                }
            }
            rows_.push_back(rows);
        }
        nameChromosomes();
    }

    // Whether a record left out of the one locus shares the part before the
    // first dot with a chosen record (human.chr2 beside human.chr1).
    bool moreOfTheChosen() const {
        if (layout_.loci.size() != 1) {
            return false;
        }
        const std::vector<Record> &locus = layout_.loci.front();
        std::unordered_map<std::string, int> chosen;
        // Prefixes start at a count of 0, and names without a dot are left out. rows_ must already
        // hold the first locus, so this runs only after the choice is made.
        for (const std::size_t r : {rows_[0][0][0], rows_[0][1][0], rows_[0][2][0]}) {
            const std::string &name = locus[r].name;
            if (name.find('.') != std::string::npos) {
                chosen.emplace(name.substr(0, name.find('.')), 0);
            }
        }
        for (const Record &record : locus) {
            const std::size_t dot = record.name.find('.');
            // The chosen record itself raises its prefix to 1, so a count of 2 means a further
            // record of that prefix: human.chr1 makes 1, human.chr2 makes 2 and the answer is
            // true. The count() test comes before the increment so that operator[] does not insert
            // prefixes nobody chose.
            if (dot != std::string::npos && chosen.count(record.name.substr(0, dot)) != 0 &&
                ++chosen[record.name.substr(0, dot)] > 1) {
                return true;
            }
        }
        return false;
    }

    std::size_t recordCount() const {
        std::size_t n = 0;
        for (const auto &locus : layout_.loci) {
            n += locus.size();
        }
        return n;
    }

    // Each locus's chromosome: the one its records name (species.chromosome),
    // else its reference record's name. Loci whose reference records share a
    // name would share a chromosome and overlap from position 0: their
    // chromosome is then the word after the name in the header when each has
    // a distinct one (">human chr1"), else the name and the locus number
    // ("a_locus2").
    void nameChromosomes() {
        const std::size_t n = layout_.loci.size();
        chromosomes_.assign(n, std::string());
        std::unordered_map<std::string, std::vector<std::size_t>> byName;
        for (std::size_t l = 0; l < n; ++l) {
            if (l < layout_.chromosomes.size() && !layout_.chromosomes[l].empty()) {
                chromosomes_[l] = layout_.chromosomes[l];
            } else {
                chromosomes_[l] = layout_.loci[l][rows_[l][0][0]].name;
                // Only loci named after their reference record are grouped here. Those with a
                // chromosome from the layout keep it whatever the others are called.
                byName[chromosomes_[l]].push_back(l);
            }
        }
        for (const auto &[name, loci] : byName) {
            if (loci.size() < 2) {
                continue;
            }
            std::vector<std::string> words;
            std::unordered_map<std::string, int> seen;
            for (const std::size_t l : loci) {
                const std::string &header = layout_.loci[l][rows_[l][0][0]].header;
                // The search starts past the name, which opens the header. For "human chr1 x" the
                // blank is at 5, the word starts at 6 and ends at 10, giving "chr1". A header with
                // nothing after the name, as in PHYLIP where it equals the name, ends with from at
                // the header's size and so yields an empty word.
                std::size_t from = header.find_first_of(" \t", name.size());
                from = from == std::string::npos ? header.size()
                                                 : header.find_first_not_of(" \t", from);
                from = from == std::string::npos ? header.size() : from;
                const std::size_t to = std::min(header.find_first_of(" \t", from), header.size());
                words.push_back(header.substr(from, to - from));
                ++seen[words.back()];
            }
            bool distinct = true;
            for (const std::string &word : words) {
                // A word is also refused if it is the reference name of some other locus, since
                // the two would then share a chromosome. The group's own name is allowed, because
                // the loci that bore it are all being renamed.
                distinct = distinct && !word.empty() && seen[word] == 1 &&
                           (byName.count(word) == 0 || word == name);
            }
            for (std::size_t i = 0; i < loci.size(); ++i) {
                // The words are taken for the whole group or not at all: chr1 and chr2 are used as
                // they are, but chr1 twice gives human_locus1 and human_locus2. The number is the
                // locus's place in the layout, so a group made of loci 1 and 3 skips 2.
                chromosomes_[loci[i]] =
                    distinct ? words[i] : name + "_locus" + std::to_string(loci[i] + 1);
            }
        }
    }

    // A batch never spans two loci, and a long locus takes several calls. A true result does not
    // promise runs: if a batch fills on the last columns of a locus, the following call finds only
    // the end, checks the lengths and adds nothing. Callers must go on until false.
    bool next(RunBatch &batch) override {
        RunBuilder builder(batch.runs, region_);
        for (;;) {
            if (streams_.empty()) {
                if (locus_ >= layout_.loci.size()) {
                    // Whether the region's chromosome exists is known only after every locus has
                    // been passed over, so the failure comes at the end of reading.
                    if (!region_.chromosome.empty() && !regionSeen_) {
                        throw badArgument(namedWith(Argument::Region, regionText(region_)) + ": " +
                                          source_->label() + " has no record named '" +
                                          region_.chromosome + "' as its first taxon");
                    }
                    return false;
                }
                if (!openLocus()) {
                    continue;
                }
                builder.start(0);
            } else {
                builder.start(position_);
            }
            batch.chromosome = chromosome_;
            batch.locus = static_cast<std::int64_t>(locus_);
            const bool ended = readColumns(builder);
            // Kept for the next call, whose builder starts from here while the locus stays open.
            position_ = builder.position();
            builder.clip();
            if (ended) {
                closeLocus();
            }
            return true;
        }
    }

    // Offers the next kSumsColumns columns of the locus by their sums (the
    // three records' columns classified at once), else gives them as runs.
    ReadStep nextOrSums(RunBatch &batch, SumsTaker &taker) override {
        // The sums below count every column of exactly three records, with no regard to lower case
        // or to a region's bounds, so these cases go through runs instead.
        if (several_ || softMask_ || !region_.chromosome.empty()) {
            return next(batch) ? ReadStep::Runs : ReadStep::End;
        }
        while (streams_.empty() && locus_ < layout_.loci.size()) {
            openLocus();
        }
        if (streams_.empty()) {
            return next(batch) ? ReadStep::Runs : ReadStep::End;
        }
        std::size_t n = kSumsColumns;
        for (const auto &stream : streams_) {
            n = std::min(n, stream->fill(kStep));
        }
        if (n > 0) {
            const unsigned char *a = streams_[0]->data();
            // The columns end with the position before the taker's next
            // edge, where they reach it, so that they lie within one of its
            // bins; the columns without a position before the edge's go on.
            const std::int64_t edge = taker.edgeAfter(chromosome_, position_);
            // No cut is needed when the edge is n or more positions away, as n columns hold at
            // most n positions. Otherwise columns are taken until the edge is reached: from
            // position 98 with edge 100 and reference "A-C-G", the first three are kept and the
            // gap after C waits for the next offer. At least one column remains, so a[n - 1] below
            // is valid.
            if (edge > position_ && edge - position_ < static_cast<std::int64_t>(n)) {
                std::size_t end = 0;
                for (std::int64_t p = position_; end < n && p < edge; ++end) {
                    p += isGapByte(a[end]) ? 0 : 1;
                }
                n = end;
            }
            SiteCounts counts;
            countColumns(a, streams_[1]->data(), streams_[2]->data(), n, counts);
            sums_.chromosome = chromosome_;
            sums_.locus = static_cast<std::int64_t>(locus_);
            sums_.start = position_;
            // Gaps in the reference take no position: "A-C" from position 98 ends at 98 + (3 - 1)
            // = 100.
            sums_.end = position_ + static_cast<std::int64_t>(n - countGaps(a, n));
            sums_.columns = static_cast<std::int64_t>(n);
            sums_.firstPositioned = !isGapByte(a[0]);
            sums_.lastPositioned = !isGapByte(a[n - 1]);
            for (std::size_t k = 0; k < TARNWICK_CLASSES; ++k) {
                sums_.classes[k] = static_cast<double>(counts.classes[k]);
            }
            // sums_ is reused, so entries past the reasons copied below would otherwise keep what
            // an earlier offer left.
            sums_.skipped.fill(0.0);
            for (std::size_t r = 0; r < TARNWICK_SKIP_REASONS; ++r) {
                sums_.skipped[r] = static_cast<double>(counts.skipped[r]);
            }
            // Columns are consumed only once the taker accepts them. After a refusal the streams
            // and position_ are untouched, and the code below reads the same columns again as
            // runs.
            if (taker.takeSums(sums_)) {
                for (const auto &stream : streams_) {
                    stream->consume(n);
                }
                position_ = sums_.end;
                return ReadStep::Summed;
            }
        }
        RunBuilder builder(batch.runs, region_);
        builder.start(position_);
        batch.chromosome = chromosome_;
        batch.locus = static_cast<std::int64_t>(locus_);
        // Also reached when a stream had nothing left: readColumns then checks the lengths and
        // reports the end, which closes the locus. The limit is kSumsColumns rather than the
        // trimmed n, so after a refusal these runs may pass the edge.
        const bool ended = readColumns(builder, kSumsColumns);
        position_ = builder.position();
        builder.clip();
        if (ended) {
            closeLocus();
        }
        return ReadStep::Runs;
    }

    // See alignmentTotals.
    bool totals(GenomeBlock *total, std::string *chromosome) {
        if (several_ || softMask_ || !region_.chromosome.empty() || locus_ != 0 ||
            !streams_.empty()) {
            return false;
        }
        BlockTally tally(TARNWICK_BLOCK_NONE, 1);
        std::int64_t longest = 0;
        // The first locus replaces whatever the caller's string held. The name stays while later
        // loci agree and becomes "." at the first that differs.
        for (; locus_ < layout_.loci.size(); ++locus_) {
            if (!openLocus()) {
                continue;
            }
            *chromosome = locus_ == 0 || chromosome->empty() || *chromosome == chromosome_
                              ? chromosome_
                              : std::string(".");
            RecordStream *const s[3] = {streams_[0].get(), streams_[1].get(), streams_[2].get()};
            std::uint64_t referenceGaps = 0;
            for (;;) {
                std::size_t n = kStep;
                for (RecordStream *stream : s) {
                    n = std::min(n, stream->fill(kStep));
                }
                if (n == 0) {
                    break;
                }
                // The loop covers the file without returning to the caller, so it polls at every
                // step.
                pollInterrupt();
                tally.add(s[0]->data(), s[1]->data(), s[2]->data(), n);
                referenceGaps += countGaps(s[0]->data(), n);
                for (RecordStream *stream : s) {
                    stream->consume(n);
                }
            }
            const std::uint64_t columns = s[0]->consumed();
            // The loop above stops at the shortest record, so unequal lengths come to light only
            // here. A failure leaves *total unwritten, as it is filled after the last locus.
            checkLengths();
            // Each locus counts positions from 0, so the end reported is the longest locus's and
            // not a sum. With 1000 columns and 40 reference gaps a locus reaches 960.
            longest = std::max(longest, static_cast<std::int64_t>(columns - referenceGaps));
            tally.endLocus();
            // closeLocus is not used here because it also advances locus_, which the for statement
            // does already; together they would skip a locus.
            streams_.clear();
            cursors_.clear();
            streamNames_.clear();
            streamSpecies_.clear();
        }
        tally.finish();
        const SiteCounts &counts = tally.total();
        for (std::size_t k = 0; k < TARNWICK_CLASSES; ++k) {
            total->classes[k] = static_cast<double>(counts.classes[k]);
        }
        for (std::size_t r = 0; r < TARNWICK_SKIP_REASONS; ++r) {
            total->skipped[r] = static_cast<double>(counts.skipped[r]);
        }
        total->start = 0;
        total->end = longest;
        return true;
    }

    std::array<std::string, 3> names() const override { return names_; }
    std::uint64_t bytesRead() const override { return 0; }
    std::uint64_t bytesTotal() const override { return 0; }
    bool invariantSitesKnown() const override { return true; }
    // Joins the two remarks with "; " only when both are present; with neither the result is
    // empty.
    std::string notice() const override {
        const std::string region = unindexedRegionNotice(region_, source_->label());
        const std::string unused = unused_.empty() ? "" : source_->label() + ": " + unused_;
        return region + (region.empty() || unused.empty() ? "" : "; ") + unused;
    }
    bool isAlignment() const override { return true; }
    // Chromosomes split out by readAsSpeciesChromosomes count as loci too.
    bool hasLoci() const override { return layout_.loci.size() > 1; }

private:
    // Opens the streams of the next locus; false when the region excludes it.
    bool openLocus() {
        const std::vector<Record> &locus = layout_.loci[locus_];
        const auto &rows = rows_[locus_];
        chromosome_ = chromosomes_[locus_];
        // Compared with the name nameChromosomes settled on, so a region may name "human_locus2".
        // An excluded locus is stepped over here, and callers just try again.
        if (!region_.chromosome.empty() && chromosome_ != region_.chromosome) {
            ++locus_;
            return false;
        }
        regionSeen_ = true;
        for (std::size_t s = 0; s < 3; ++s) {
            for (const std::size_t r : rows[s]) {
                // Each record gets its own cursor, since the records lie in different parts of the
                // source and are read in step. The cursors are held by pointer, so the one a
                // stream was given does not move when the vector grows.
                cursors_.push_back(source_->open());
                streams_.push_back(
                    std::make_unique<RecordStream>(*cursors_.back(), locus[r].extent));
                streamNames_.push_back(locus[r].name);
                streamSpecies_.push_back(s);
            }
        }
        position_ = 0;
        return true;
    }

    void closeLocus() {
        // Streams are built on the cursors, so they are dropped first.
        streams_.clear();
        cursors_.clear();
        streamNames_.clear();
        streamSpecies_.clear();
        ++locus_;
    }

    // Reads columns until the batch is full (false) or the locus ends (true);
    // with `only` > 0, no more than `only` columns (false unless the locus
    // ends before any).
    bool readColumns(RunBuilder &builder, std::size_t only = 0) {
        // Kept outside the loop so that the three lists reuse their storage from column to column.
        std::array<std::vector<unsigned char>, 3> bytes;
        for (;;) {
            std::size_t n = only > 0 ? only : kStep;
            for (const auto &stream : streams_) {
                n = std::min(n, stream->fill(kStep));
            }
            // One exhausted record is enough to stop. The end is therefore seen on the pass after
            // the last common column, not together with it.
            if (n == 0) {
                checkLengths();
                return true;
            }
            if (!several_) {
                const unsigned char *a = streams_[0]->data();
                const unsigned char *b = streams_[1]->data();
                const unsigned char *c = streams_[2]->data();
                if (softMask_) {
                    addColumnsSoftMasked(a, b, c, n, false, builder);
                } else {
                    addColumns(a, b, c, n, false, builder);
                }
            } else {
                for (std::size_t i = 0; i < n; ++i) {
                    for (auto &species : bytes) {
                        species.clear();
                    }
                    for (std::size_t r = 0; r < streams_.size(); ++r) {
                        // Sorts the column's characters by species, however many samples each has.
                        // The outcome is judged from all of them, but only the first stream
                        // decides whether the column has a position.
                        bytes[streamSpecies_[r]].push_back(streams_[r]->data()[i]);
                    }
                    builder.addOutcome(
                        softMask_ && anySoftMasked(bytes) ? kSoftMasked : expectedClasses(bytes),
                        !isGapByte(streams_[0]->data()[i]));
                }
            }
            for (const auto &stream : streams_) {
                stream->consume(n);
            }
            // Tested after a whole step, so a batch may exceed kBatchRuns by the runs that one
            // step adds.
            if (only > 0 || builder.runCount() >= kBatchRuns) {
                return false;
            }
        }
    }

    // The records of a locus end together; else the first that differs from
    // the reference record is named with both lengths.
    void checkLengths() {
        std::vector<std::uint64_t> lengths;
        for (const auto &stream : streams_) {
            // Reads each record to its end, so the message can give full lengths and not the point
            // where the shortest stopped. When the lengths agree there is nothing left to drain.
            while (const std::size_t held = stream->fill(kStep)) {
                stream->consume(held);
            }
            lengths.push_back(stream->consumed());
        }
        for (std::size_t r = 1; r < lengths.size(); ++r) {
            if (lengths[r] != lengths[0]) {
                const auto bases = [](std::uint64_t n) {
                    return std::to_string(n) + (n == 1 ? " base" : " bases");
                };
                throw badData(source_->label() + ": " +
                              (layout_.loci.size() > 1
                                   ? "locus " + std::to_string(locus_ + 1) + ": "
                                   : std::string()) +
                              "record '" + streamNames_[r] + "' has " + bases(lengths[r]) +
                              ", record '" + streamNames_[0] + "' " + std::to_string(lengths[0]));
            }
        }
    }

    // Declared first so that it is destroyed after the cursors opened from it.
    std::unique_ptr<Source> source_;
    Layout layout_;
    // An empty chromosome means no region was asked for.
    Interval region_;
    bool regionSeen_ = false;
    std::array<std::string, 3> names_;
    bool several_ = false;
    bool softMask_ = false;
    std::vector<std::array<std::vector<std::size_t>, 3>> rows_;  // per locus, per species
    // The open locus while streams_ is non-empty, otherwise the next one to open.
    std::size_t locus_ = 0;
    std::string chromosome_;
    std::vector<std::string> chromosomes_;  // per locus (see nameChromosomes)
    std::string unused_;                    // records the default choice left out
    // The reference position the next column with a reference base will take, counted from 0 in
    // each locus.
    std::int64_t position_ = 0;
    std::vector<std::unique_ptr<Cursor>> cursors_;
    // Runs parallel to cursors_, streamNames_ and streamSpecies_: one entry per open record,
    // grouped by species, filled and cleared together. Entry 0 is the reference record. Declared
    // after cursors_, so it is destroyed before them.
    std::vector<std::unique_ptr<RecordStream>> streams_;
    std::vector<std::string> streamNames_;
    std::vector<std::size_t> streamSpecies_;
    LocusSums sums_;  // of the columns offered last, reused from offer to offer
};

}  // namespace

std::unique_ptr<RunReader> openAlignmentRuns(const ReaderOptions &options,
                                             std::unique_ptr<Source> source) {
    return std::make_unique<AlignmentRuns>(options, std::move(source));
}

bool alignmentTotals(RunReader &reader, GenomeBlock *total, std::string *chromosome) {
    // Any other kind of reader gives a null pointer and so false, with the outputs untouched.
    auto *alignment = dynamic_cast<AlignmentRuns *>(&reader);
    return alignment != nullptr && alignment->totals(total, chromosome);
}

}  // namespace tarnwick_inference
