#include "counting.hpp"

#include <string>

#include "alignment.hpp"
#include "failure.hpp"
#include "formats.hpp"
#include "output.hpp"
#include "tarnwick_inference.h"
#include "text.hpp"

namespace tarnwick_cli {
namespace {

struct BlockCounts {
    double counts[TARNWICK_CLASSES] = {};
    double skipped[TARNWICK_SKIP_REASONS] = {};
};

BlockCounts blockOf(const AlignmentCounts &a, int b) {
    BlockCounts block;
    for (int k = 0; k < TARNWICK_CLASSES; ++k) {
        block.counts[k] = a.counts[static_cast<size_t>(TARNWICK_CLASSES * b + k)];
    }
    for (int r = 0; r < TARNWICK_SKIP_REASONS; ++r) {
        block.skipped[r] = a.skipped[static_cast<size_t>(TARNWICK_SKIP_REASONS * b + r)];
    }
    return block;
}

BlockCounts totalOf(const AlignmentCounts &a) {
    BlockCounts total;
    for (int b = 0; b < a.blocks; ++b) {
        const BlockCounts block = blockOf(a, b);
        for (int k = 0; k < TARNWICK_CLASSES; ++k) {
            total.counts[k] += block.counts[k];
        }
        for (int r = 0; r < TARNWICK_SKIP_REASONS; ++r) {
            total.skipped[r] += block.skipped[r];
        }
    }
    return total;
}

std::string tsvRow(const AlignmentCounts &a, const std::string &label, const BlockCounts &block) {
    std::string row = a.taxa[0] + "\t" + a.taxa[1] + "\t" + a.taxa[2] + "\t" + label;
    for (const double n : block.counts) {
        row += "\t" + tsvWhole(n);
    }
    for (const double n : block.skipped) {
        row += "\t" + tsvWhole(n);
    }
    return row + "\n";
}

}  // namespace

std::string countsTsv(const AlignmentCounts &a, bool perBlock) {
    std::string text = "taxon1\ttaxon2\ttaxon3\tblock";
    for (const char *name : kClassNames) {
        text += std::string("\t") + name;
    }
    for (const char *name : kSkippedColumns) {
        text += std::string("\t") + name;
    }
    text += "\n";
    if (perBlock) {
        for (int b = 0; b < a.blocks; ++b) {
            text += tsvRow(a, std::to_string(b + 1), blockOf(a, b));
        }
    }
    return text + tsvRow(a, "total", totalOf(a));
}

namespace {

std::string jsonBlock(const BlockCounts &block) {
    std::string text = "\"counts\": {";
    for (int k = 0; k < TARNWICK_CLASSES; ++k) {
        text += (k == 0 ? "\"" : ", \"") + std::string(kClassNames[k]) +
                "\": " + jsonWhole(block.counts[k]);
    }
    text += "}, \"skipped\": {";
    for (int r = 0; r < TARNWICK_SKIP_REASONS; ++r) {
        text += (r == 0 ? "\"" : ", \"") + std::string(kSkippedKeys[r]) +
                "\": " + jsonWhole(block.skipped[r]);
    }
    return text + "}";
}

}  // namespace

std::string countsJson(const AlignmentCounts &a, bool perBlock) {
    std::string text = "{\"taxa\": [" + jsonString(a.taxa[0]) + ", " + jsonString(a.taxa[1]) +
                       ", " + jsonString(a.taxa[2]) + "], " + jsonBlock(totalOf(a));
    if (perBlock) {
        text += ", \"blocks\": [";
        for (int b = 0; b < a.blocks; ++b) {
            text += (b == 0 ? "{" : ", {") + jsonBlock(blockOf(a, b)) + "}";
        }
        text += "]";
    }
    return text + "}\n";
}

int runCount(const CommandLine &c) {
    if (c.arguments().size() != 1) {
        throw badInput("count takes one ALIGNMENT, got " + std::to_string(c.arguments().size()) +
                       " argument(s)");
    }
    const Format format = formatChoice(c);
    const int blocks = blockChoice(c, TARNWICK_BLOCK_NONE);
    const std::string taxa = taxaChoice(c);
    const AlignmentCounts a = countAlignment(c.arguments()[0], taxa, blocks);
    const bool perBlock = blocks != TARNWICK_BLOCK_NONE;
    const Output out(stdout, "the counts");
    out.write(format == Format::kJson ? countsJson(a, perBlock) : countsTsv(a, perBlock));
    out.flush();
    return 0;
}

}  // namespace tarnwick_cli
