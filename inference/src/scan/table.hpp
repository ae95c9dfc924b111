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

// z = (tau_w - tau_G) / s and its two-sided p. With sub-blocks s is the
// window's jackknife standard error of tau and p is from Student's t with
// K - 1 degrees of freedom (K the sub-blocks that hold sites). Otherwise
// (and where the jackknife's error is 0, as when every sub-block puts tau
// at 0) s is read off the window's profile interval: the distance from
// tau_w to the interval's end on the side of tau_G, over the normal
// quantile of the level (so the interval's asymmetry, and its end at 0 for
// a tau near 0, carry over), and p is normal. The genome-wide estimate's
// own error is left out: it is far smaller than a window's.
void setGenomeContrast(WindowRow &row, double genomeTau);

// Sets the q values of every row from their p values.
void setFalseDiscovery(std::vector<WindowRow> &rows);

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
