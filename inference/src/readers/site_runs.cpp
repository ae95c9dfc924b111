// Which reader a genome input needs, told by its first bytes.
#include "readers/site_runs.hpp"

#include <sys/stat.h>

#include <cstring>

#include "common/report.hpp"
#include "common/spelling.hpp"
#include "readers/byte_source.hpp"
#include "readers/genome_readers.hpp"
#include "readers/masked_runs.hpp"
#include "readers/variant_calls.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_inference {
namespace {

// The most of an input that kindOf sees. A headerless MAF is recognized only if its comment lines
// and the start of its 'a' line fall within these bytes.
constexpr std::size_t kProbe = 4096;
constexpr const char kByteOrderMark[] = "\xEF\xBB\xBF";

// CountsTable is no readable genome input: it is told apart so that openRuns can refuse it with a
// message of its own. Whatever matches nothing else is Alignment.
enum class Kind { Alignment, Maf, VariantCalls, CountsTable };

bool startsWith(std::string_view text, std::string_view prefix) {
    // substr clips at the end of text, so a text shorter than the prefix compares unequal instead
    // of throwing.
    return text.substr(0, prefix.size()) == prefix;
}

// MAF starts with its "##maf" header, or (without one) with comment lines
// and then an 'a' line; VCF with "##fileformat=VCF", BCF with "BCF\2".
Kind kindOf(std::string_view start) {
    // Only this view skips the mark: the caller's string and the source keep it.
    if (startsWith(start, kByteOrderMark)) {
        start.remove_prefix(3);
    }
    // These headers and "##maf" must be tested before the loop below, which would drop them as
    // comment lines.
    if (startsWith(start, "##fileformat=VCF") || startsWith(start, "BCF\2")) {
        return Kind::VariantCalls;
    }
    if (startsWith(start, "##maf")) {
        return Kind::Maf;
    }
    if (startsWith(start, "taxon1\ttaxon2\ttaxon3\tblock\t")) {
        return Kind::CountsTable;
    }
    // Each pass leaves the view at the start of a line. "# x\n\na score=0" loses four bytes here
    // and the blank line below, then matches on 'a' and the space. A comment without a newline in
    // the probe ends the search.
    while (startsWith(start, "#")) {
        const auto newline = start.find('\n');
        if (newline == std::string_view::npos) {
            return Kind::Alignment;
        }
        start.remove_prefix(newline + 1);
    }
    while (!start.empty() && (start[0] == '\n' || start[0] == '\r' || start[0] == ' ')) {
        start.remove_prefix(1);
    }
    // The blank after 'a' is required, so that text such as "acgt" stays an alignment.
    if (start.size() >= 2 && start[0] == 'a' &&
        (start[1] == ' ' || start[1] == '\t' || start[1] == '\n' || start[1] == '\r')) {
        return Kind::Maf;
    }
    return Kind::Alignment;
}

// Depth and genotype quality belong to variant calls: on an alignment they
// would be ignored, so they are refused.
void refuseGenotypeFilters(const ReaderOptions &options, const std::string &label) {
    // Zero means the filter is off; with both set, the message names the depth.
    if (options.minDepth > 0 || options.minGq > 0) {
        throw badArgument(named(options.minDepth > 0 ? Argument::MinDepth : Argument::MinGq) +
                          " applies to variant calls (VCF, BCF), not to the alignment " + label);
    }
}

// Soft-masking is a property of sequence letters, which variant calls do
// not carry: refused rather than ignored.
void refuseSoftMask(const ReaderOptions &options, const std::string &path) {
    if (options.softMask) {
        throw badArgument(named(Argument::SoftMask) +
                          " applies to alignments (FASTA, PHYLIP, MAF), not to the "
                          "variant calls '" +
                          path + "' (give the masked regions as " + named(Argument::Mask) +
                          " BED)");
    }
}

}  // namespace

