// The rows of a scan and how they are written: TSV under a header (BED
// columns first), JSON lines, or a bedGraph track of one column.
#ifndef TARNWICK_INFERENCE_SCAN_TABLE_HPP
#define TARNWICK_INFERENCE_SCAN_TABLE_HPP

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fit/units.hpp"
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

enum class ScanFormat { Tsv = 0, Json = 1, BedGraph = 2, Bed = 3 };

// A window is an outlier where tau's or D's q falls below this: the false
// discovery rate of the outliers a BED lists.
inline constexpr double kOutlierQ = 0.05;

class ScanTable {
public:
    // `field` names the bedGraph's column (a numeric column of the TSV);
    // an unknown one is a bad argument. `width` and `step` are the windows'
    // on coordinates (0 by sites): with step < width a bedGraph gives each
    // window's value over its middle step only, [start + (width - step) / 2,
    // + step) within the window, so that its intervals never overlap.
    ScanTable(ScanFormat format, const std::string &field, std::int64_t width = 0,
              std::int64_t step = 0);
    // With `units` the TSV and JSON end with the windows' tau, t12 and
    // root_age (t12 + tau, no interval) in years (or generations) and theta
    // and theta_root as effective sizes (ne, ne_root), each with the ends of
    // its interval (scanUnitColumns).
    void setUnits(const UnitFactors &units) { units_ = units; }
    std::string header() const;
    // The row's line; empty for a bedGraph row whose value is NaN, and for
    // a BED row that is no outlier. A BED row is BED9: the window, its kinds
    // (low_tau or high_tau where tau_q < kOutlierQ, D_positive or D_negative
    // where D_q is, joined by ","), the score min(1000, round(-100 log10 q))
    // of the smaller q, strand ".", the window as the thick part, and a
    // colour by kind (tau alone blue, D alone red, both purple).
    std::string row(const WindowRow &row) const;
    // The genome-wide fit: a JSON line {"genome": {...}} for JSON, else ""
    // (TSV writes it to its own file with genomeRow).
    std::string footer(const FitResult &genome, const ClassCounts &counts, double sites) const;
    // The genome-wide fit as a row of the TSV (chrom "genome", no
    // coordinates), under header().
    std::string genomeRow(const FitResult &genome, const ClassCounts &counts, double sites) const;

private:
    std::string bedGraphRow(const WindowRow &row) const;
    ScanFormat format_;
    int field_ = -1;
    std::int64_t width_ = 0;
    std::int64_t step_ = 0;
    std::optional<UnitFactors> units_;
};

// The names of the TSV's columns, in order.
std::vector<std::string> scanColumns();

// The names of the columns a scan in units adds at the end of its TSV:
// tau_years, tau_years_lower, tau_years_upper, the same of t12 and root_age
// ("_generations" without a generation time), then ne and ne_root with
// their ends.
std::vector<std::string> scanUnitColumns(bool years);

// One line per column of the TSV, in order: its name, a tab and its kind,
// "text", "whole" (whole numbers wherever the input is counted site by
// site) or "real"; then the columns of a scan in units, in years and in
// generations, all "real".
std::string scanColumnKinds();

}  // namespace tarnwick_inference

#endif
