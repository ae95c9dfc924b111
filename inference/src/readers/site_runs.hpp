// The reader layer's common currency: the sites of three taxa (or three
// species of several samples each) as runs of positions on a reference
// taxon's chromosomes, each run with the site-pattern class weights every
// one of its positions carries, or the reason its positions are skipped.
// Every genome input (FASTA, PHYLIP, MAF, VCF/BCF) is read into runs; the
// counting (blocks) and the scan (windows) consume them alike, and take a
// locus by its totals instead where the reader can total it and no edge of
// theirs cuts it (nextOrSums).
#ifndef TARNWICK_INFERENCE_SITE_RUNS_HPP
#define TARNWICK_INFERENCE_SITE_RUNS_HPP

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick_inference {

// Why the positions of a run are not used. The first three are the
// alignment reasons of TARNWICK_SKIP_* (in their order of precedence);
// the others belong to the genome inputs.
enum class SkipReason : int {
    Usable = -1,
    Gap = 0,             // a gap in any taxon
    Ambiguous = 1,       // N, '?' or another IUPAC ambiguity code
    Other = 2,           // any other character
    MissingSpecies = 3,  // a MAF block without one of the three species
    Paralog = 4,         // a MAF block with two rows of one species
    Indel = 5,           // a VCF record of an insertion or deletion
    Symbolic = 6,        // a VCF record with a symbolic allele (<DEL>, <*>, ...)
    Filtered = 7,        // a VCF record whose FILTER is neither PASS nor '.'
    NoCalledAllele = 8,  // a species with no called allele at the site
    NotCallable = 9,     // absent from a variants-only file and outside --callable
};
inline constexpr int kSkipReasons = 10;

// Positions [start, end) on one chromosome of the reference (BED: 0-based,
// end exclusive). A usable run adds `classes` (TARNWICK_CLASS_* order) once
// per position: one-hot for a column of three single sequences, expected
// counts (adding up to 1) where a species has several samples. A skipped
// run adds `columns` to its reason. Columns that the reference lacks (a
// gap in it) have no position: they come as a run with start == end and
// `columns` the number of such columns. Otherwise columns == end - start.
// A run is uniform, so a consumer may split it at any position.
struct SiteRun {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::array<double, 5> classes{};
    SkipReason reason = SkipReason::Usable;
    std::int64_t columns = 0;
};

// The runs of one stretch of one chromosome, in increasing, non-overlapping
// order of position; `locus` numbers the loci of the input (a FASTA or
// PHYLIP data set, a MAF block) so that per-locus blocks can be formed.
struct RunBatch {
    std::string chromosome;
    std::int64_t locus = 0;
    std::vector<SiteRun> runs;
};

// One locus (a MAF block) known by its totals alone: what its runs would
// add up to. Its positioned columns are [start, end) on `chromosome`; the
// other columns - end + start have no position (gaps in the reference,
// each skipped as Gap) and lie at positions within [start, end], the first
// of the locus at `start`.
struct LocusSums {
    std::string chromosome;
    std::int64_t locus = 0;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t columns = 0;
    bool firstPositioned = true;  // whether the first column has a position
    // Whether the last column has a position: every column without one then
    // precedes a positioned one and lies within [start, end - 1].
    bool lastPositioned = false;
    std::array<double, 5> classes{};
    std::array<double, kSkipReasons> skipped{};
};

// A consumer of runs that can also take a locus by its sums, where its
// runs would not need cutting (all of them fall in one of its bins).
class SumsTaker {
public:
    virtual ~SumsTaker() = default;
    // Adds what the locus's runs would add and returns true; false, with
    // nothing changed, when the runs would need cutting: the reader then
    // gives them as runs.
    virtual bool takeSums(const LocusSums &sums) = 0;
    // The first position after `position` on `chromosome` where the taker's
    // bins change, at which a locus must be cut for its pieces to be taken
    // by their sums; the largest position where the taker takes no pieces.
    virtual std::int64_t edgeAfter(const std::string &, std::int64_t) const {
        return std::numeric_limits<std::int64_t>::max();
    }
    // Consecutive pieces of one locus in order, each cut at the edges: adds
    // what their runs would add and returns true; or, with nothing changed,
    // false (the default), and the reader gives the locus as runs.
    virtual bool takePieces(const std::vector<LocusSums> &) { return false; }
};

// What RunReader::nextOrSums read.
enum class ReadStep {
    End,    // the end of the input
    Runs,   // a batch of runs
    Summed  // a locus taken by its sums
};

// What to read and how. Names follow the command line's options.
struct ReaderOptions {
    std::string path;               // "-" for standard input
    std::vector<std::string> taxa;  // three taxa or species; the first is the reference
    std::string samples;            // --samples FILE: sample (record) name -> species
    std::string region;             // --region chr:start-end, 1-based inclusive ("" for all)
    std::string callable;           // --callable BED of monomorphic-where-absent regions
    bool keepFiltered = false;      // --keep-filtered
    std::string mask;               // --mask BED of positions left out (NotCallable)
    int minDepth = 0;               // --min-depth: VCF calls of fewer reads count as missing
    int minGq = 0;                  // --min-gq: VCF calls of lower GQ count as missing
    bool forceSamples = false;      // --force-samples: samples the calls lack left out
    bool softMask = false;          // --soft-mask: columns with a lowercase letter left out
};

// Sets the genotype filters, the mask and the TARNWICK_READ_* flags from the
// C entries' arguments (NULL meaning not given), refusing a negative depth
// or quality and unknown flags.
void setReadingFilters(ReaderOptions &options, const int *minDepth, const int *minGq,
                       const char *const *mask, const int *readingFlags);

// A stream of run batches. Batches of one chromosome come together, and
// chromosomes in the order of the input; memory stays flat in the input's
// size. Failures (bad data, unreadable files) are thrown as the library's
// Failure with a message naming the file and the place.
class RunReader {
public:
    virtual ~RunReader() = default;
    // Fills `batch` with the next runs (replacing what it held); false at
    // the end of the input.
    virtual bool next(RunBatch &batch) = 0;
    // Like next, except that a reader able to total a locus without forming
    // its runs (MAF, for a block of one row per species without --region or
    // --samples) first offers the locus to `taker`: Summed when the taker
    // took it (`batch` then left as it was), else Runs with its runs in
    // `batch`. The input is read once either way, and the locus's totals
    // are those of its runs. A reader that cannot total loci need not
    // override this: it gives every locus as runs.
    virtual ReadStep nextOrSums(RunBatch &batch, SumsTaker &taker) {
        static_cast<void>(taker);
        return next(batch) ? ReadStep::Runs : ReadStep::End;
    }
    // The three taxa or species as the input names them (taxon 1, 2, 3).
    virtual std::array<std::string, 3> names() const = 0;
    // Bytes of the input consumed so far and in all (0 when unknown), for
    // progress lines.
    virtual std::uint64_t bytesRead() const = 0;
    virtual std::uint64_t bytesTotal() const = 0;
    // Whether sites the input does not list are known (an alignment lists
    // every site; a variants-only VCF without --callable does not): without
    // them xxx is unknown and no fit can be made.
    virtual bool invariantSitesKnown() const = 0;
    // A warning for the host to print once reading has begun (e.g. a
    // --region served by reading the whole of an unindexed file), or ""
    // when there is none.
    virtual std::string notice() const { return ""; }
    // Whether the input is an alignment of loci (FASTA, PHYLIP) rather than
    // a genome (MAF, VCF/BCF): its default blocks are then those of columns
    // (per locus of several, else 100 nearly equal blocks).
    virtual bool isAlignment() const { return false; }
    // Whether the input has loci of its own (MAF blocks, the loci of a
    // multi-locus FASTA or PHYLIP file), which the full likelihood of loci
    // takes as they are; without them its loci are segments of the reference.
    virtual bool hasLoci() const { return false; }
};

// Opens any genome input by its content: FASTA, PHYLIP, MAF (plain, gzip
// or bgzip), VCF or BCF.
std::unique_ptr<RunReader> openRuns(const ReaderOptions &options);

}  // namespace tarnwick_inference

#endif
