/*
 * Gathers the options that describe a genome input, passes them to tarnwick_count_genome in one
 * call, and unpacks the flat arrays it fills into an AlignmentCounts. countAlignment reads the
 * taxa and the filters itself through taxaChoice and readingFilters, but takes the block choice
 * ready-made from its caller. Bad options and library failures both leave as badInput exceptions;
 * a library warning only goes to stderr.
 */
#include "alignment.hpp"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "arguments.hpp"
#include "failure.hpp"
#include "text.hpp"

namespace tarnwick_cli {
namespace {

// Room for this many blocks at the first try; the library says how many it
// needs when they do not fit, and a file (not a pipe) is then read again.
constexpr int kFirstCapacity = 1 << 16;
// Unlike the block arrays, the two text buffers keep their size on the second attempt.
constexpr int kNamesSize = 1 << 16;
constexpr int kChromosomesSize = 1 << 24;

// An option not given and one given an empty value both come out as "".
std::string optionText(const CommandLine &c, const char *option) {
    const auto value = c.value(option);
    return value ? *value : std::string();
}

}  // namespace

// The length travels as text in either notation; a per-locus choice or the fallback leaves it
// empty.
BlockChoice blockChoice(const CommandLine &c, int otherwise) {
    const char *const options[] = {"--block-length", "--block-size", "--loci"};
    int given = 0;
    for (const char *option : options) {
        given += c.has(option) ? 1 : 0;
    }
    // Counted before any value is read, so that a conflicting pair is refused instead of the first
    // one tested winning.
    if (given > 1) {
        throw badInput("--block-length, --block-size and --loci exclude each other");
    }
    BlockChoice choice;
    if (const auto length = c.value("--block-length")) {
        choice.mode = TARNWICK_BLOCKS_COLUMNS;
        // A column count is parsed here, from 1 to INT_MAX, and written back as plain digits,
        // whereas --block-size is handed on as typed.
        choice.length = std::to_string(parsePositiveCount("--block-length", *length, INT_MAX));
    } else if (const auto size = c.value("--block-size")) {
        choice.mode = TARNWICK_BLOCKS_BASES;
        choice.length = *size;
    } else {
        choice.mode = c.has("--loci") ? TARNWICK_BLOCKS_PER_LOCUS : otherwise;
    }
    return choice;
}

std::string taxaChoice(const CommandLine &c) {
    const auto taxa = c.value("--taxa");
    if (!taxa) {
        return "";
    }
    std::vector<std::string> names;
    // Each pass takes the text up to the next comma, or the rest when there is none. "A,B,C"
    // starts names at 0, 2 and 4; "A,B," yields an empty third name, which the check below
    // refuses.
    for (size_t start = 0;;) {
        const size_t comma = taxa->find(',', start);
        names.push_back(taxa->substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    const bool empty =
        std::any_of(names.begin(), names.end(), [](const std::string &n) { return n.empty(); });
    if (names.size() != 3 || empty) {
        throw badInput("--taxa takes three record names (or species) NAME1,NAME2,NAME3, not " +
                       quoted(*taxa));
    }
    // The text is returned unsplit, since the library takes the three names as one string; the
    // split serves only the check.
    return *taxa;
}

ReadingFilters readingFilters(const CommandLine &c) {
    ReadingFilters filters;
    // Each name is paired with the field it fills, so an absent option leaves that field at its
    // default of 0. The INT_MAX limit keeps the cast to int exact.
    for (const auto &[name, value] :
         {std::pair<const char *, int *>{"--min-depth", &filters.minDepth},
          std::pair<const char *, int *>{"--min-gq", &filters.minGq}}) {
        if (c.has(name)) {
            *value = static_cast<int>(parseWhole(name, *c.value(name), INT_MAX));
        }
    }
    filters.mask = optionText(c, "--mask");
    filters.flags = (c.has("--force-samples") ? TARNWICK_READ_FORCE_SAMPLES : 0) |
                    (c.has("--soft-mask") ? TARNWICK_READ_SOFT_MASK : 0);
    return filters;
}

AlignmentCounts countAlignment(const CommandLine &c, const std::string &path,
                               const BlockChoice &blocks) {
    AlignmentCounts result;
    const std::string taxa = taxaChoice(c);
    const std::string samples = optionText(c, "--samples");
    const std::string region = optionText(c, "--region");
    const std::string callable = optionText(c, "--callable");
    const int keepFiltered = c.has("--keep-filtered") ? 1 : 0;
    const ReadingFilters filters = readingFilters(c);
    // The library takes the address of each char pointer, so these pointers need names of their
    // own, and the strings behind them must live until the last call returns.
    const char *const maskText = filters.mask.c_str();
    const char *const pathText = path.c_str();
    const char *const taxaText = taxa.c_str();
    const char *const samplesText = samples.c_str();
    const char *const regionText = region.c_str();
    const char *const callableText = callable.c_str();
    const char *const lengthText = blocks.length.c_str();
    int capacity = kFirstCapacity;
    std::string names(kNamesSize, '\0');
    const int namesSize = kNamesSize;
    std::string chromosomes(kChromosomesSize, '\0');
    const int chromosomesSize = kChromosomesSize;
    char message[TARNWICK_MESSAGE_SIZE] = "";
    const int messageSize = sizeof message;
    int invariantKnown = 1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // One row more than the capacity, because the row at index capacity receives the totals.
        // With 65536 blocks and 5 classes, the totals of counts start at element 327680.
        const auto room = static_cast<size_t>(capacity) + 1;
        result.counts.assign(room * TARNWICK_CLASSES, 0.0);
        result.skipped.assign(room * TARNWICK_GENOME_SKIP_REASONS, 0.0);
        result.extent.assign(room * 2, 0.0);
        result.chromosome.assign(room, 0);
        int status = TARNWICK_OK;
        tarnwick_count_genome(
            &pathText, &taxaText, &samplesText, &regionText, &callableText, &keepFiltered,
            &filters.minDepth, &filters.minGq, &maskText, &filters.flags, &blocks.mode, &lengthText,
            &capacity, result.counts.data(), result.skipped.data(), result.extent.data(),
            result.chromosome.data(), chromosomes.data(), &chromosomesSize, &result.blocks,
            names.data(), &namesSize, &invariantKnown, &status, message, &messageSize);
        // Only a shortage of blocks is worth a second call, with the number the library reported.
        // Any other "too small" status would recur with the same buffers, so it falls through to
        // the error below.
        if (status == TARNWICK_STATUS_TOO_SMALL && attempt == 0 && result.blocks > capacity) {
            // The first call has already consumed the pipe, so it cannot be read again from the
            // start.
            if (path == "-") {
                throw badInput("standard input makes " + std::to_string(result.blocks) +
                               " blocks, more than " + std::to_string(capacity) +
                               " read from a pipe at once; give the input as a file");
            }
            capacity = result.blocks;
            continue;
        }
        if (status != TARNWICK_OK) {
            throw badInput(message);
        }
        // With an OK status, text in the message is a warning and the counts still stand.
        if (message[0] != '\0') {
            std::fprintf(stderr, "tarnwick: warning: %s\n", message);
        }
        break;
    }
    // The totals sit after the full capacity, not after the blocks in use, and must be copied
    // before the resizing below cuts that row off.
    const auto total = static_cast<size_t>(capacity);
    for (size_t k = 0; k < TARNWICK_CLASSES; ++k) {
        result.totalCounts[k] = result.counts[TARNWICK_CLASSES * total + k];
    }
    for (size_t r = 0; r < TARNWICK_GENOME_SKIP_REASONS; ++r) {
        result.totalSkipped[r] = result.skipped[TARNWICK_GENOME_SKIP_REASONS * total + r];
    }
    const auto blockCount = static_cast<size_t>(result.blocks);
    result.counts.resize(blockCount * TARNWICK_CLASSES);
    result.skipped.resize(blockCount * TARNWICK_GENOME_SKIP_REASONS);
    result.extent.resize(blockCount * 2);
    result.chromosome.resize(blockCount);
    result.invariantKnown = invariantKnown != 0;
    // Going through c_str() stops at the first NUL and drops the unused rest of the buffer.
    const std::string list(names.c_str());
    size_t start = 0;
    for (int t = 0; t < 3; ++t) {
        const size_t tab = list.find('\t', start);
        result.taxa[t] = list.substr(start, tab == std::string::npos ? tab : tab - start);
        // After the last name, start is set to the end of the list, where substr gives "", so
        // missing names come out empty instead of throwing.
        start = tab == std::string::npos ? list.size() : tab + 1;
    }
    const std::string chromosomeList(chromosomes.c_str());
    // The second condition lets an empty list through once, so chromosomes always has at least one
    // entry. "chr1\nchr2" and "chr1\nchr2\n" both give two names: a final newline adds no empty
    // one.
    for (size_t from = 0; from < chromosomeList.size() || result.chromosomes.empty();) {
        const size_t newline = chromosomeList.find('\n', from);
        result.chromosomes.push_back(
            chromosomeList.substr(from, newline == std::string::npos ? newline : newline - from));
        if (newline == std::string::npos) {
            break;
        }
        from = newline + 1;
    }
    return result;
}

}  // namespace tarnwick_cli
