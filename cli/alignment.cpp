#include "alignment.hpp"

#include <algorithm>
#include <climits>

#include "arguments.hpp"
#include "failure.hpp"
#include "tarnwick_inference.h"
#include "text.hpp"

namespace tarnwick_cli {
namespace {

// Room for this many blocks at the first try; the library says how many it
// needs when they do not fit.
constexpr int kFirstCapacity = 1024;
constexpr int kNamesSize = 1 << 16;

}  // namespace

int blockChoice(const CommandLine &c, int otherwise) {
    const auto length = c.value("--block-length");
    if (length && c.has("--loci")) {
        throw badInput("--block-length and --loci exclude each other");
    }
    if (length) {
        return static_cast<int>(parsePositiveCount("--block-length", *length, INT_MAX));
    }
    return c.has("--loci") ? TARNWICK_BLOCK_PER_LOCUS : otherwise;
}

std::string taxaChoice(const CommandLine &c) {
    const auto taxa = c.value("--taxa");
    if (!taxa) {
        return "";
    }
    std::vector<std::string> names;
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
        throw badInput("--taxa takes three record names NAME1,NAME2,NAME3, not " + quoted(*taxa));
    }
    return *taxa;
}

AlignmentCounts countAlignment(const std::string &path, const std::string &taxa, int blocks) {
    AlignmentCounts result;
    int capacity = kFirstCapacity;
    std::string names(kNamesSize, '\0');
    const int namesSize = kNamesSize;
    const char *const pathText = path.c_str();
    const char *const taxaText = taxa.c_str();
    char message[TARNWICK_MESSAGE_SIZE] = "";
    const int messageSize = sizeof message;
    for (int attempt = 0; attempt < 2; ++attempt) {
        result.counts.assign(static_cast<size_t>(capacity) * TARNWICK_CLASSES, 0.0);
        result.skipped.assign(static_cast<size_t>(capacity) * TARNWICK_SKIP_REASONS, 0.0);
        int status = TARNWICK_OK;
        tarnwick_count_file(&pathText, &taxaText, &blocks, &capacity, result.counts.data(),
                            result.skipped.data(), &result.blocks, names.data(), &namesSize,
                            &status, message, &messageSize);
        if (status == TARNWICK_STATUS_TOO_SMALL && attempt == 0 && result.blocks > capacity) {
            capacity = result.blocks;
            continue;
        }
        if (status != TARNWICK_OK) {
            throw badInput(path + ": " + message);
        }
        break;
    }
    result.counts.resize(static_cast<size_t>(result.blocks) * TARNWICK_CLASSES);
    result.skipped.resize(static_cast<size_t>(result.blocks) * TARNWICK_SKIP_REASONS);
    const std::string list(names.c_str());
    size_t start = 0;
    for (int t = 0; t < 3; ++t) {
        const size_t tab = list.find('\t', start);
        result.taxa[t] = list.substr(start, tab == std::string::npos ? tab : tab - start);
        start = tab == std::string::npos ? list.size() : tab + 1;
    }
    return result;
}

}  // namespace tarnwick_cli
