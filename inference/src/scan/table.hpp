// The rows of a scan and how they are written: TSV under a header (BED
// columns first), JSON lines, or a bedGraph track of one column.
#ifndef TARNWICK_INFERENCE_SCAN_TABLE_HPP
#define TARNWICK_INFERENCE_SCAN_TABLE_HPP

#include <string>
#include <vector>

#include "scan/context.hpp"
#include "scan/window_fit.hpp"
#include "scan/windows.hpp"

namespace tarnwick_inference {

// One window's row: its counts (without its sub-blocks), its fit, and its
// place in the genome (NaN until every window is known, and in streamed
// rows): tau's z and p against the genome-wide tau, the q values of that p
// and of the symmetry test's p across windows.
struct WindowRow {
    WindowCounts window;
    WindowFit fit;
    double tauZ;
    double tauP;
    double tauQ;
    double dQ;
    WindowRow();
};

enum class ScanFormat { Tsv = 0, Json = 1, BedGraph = 2 };

class ScanTable {
public:
    // `field` names the bedGraph's column (a numeric column of the TSV);
    // an unknown one is a bad argument.
    ScanTable(ScanFormat format, const std::string &field);
    std::string header() const;
    // The row's line; empty for a bedGraph row whose value is NaN.
    std::string row(const WindowRow &row) const;
    // The genome-wide fit: a JSON line {"genome": {...}} for JSON, else ""
    // (TSV writes it to its own file with genomeRow).
    std::string footer(const FitResult &genome, const ClassCounts &counts, double sites) const;
    // The genome-wide fit as a row of the TSV (chrom "genome", no
    // coordinates), under header().
    std::string genomeRow(const FitResult &genome, const ClassCounts &counts, double sites) const;

private:
    ScanFormat format_;
    int field_ = -1;
};

// The names of the TSV's columns, in order.
std::vector<std::string> scanColumns();

}  // namespace tarnwick_inference

#endif
