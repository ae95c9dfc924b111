/*
 * Turns the command line of a scan into a single library call that writes the rows itself. Options
 * are checked first, so a value or pair refused here throws before any row exists. The library
 * takes its arguments by address, so the option texts live in local strings that last until it
 * returns. Its status and message then decide the outcome: bad input, a host failure, or success
 * with a possible warning on standard error.
 */
#include "scanning.hpp"

#include <climits>
#include <cstdio>
#include <string>

#include "alignment.hpp"
#include "arguments.hpp"
#include "failure.hpp"
#include "fitting.hpp"
#include "tarnwick_inference.h"
#include "text.hpp"

#if defined(_WIN32)
#include <io.h>
#define tw_isatty _isatty
#else
#include <unistd.h>
#define tw_isatty isatty
#endif

namespace tarnwick_cli {
namespace {

struct FormatName {
    const char *name;
    int format;
};

constexpr FormatName kScanFormats[] = {
    {"tsv", TARNWICK_SCAN_TSV},
    {"json", TARNWICK_SCAN_JSON},
    {"bedgraph", TARNWICK_SCAN_BEDGRAPH},
    {"bed", TARNWICK_SCAN_BED},
};

int scanFormat(const CommandLine &c) {
    const auto value = c.value("--format");
    if (!value) {
        return TARNWICK_SCAN_TSV;
    }
    // The comparison is exact, so BED or an empty value is refused rather than taken as the
    // default.
    for (const FormatName &f : kScanFormats) {
        if (*value == f.name) {
            return f.format;
        }
    }
    throw badInput("--format takes tsv, json, bedgraph or bed, not " + quoted(*value));
}

// An option that is absent and one given an empty value both come out as empty text; code that
// must tell them apart asks has().
std::string optionText(const CommandLine &c, const char *option) {
    return c.value(option).value_or("");
}

}  // namespace

int runScan(const CommandLine &c) {
    if (c.arguments().size() != 1) {
        throw badInput("scan takes one INPUT, got " + std::to_string(c.arguments().size()) +
                       " argument(s)");
    }
    const std::string path = c.arguments()[0];
    const std::string taxa = taxaChoice(c);
    const std::string samples = optionText(c, "--samples");
    const std::string region = optionText(c, "--region");
    const std::string callable = optionText(c, "--callable");
    const std::string window = optionText(c, "--window");
    const std::string step = optionText(c, "--step");
    const int format = scanFormat(c);
    // Without --format the format is TSV, so --field alone is refused too.
    if (c.has("--field") && format != TARNWICK_SCAN_BEDGRAPH) {
        throw badInput("--field chooses the column of --format bedgraph");
    }
    const std::string field = optionText(c, "--field");
    if (!c.has("--window") && !c.has("--window-sites")) {
        throw badInput("scan needs --window LENGTH (e.g. 100kb) or --window-sites N");
    }
    // Past this check exactly one of the two window options is present.
    if (c.has("--window") && c.has("--window-sites")) {
        throw badInput("scan takes --window or --window-sites, not both");
    }
    // The limit of 10^15 lies below 2^53, about 9.0 * 10^15, so the count converts to double
    // exactly. With --window this stays 0.0 and the window text carries the length.
    const double windowSites =
        c.has("--window-sites")
            ? static_cast<double>(parsePositiveCount("--window-sites", *c.value("--window-sites"),
                                                     1000000000000000LL))
            : 0.0;
    // Not given: the library's default (-1).
    const int subBlocks =
        c.has("--sub-blocks")
            ? static_cast<int>(parseWhole("--sub-blocks", *c.value("--sub-blocks"), INT_MAX))
            : -1;
    const int threads =
        c.has("--threads")
            ? static_cast<int>(parsePositiveCount("--threads", *c.value("--threads"), INT_MAX))
            : 0;
    const int keepFiltered = c.has("--keep-filtered") ? 1 : 0;
    const ReadingFilters filters = readingFilters(c);
    const char *maskArgument = filters.mask.c_str();
    const int stream = c.has("--stream") ? 1 : 0;
    // The progress line is for a person watching a terminal.
    const int progress = !c.has("--quiet") && tw_isatty(2) ? 1 : 0;
    const std::string genomeFile = optionText(c, "--genome");
    FixedParameter fixed = fixedParameterOf(c, "scan");
    const std::string likelihoodName = optionText(c, "--likelihood");
    if (!likelihoodName.empty() && likelihoodName != "sites" && likelihoodName != "loci") {
        throw badInput(
            "--likelihood takes sites (the site-pattern totals, the default) or loci (the full "
            "likelihood of loci), not " +
            quoted(likelihoodName));
    }
    const int likelihood =
        likelihoodName == "loci" ? TARNWICK_LIKELIHOOD_LOCI : TARNWICK_LIKELIHOOD_SITES;
    // Both options are refused rather than ignored here, so the --two-thetas branch below goes on
    // only with the loci likelihood.
    if (likelihood != TARNWICK_LIKELIHOOD_LOCI) {
        for (const char *option : {"--locus-length", "--two-thetas"}) {
            if (c.has(option)) {
                throw badInput(std::string(option) + " applies with --likelihood loci only");
            }
        }
    }
    if (c.has("--two-thetas")) {
        if (fixed.mode != TARNWICK_FIT_ONE_THETA) {
            throw badInput("--two-thetas frees both thetas; it takes no fixed parameter");
        }
        fixed.mode = TARNWICK_FIT_ALL_FREE;
    }
    const std::string locusLength = optionText(c, "--locus-length");
    const char *locusLengthArgument = locusLength.c_str();
    const UnitsOption units = unitsOptionOf(c);

    // The call wants the address of a pointer to each text, which c_str() alone cannot give, hence
    // these named pointers. The strings must not change before the call returns.
    const char *pathArgument = path.c_str();
    const char *taxaArgument = taxa.c_str();
    const char *samplesArgument = samples.c_str();
    const char *regionArgument = region.c_str();
    const char *callableArgument = callable.c_str();
    const char *windowArgument = window.c_str();
    const char *stepArgument = step.c_str();
    const char *fieldArgument = field.c_str();
    const char *outputArgument = "-";
    const char *genomeArgument = genomeFile.c_str();
    double windows = 0.0;
    int status = TARNWICK_OK;
    char message[TARNWICK_MESSAGE_SIZE] = "";
    const int messageSize = sizeof message;
    // Text still waiting in this program's stdout buffer goes out ahead of the rows.
    std::fflush(stdout);
    tarnwick_scan_likelihood(
        &pathArgument, &taxaArgument, &samplesArgument, &regionArgument, &callableArgument,
        &keepFiltered, &filters.minDepth, &filters.minGq, &maskArgument, &filters.flags,
        &windowArgument, &stepArgument, &windowSites, &subBlocks, &fixed.mode, &fixed.value,
        &likelihood, &locusLengthArgument,
        units.mutationRate != 0.0 ? &units.mutationRate : nullptr, &units.generationTime, &threads,
        &format, &fieldArgument, &stream, &progress, &outputArgument, &genomeArgument, nullptr,
        &windows, &status, message, &messageSize);
    // A file error can be a failed write or something else, so the start of the message decides:
    // "cannot write x" becomes a host failure, and other file errors fall through to bad input.
    // The prefix must match the library's wording.
    if (status == TARNWICK_STATUS_FILE_ERROR &&
        std::string(message).rfind("cannot write", 0) == 0) {
        throw hostFailure(message);
    }
    if (status != TARNWICK_OK) {
        throw badInput(message);
    }
    if (message[0] != '\0') {
        std::fprintf(stderr, "tarnwick: warning: %s\n", message);
    }
    return 0;
}

}  // namespace tarnwick_cli
