// Which reader a genome input needs, told by its first bytes.
#include "readers/site_runs.hpp"

#include <cstring>

#include "common/report.hpp"
#include "readers/byte_source.hpp"
#include "readers/genome_readers.hpp"
#include "readers/variant_calls.hpp"

namespace tarnwick_inference {
namespace {

// Upper limit on the bytes kindOf sees. When leading comment lines fill all of them, no 'a' line
// is found and the input counts as an alignment.
constexpr std::size_t kProbe = 4096;
constexpr const char kByteOrderMark[] = "\xEF\xBB\xBF";

enum class Kind { Alignment, Maf, VariantCalls };

// substr cuts the prefix length to what the text holds, so a text shorter than the prefix compares
// unequal instead of failing.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// MAF starts with its "##maf" header, or (without one) with comment lines
// and then an 'a' line; VCF with "##fileformat=VCF", BCF with "BCF\2".
Kind kindOf(std::string_view start) {
    if (startsWith(start, kByteOrderMark)) {
        start.remove_prefix(3);
    }
    if (startsWith(start, "##fileformat=VCF") || startsWith(start, "BCF\2")) {
        return Kind::VariantCalls;
    }
    if (startsWith(start, "##maf")) {
        return Kind::Maf;
    }
    // Drops whole comment lines to reach the first data line: "#x\na score=1\n" becomes "a
    // score=1\n", which the test below takes for MAF. A comment without a newline inside the probe
    // leaves nothing to judge by.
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
    // The blank after 'a' is required so that a sequence or name such as "acgt" is not taken for a
    // MAF block.
    if (start.size() >= 2 && start[0] == 'a' &&
        (start[1] == ' ' || start[1] == '\t' || start[1] == '\n' || start[1] == '\r')) {
        return Kind::Maf;
    }
    return Kind::Alignment;
}

}  // namespace

// Variant calls are tried first and by path, since their reader opens the file itself. Everything
// else goes through a Source, whose first bytes choose the reader that then takes ownership of it.
std::unique_ptr<RunReader> openRuns(const ReaderOptions &options) {
    if (options.path.empty()) {
        throw badArgument("no input file named");
    }
    if (!options.taxa.empty() && options.taxa.size() != 3) {
        throw badArgument("--taxa names three taxa, not " + std::to_string(options.taxa.size()));
    }
    if (options.path != "-" && isVariantCalls(options.path)) {
        return openVariantCalls(options);
    }
    std::unique_ptr<Source> source = openFile(options.path == "-" ? "/dev/stdin" : options.path);
    std::string start;
    {
        // The inner scope ends the probing cursor before the source is moved into a reader.
        const std::unique_ptr<Cursor> cursor = source->open();
        // A cursor may hand over fewer bytes than asked for, hence the loop; an empty view means
        // the input ended, and a short input is judged by what it has.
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
            if (!options.callable.empty()) {
                throw badArgument(
                    "--callable applies to variant calls (VCF, BCF), not to the MAF " +
                    source->label());
            }
            return openMafRuns(options, std::move(source));
        case Kind::Alignment:
            break;
    }
    if (!options.callable.empty()) {
        throw badArgument("--callable applies to variant calls (VCF, BCF), not to the alignment " +
                          source->label());
    }
    return openAlignmentRuns(options, std::move(source));
}

}  // namespace tarnwick_inference
