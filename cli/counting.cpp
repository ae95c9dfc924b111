/*
 * Turns the counts of an alignment into the TSV or JSON text of the count command. One helper
 * flattens the counts into rows, the blocks first and the total last, and both renderers rely on
 * that order. The rows borrow pointers into the counts they were made from, so those counts must
 * outlive them. The command reads its options, counts the alignment, renders the whole text and
 * only then writes it.
 */
#include "counting.hpp"

#include <cmath>
#include <cstdio>
#include <string>

#include "alignment.hpp"
#include "failure.hpp"
#include "formats.hpp"
#include "output.hpp"
#include "tarnwick_inference.h"
#include "text.hpp"

namespace tarnwick_cli {
namespace {

// Splits the skip reasons in two: those below this index are written ahead of the chrom column,
// the rest after usable. The header and the rows must split at the same place.
constexpr int kAlignmentReasons = TARNWICK_SKIP_REASONS;

// One row of the output: a block or the total.
struct BlockRow {
    std::string label;
    std::string chromosome;  // "." for the total of several chromosomes
    std::string start;
    std::string end;
    // Not owned: this and skipped point into the AlignmentCounts the row was made from.
    const double *counts = nullptr;
    const double *skipped = nullptr;
};

double usable(const double *counts) {
    double sum = 0;
    for (int k = 0; k < TARNWICK_CLASSES; ++k) {
        sum += counts[k];
    }
    return sum;
}

std::vector<BlockRow> rowsOf(const AlignmentCounts &a, bool perBlock) {
    std::vector<BlockRow> rows;
    if (perBlock) {
        for (int b = 0; b < a.blocks; ++b) {
            const auto i = static_cast<size_t>(b);
            BlockRow row;
            row.label = std::to_string(b + 1);
            row.chromosome = a.chromosomes.at(static_cast<size_t>(a.chromosome[i]));
            // extent holds a start and end pair for each block: block index 2 reads entries 4 and
            // 5.
            row.start = tsvNumber(a.extent[2 * i]);
            row.end = tsvNumber(a.extent[2 * i + 1]);
            row.counts = &a.counts[TARNWICK_CLASSES * i];
            row.skipped = &a.skipped[TARNWICK_GENOME_SKIP_REASONS * i];
            rows.push_back(row);
        }
    }
    BlockRow total;
    total.label = "total";
    total.counts = a.totalCounts;
    total.skipped = a.totalSkipped;
    // Names are compared, not indices, so a name listed twice still counts as one chromosome. With
    // no blocks this stays false, which keeps a.chromosome[0] below from being read.
    bool one = a.blocks > 0;
    for (const std::string &name : a.chromosomes) {
        one = one && name == a.chromosomes.front();
    }
    double start = 0, end = 0;
    for (int b = 0; b < a.blocks; ++b) {
        const auto i = static_cast<size_t>(b);
        // The first block seeds both ends; otherwise the initial 0 would be the minimum of
        // positive starts. Extents 100-200 and 50-150 give 50 and 200.
        start = b == 0 ? a.extent[0] : std::min(start, a.extent[2 * i]);
        end = b == 0 ? a.extent[1] : std::max(end, a.extent[2 * i + 1]);
    }
    total.chromosome = one ? a.chromosomes.at(static_cast<size_t>(a.chromosome[0])) : ".";
    total.start = one ? tsvNumber(start) : ".";
    total.end = one ? tsvNumber(end) : ".";
    rows.push_back(total);
    return rows;
}

// The fields must follow the order of the header in countsTsv.
std::string tsvRow(const AlignmentCounts &a, const BlockRow &row) {
    std::string text = a.taxa[0] + "\t" + a.taxa[1] + "\t" + a.taxa[2] + "\t" + row.label;
    for (int k = 0; k < TARNWICK_CLASSES; ++k) {
        text += "\t" + tsvNumber(row.counts[k]);
    }
    for (int r = 0; r < kAlignmentReasons; ++r) {
        text += "\t" + tsvNumber(row.skipped[r]);
    }
    text += "\t" + row.chromosome + "\t" + row.start + "\t" + row.end + "\t" +
            tsvNumber(usable(row.counts));
    for (int r = kAlignmentReasons; r < TARNWICK_GENOME_SKIP_REASONS; ++r) {
        text += "\t" + tsvNumber(row.skipped[r]);
    }
    return text + "\n";
}

}  // namespace

std::string countsTsv(const AlignmentCounts &a, bool perBlock) {
    std::string text = "taxon1\ttaxon2\ttaxon3\tblock";
    for (const char *name : kClassNames) {
        text += std::string("\t") + name;
    }
    for (int r = 0; r < kAlignmentReasons; ++r) {
        text += std::string("\t") + kSkippedColumns[r];
    }
    text += "\tchrom\tstart\tend\tusable";
    for (int r = kAlignmentReasons; r < TARNWICK_GENOME_SKIP_REASONS; ++r) {
        text += std::string("\t") + kSkippedColumns[r];
    }
    text += "\n";
    for (const BlockRow &row : rowsOf(a, perBlock)) {
        text += tsvRow(a, row);
    }
    return text;
}

namespace {

// Returns the members without the outer braces, which the caller adds. start and end go in
// unquoted, so coordinates may be asked for a block row only: the total's "." would not be valid
// JSON.
std::string jsonBlock(const BlockRow &row, bool coordinates) {
    std::string text;
    if (coordinates) {
        text += "\"chrom\": " + jsonString(row.chromosome) + ", \"start\": " + row.start +
                ", \"end\": " + row.end + ", ";
    }
    text += "\"usable\": " + jsonNumber(usable(row.counts)) + ", \"counts\": {";
    for (int k = 0; k < TARNWICK_CLASSES; ++k) {
        text += (k == 0 ? "\"" : ", \"") + std::string(kClassNames[k]) +
                "\": " + jsonNumber(row.counts[k]);
    }
    text += "}, \"skipped\": {";
    for (int r = 0; r < TARNWICK_GENOME_SKIP_REASONS; ++r) {
        text += (r == 0 ? "\"" : ", \"") + std::string(kSkippedKeys[r]) +
                "\": " + jsonNumber(row.skipped[r]);
    }
    return text + "}";
}

}  // namespace

std::string countsJson(const AlignmentCounts &a, bool perBlock) {
    const std::vector<BlockRow> rows = rowsOf(a, perBlock);
    std::string text = "{\"taxa\": [" + jsonString(a.taxa[0]) + ", " + jsonString(a.taxa[1]) +
                       ", " + jsonString(a.taxa[2]) + "], " + jsonBlock(rows.back(), false);
    if (perBlock) {
        text += ", \"blocks\": [";
        // Stops one short of the end because the last row is the total, already written at the top
        // level.
        for (size_t b = 0; b + 1 < rows.size(); ++b) {
            text += (b == 0 ? "{" : ", {") + jsonBlock(rows[b], true) + "}";
        }
        text += "]";
    }
    return text + "}\n";
}

int runCount(const CommandLine &c) {
    if (c.arguments().size() != 1) {
        throw badInput("count takes one ALIGNMENT, got " + std::to_string(c.arguments().size()) +
                       " argument(s) (a FASTA, PHYLIP, MAF, VCF or BCF file, or - for standard "
                       "input)");
    }
    const Format format = formatChoice(c);
    const BlockChoice blocks = blockChoice(c, TARNWICK_BLOCKS_ONE);
    const AlignmentCounts a = countAlignment(c, c.arguments()[0], blocks);
    // Taken from the mode asked for, not from the number of blocks found: an alignment that gives
    // a single block still gets its block row and its total.
    const bool perBlock = blocks.mode != TARNWICK_BLOCKS_ONE;
    const Output out(stdout, "the counts");
    out.write(format == Format::kJson ? countsJson(a, perBlock) : countsTsv(a, perBlock));
    out.flush();
    return 0;
}

}  // namespace tarnwick_cli