// Variant calls are tried first, by path or from the pipe; whatever is left becomes a Source whose
// first bytes choose the MAF or the alignment reader. The reader returned is wrapped by maskRuns
// in each case.
std::unique_ptr<RunReader> openRuns(const ReaderOptions &options) {
    if (options.path.empty()) {
        throw badArgument("no input file named");
    }
    if (!options.taxa.empty() && options.taxa.size() != 3) {
        throw badArgument(named(Argument::Taxa) + " names three taxa, not " +
                          std::to_string(options.taxa.size()));
    }
    // Standard input redirected from a file is that file; a pipe is told
    // by its first bytes, VCF and BCF read as they come.
    ReaderOptions named = options;
    // The local copy hides the function named() from here on, hence the taxa check above it.
    if (options.path == "-") {
        named.path = "/dev/stdin";
    }
    struct stat input {};
    // A failed fstat counts as a pipe. Only "-" can be piped here: a FIFO given by its path goes
    // the way of a file.
    const bool piped = options.path == "-" && (fstat(0, &input) != 0 || !S_ISREG(input.st_mode));
    if (!piped && isVariantCalls(named.path)) {
        refuseSoftMask(options, named.path);
        // The callable regions reach openVariantCalls inside the options; maskRuns is given them
        // only for MAF and alignments.
        return maskRuns(openVariantCalls(named), "", options.mask);
    }
    std::string bytes;
    bool read = false;
    if (piped) {
        if (std::unique_ptr<RunReader> calls = openStandardInput(options, &bytes)) {
            refuseSoftMask(options, "standard input");
            return maskRuns(std::move(calls), "", options.mask);
        }
        // With variant call support, openStandardInput has already taken from the pipe, so the
        // source must be built from `bytes`; without it, the pipe is opened by path below.
        read = variantCallsSupported();
    }
    std::unique_ptr<Source> source =
        read ? bytesSource(std::move(bytes), "'/dev/stdin'") : openFile(named.path);
    std::string start;
    {
        const std::unique_ptr<Cursor> cursor = source->open();
        // A cursor may give less than asked, hence the loop; an empty view is the end. An empty
        // input leaves `start` empty and counts as an alignment.
        while (start.size() < kProbe) {
            const std::string_view bytes = cursor->next(kProbe - start.size());
            if (bytes.empty()) {
                break;
            }
            start.append(bytes);
        }
    }
    switch (kindOf(start)) {
        case Kind::VariantCalls:
            // htslib reads them from a regular file only (isVariantCalls).
            throw badData(source->label() +
                          (variantCallsSupported()
                               ? " holds variant calls (VCF or BCF), which are read from a file, "
                                 "not from standard input or a pipe: give the file's path"
                               : " holds variant calls (VCF or BCF), and this build of tarnwick "
                                 "was made without htslib (install Debian's libhts-dev and build "
                                 "again)"));
        case Kind::Maf:
            // The label must be taken before the source is moved into the reader.
            refuseGenotypeFilters(options, source->label());
            return maskRuns(openMafRuns(options, std::move(source)), options.callable,
                            options.mask);
        case Kind::CountsTable:
            throw badData(source->label() +
                          " is a table of counts (as tarnwick count writes it), not an "
                          "alignment: fit reads it with --counts-table FILE");
        case Kind::Alignment:
            break;
    }
    refuseGenotypeFilters(options, source->label());
    return maskRuns(openAlignmentRuns(options, std::move(source)), options.callable, options.mask);
}

// Fields are set as they are checked, so a throw leaves options partly changed.
void setReadingFilters(ReaderOptions &options, const int *minDepth, const int *minGq,
                       const char *const *mask, const int *readingFlags) {
    options.minDepth = minDepth == nullptr ? 0 : *minDepth;
    options.minGq = minGq == nullptr ? 0 : *minGq;
    if (options.minDepth < 0 || options.minGq < 0) {
        throw badArgument(std::string(options.minDepth < 0 ? "minDepth" : "minGq") +
                          " must be a whole number >= 0, not " +
                          std::to_string(options.minDepth < 0 ? options.minDepth : options.minGq));
    }
    options.mask = mask == nullptr || *mask == nullptr ? std::string() : std::string(*mask);
    const int flags = readingFlags == nullptr ? 0 : *readingFlags;
    // The two flags fill the values 0 to 3, so a range check finds unknown bits: 4 is refused.
    // Negative values need their own test, as they would pass the upper bound.
    if (flags < 0 || flags > (TARNWICK_READ_FORCE_SAMPLES | TARNWICK_READ_SOFT_MASK)) {
        throw badArgument("readingFlags must add up TARNWICK_READ_* flags (0 to 3), not " +
                          std::to_string(flags));
    }
    options.forceSamples = (flags & TARNWICK_READ_FORCE_SAMPLES) != 0;
    options.softMask = (flags & TARNWICK_READ_SOFT_MASK) != 0;
}

}  // namespace tarnwick_inference
