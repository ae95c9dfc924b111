/*
 * Turns scan rows into TSV, JSON, BED or bedGraph text from one shared list of columns, each a
 * name with a function that reads its value from a WindowRow. The constructor settles the format
 * and, for bedGraph, the column to draw; header, row and footer then return strings and leave the
 * writing to the caller. The genome-wide fit is first put into a WindowRow, so that the same cell
 * code writes it. Values in years or generations and in sizes follow the shared columns when unit
 * factors are set.
 */
#include "scan/table.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "common/report.hpp"
#include "fit/result_layout.hpp"
#include "math/student_t.hpp"
#include "output/cells.hpp"

namespace tarnwick_inference {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A column of the table: a number (output/cells.hpp: NaN as NA, or null in
// JSON) or, where `text` is set, a text (nullptr written as NA or null). A
// whole column holds whole numbers wherever the input is counted site by
// site (coordinates, flags, site counts; counts of one sample per species).
struct Column {
    std::string name;
    // Null in a text column; cell tests `text` first, and the bedGraph field search passes over
    // columns without a number.
    std::function<double(const WindowRow &)> number;
    // The pointer may lead into the row itself (chrom, notes), so it must be used while the row
    // lives.
    std::function<const char *(const WindowRow &)> text;
    // Reported by scanColumnKinds; it does not change how cell writes the number.
    bool whole = false;
};

double flag(bool value) { return value ? 1.0 : 0.0; }

// The name of the fit's interval to trust for tau (TARNWICK_INTERVAL_*).
const char *trustedName(const WindowRow &r) {
    // Searched by value, so the codes need not be consecutive or in this order.
    static const struct {
        int method;
        const char *name;
    } names[] = {{TARNWICK_INTERVAL_NONE, "none"},
                 {TARNWICK_INTERVAL_WALD, "wald"},
                 {TARNWICK_INTERVAL_JACKKNIFE, "jackknife"},
                 {TARNWICK_INTERVAL_PROFILE, "profile"},
                 {TARNWICK_INTERVAL_BOOTSTRAP, "bootstrap"},
                 {TARNWICK_INTERVAL_PROFILE_INFLATED, "profile_inflated"}};
    for (const auto &n : names) {
        if (r.fit.tauTrusted == n.method) {
            return n.name;
        }
    }
    // A method that is not in the table is written as NA or null.
    return nullptr;
}

Column number(const char *name, std::function<double(const WindowRow &)> f) {
    return {name, std::move(f), nullptr};
}

Column whole(const char *name, std::function<double(const WindowRow &)> f) {
    return {name, std::move(f), nullptr, true};
}

// A parameter's estimate and the ends of its interval.
void addParameter(std::vector<Column> &list, const std::string &name, int j) {
    // Captured by value, since the functions live on in the column list after this call returns.
    const auto at = static_cast<size_t>(j);
    list.push_back({name, [at](const WindowRow &r) { return r.fit.estimate[at]; }, nullptr});
    list.push_back(
        {name + "_lower", [at](const WindowRow &r) { return r.fit.lower[at]; }, nullptr});
    list.push_back(
        {name + "_upper", [at](const WindowRow &r) { return r.fit.upper[at]; }, nullptr});
}

// The order here is the order of the output. chrom, start and end must stay the first three:
// kStartColumn and kEndColumn name their places by number, and the JSON footer and the bedGraph
// fields begin right after them.
std::vector<Column> makeColumns() {
    std::vector<Column> list = {
        {"chrom", nullptr, [](const WindowRow &r) { return r.window.chromosome.c_str(); }},
        whole("start", [](const WindowRow &r) { return static_cast<double>(r.window.start); }),
        whole("end", [](const WindowRow &r) { return static_cast<double>(r.window.end); }),
        whole("short", [](const WindowRow &r) { return flag(r.window.isShort); }),
        whole("sites", [](const WindowRow &r) { return r.window.sites; }),
        whole("skipped", [](const WindowRow &r) { return r.window.skipped; }),
    };
    static const char *const classNames[TARNWICK_CLASSES] = {TARNWICK_CLASS_NAMES};
    for (size_t k = 0; k < TARNWICK_CLASSES; ++k) {
        list.push_back(
            whole(classNames[k], [k](const WindowRow &r) { return r.window.counts[k]; }));
    }
    list.push_back(
        {"status", nullptr, [](const WindowRow &r) { return statusName(r.fit.status); }});
    list.push_back({"interval", nullptr, [](const WindowRow &r) {
                        // An empty name stands for no interval, and becomes NA or null instead of
                        // an empty cell.
                        const char *name = intervalName(r.fit.interval);
                        return *name == '\0' ? static_cast<const char *>(nullptr) : name;
                    }});
    addParameter(list, "tau", TARNWICK_PARAM_TAU);
    list.push_back({"tau_trusted", nullptr, trustedName});
    addParameter(list, "m12", TARNWICK_PARAM_M12);
    addParameter(list, "t12", TARNWICK_PARAM_T12);
    list.push_back(
        whole("t12_weak", [](const WindowRow &r) { return r.fit.weak[TARNWICK_PARAM_T12]; }));
    addParameter(list, "theta", TARNWICK_PARAM_THETA_INNER);
    list.push_back(whole(
        "theta_weak", [](const WindowRow &r) { return r.fit.weak[TARNWICK_PARAM_THETA_INNER]; }));
    addParameter(list, "theta_root", TARNWICK_PARAM_THETA_ROOT);
    list.push_back(number("ils", [](const WindowRow &r) { return r.fit.ils; }));
    list.push_back(number("ils_lower", [](const WindowRow &r) { return r.fit.ilsLower; }));
    list.push_back(number("ils_upper", [](const WindowRow &r) { return r.fit.ilsUpper; }));
    list.push_back(number("D", [](const WindowRow &r) { return r.fit.d; }));
    list.push_back(number("D_lower", [](const WindowRow &r) { return r.fit.dLower; }));
    list.push_back(number("D_upper", [](const WindowRow &r) { return r.fit.dUpper; }));
    list.push_back(number("D_p", [](const WindowRow &r) { return r.fit.dP; }));
    list.push_back(number("D_p_independent", [](const WindowRow &r) { return r.fit.dPBinomial; }));
    list.push_back(number("D_z", [](const WindowRow &r) { return r.fit.dZ; }));
    list.push_back(number("tau_z", [](const WindowRow &r) { return r.tauZ; }));
    list.push_back(number("tau_p", [](const WindowRow &r) { return r.tauP; }));
    list.push_back(number("tau_q", [](const WindowRow &r) { return r.tauQ; }));
    list.push_back(number("D_q", [](const WindowRow &r) { return r.dQ; }));
    // Static, so that the lambda below can read it without a capture and after this function has
    // returned.
    static const char *const rootings[3] = {TARNWICK_ROOTING_NAMES};
    list.push_back({"tree", nullptr, [](const WindowRow &r) {
                        const int k = r.fit.rootingFavoured;
                        // Any index outside 0 to 2 means that no tree is named, and gives NA or
                        // null.
                        return k >= 0 && k < 3 ? rootings[k] : static_cast<const char *>(nullptr);
                    }});
    static const char *const loglikNames[3] = {"loglik_12", "loglik_13", "loglik_23"};
    for (size_t k = 0; k < 3; ++k) {
        list.push_back(
            number(loglikNames[k], [k](const WindowRow &r) { return r.fit.rootingLoglik[k]; }));
    }
    list.push_back(number("tree_p", [](const WindowRow &r) { return r.fit.rootingP; }));
    list.push_back({"notes", nullptr, [](const WindowRow &r) {
                        return r.fit.notes.empty() ? static_cast<const char *>(nullptr)
                                                   : r.fit.notes.c_str();
                    }});
    return list;
}

const std::vector<Column> &columns() {
    // Built on the first call and never changed after, so references to it and places in it, such
    // as a table's field_, stay good for the whole run.
    static const std::vector<Column> list = makeColumns();
    return list;
}

// Where the TSV and JSON keep a window's start and end; the genome-wide
// row has neither.
constexpr size_t kStartColumn = 1;
// Also the border between a window's place and its values: kEndColumn + 1 is the first column of
// the JSON genome object and the first that bedGraph may draw.
constexpr size_t kEndColumn = 2;

// JSON texts are quoted through jsonString, TSV texts go out as they stand. A null text becomes a
// bare null, not the string "null".
std::string cell(const Column &c, const WindowRow &r, bool json) {
    if (c.text != nullptr) {
        const char *text = c.text(r);
        if (text == nullptr) {
            return json ? "null" : "NA";
        }
        return json ? jsonString(text) : std::string(text);
    }
    return numberCell(c.number(r), json);
}

// The quantities of a scan in units: a parameter's estimate and interval
// times the time or the size factor; root_age, tau + t12, without interval.
struct UnitColumn {
    const char *stem;
    int parameter;  // TARNWICK_PARAM_*, or -1 for tau + t12
    // True scales by the time factor and adds _years or _generations to the name; false scales by
    // the size factor and adds nothing.
    bool time;
};

// This order sets both the names from scanUnitColumns and the values from unitCells, which are
// paired by position.
constexpr UnitColumn kUnitColumns[] = {{"tau", TARNWICK_PARAM_TAU, true},
                                       {"t12", TARNWICK_PARAM_T12, true},
                                       {"root_age", -1, true},
                                       {"ne", TARNWICK_PARAM_THETA_INNER, false},
                                       {"ne_root", TARNWICK_PARAM_THETA_ROOT, false}};

// The estimate, lower and upper end of `c` in the window `r`.
std::array<double, 3> unitValues(const UnitColumn &c, const WindowRow &r, const UnitFactors &u) {
    // The ends of two intervals do not add up to an interval of the sum, so both are NaN; they are
    // still returned, to fill the _lower and _upper columns.
    if (c.parameter < 0) {
        return {(r.fit.estimate[TARNWICK_PARAM_TAU] + r.fit.estimate[TARNWICK_PARAM_T12]) * u.time,
                kNaN, kNaN};
    }
    const auto j = static_cast<size_t>(c.parameter);
    const double factor = c.time ? u.time : u.size;
    // One factor scales all three, so the interval keeps its shape: 0.002 (0.001 to 0.004) with a
    // factor of 1000 gives 2 (1 to 4).
    return {r.fit.estimate[j] * factor, r.fit.lower[j] * factor, r.fit.upper[j] * factor};
}

std::vector<std::pair<std::string, double>> unitCells(const WindowRow &r,
                                                      const std::optional<UnitFactors> &u) {
    std::vector<std::pair<std::string, double>> cells;
    // Without factors there are no cells at all, in step with the header, which then names no unit
    // columns.
    if (!u) {
        return cells;
    }
    const std::vector<std::string> names = scanUnitColumns(u->years);
    size_t at = 0;
    for (const UnitColumn &c : kUnitColumns) {
        for (const double v : unitValues(c, r, *u)) {
            // `at` walks the names in the order they were made, three to each entry of
            // kUnitColumns; a fourth value or a different loop order here would put values under
            // wrong names.
            cells.emplace_back(names[at++], v);
        }
    }
    return cells;
}

std::string tsvLine(const WindowRow &r, bool genome, const std::optional<UnitFactors> &u) {
    std::string line;
    const std::vector<Column> &list = columns();
    for (size_t i = 0; i < list.size(); ++i) {
        // The genome row spans no single interval, so its start and end are NA instead of whatever
        // coordinates the row object holds.
        const bool noPlace = genome && (i == kStartColumn || i == kEndColumn);
        line += (i == 0 ? "" : "\t") + (noPlace ? std::string("NA") : cell(list[i], r, false));
    }
    for (const auto &[name, value] : unitCells(r, u)) {
        line += "\t" + numberCell(value, false);
    }
    return line + "\n";
}

// `first` is the column to begin with: 0 for a window, kEndColumn + 1 for the genome, which has no
// place to give. Unit cells each open with a comma, which relies on at least one column having
// been written before them.
std::string jsonObject(const WindowRow &r, size_t first, const std::optional<UnitFactors> &u) {
    std::string text = "{";
    const std::vector<Column> &list = columns();
    for (size_t i = first; i < list.size(); ++i) {
        text += (i == first ? "\"" : ", \"") + list[i].name + "\": " + cell(list[i], r, true);
    }
    for (const auto &[name, value] : unitCells(r, u)) {
        text += ", \"" + name + "\": " + numberCell(value, true);
    }
    return text + "}";
}

// Carries the genome-wide fit in the shape of a window. The z, p and q against the genome keep the
// constructor's NaN, as the genome is not compared with itself.
WindowRow genomeWindowRow(const FitResult &genome, const ClassCounts &counts, double sites) {
    WindowRow row;
    row.window.chromosome = "genome";
    row.window.counts = counts;
    row.window.sites = sites;
    const FitValues fit = unpackFit(genome.data());
    row.fit = fitOf(fit, static_cast<int>(fit.blocks));
    // Without an estimate of tau the whole fit is blanked. This has to come before D is filled in
    // below, or D would be wiped too.
    if (std::isnan(fit.parameters[TARNWICK_PARAM_TAU].estimate)) {
        row.fit = WindowFit();
    }
    // D's p over the tiles as a window's over its sub-blocks: from the
    // jackknife z on Student's t with one fewer degrees of freedom than tiles.
    row.fit.d = fit.symmetry.d;
    row.fit.dPBinomial = fit.symmetry.p;
    row.fit.dZ = fit.symmetry.z;
    const double tiles = fit.blocks;
    // With 23 tiles the t has 22 degrees of freedom. Below two tiles none are left, so the p
    // stored with the symmetry test is used instead.
    row.fit.dP = tiles >= 2.0 ? studentTwoSided(row.fit.dZ, tiles - 1.0) : row.fit.dPBinomial;
    row.fit.dLower = row.fit.dUpper = kNaN;
    return row;
}

// The BED9 line of an outlier window (see ScanTable::row), "" for others.
std::string bedRow(const WindowRow &r) {
    // A NaN q compares false, so a window without q values is no outlier and gives no line;
    // streamed rows, whose q is never set, all end up here.
    const bool tau = r.tauQ < kOutlierQ;
    const bool d = r.dQ < kOutlierQ;
    if (!tau && !d) {
        return "";
    }
    std::string kinds;
    if (tau) {
        // The sign is that of tauZ, which is measured from the centre of the empirical null once
        // that has been applied, not directly from the genome-wide tau.
        kinds = r.tauZ < 0.0 ? "low_tau" : "high_tau";
    }
    if (d) {
        kinds += std::string(tau ? "," : "") + (r.fit.d > 0.0 ? "D_positive" : "D_negative");
    }
    // A test that is not outlying counts as 1, which also keeps its NaN out; the smaller q of the
    // outlying tests remains.
    const double q = std::fmin(tau ? r.tauQ : 1.0, d ? r.dQ : 1.0);
    // BED scores run from 0 to 1000: q = 0.01 gives 200, q = 0.001 gives 300, and from 1e-10 down
    // the cap holds. A q of 0 has no finite logarithm and takes the cap directly.
    const double score = q > 0.0 ? std::fmin(1000.0, std::round(-100.0 * std::log10(q))) : 1000.0;
    // One colour for windows outlying in both tau and D, one for tau alone and one for D alone.
    const char *colour = tau && d ? "128,0,160" : (tau ? "31,90,200" : "200,30,30");
    const std::string start = std::to_string(r.window.start);
    const std::string end = std::to_string(r.window.end);
    // The strand is "." and the thick part repeats start and end, so the whole window is drawn
    // thick.
    return r.window.chromosome + "\t" + start + "\t" + end + "\t" + kinds + "\t" +
           std::to_string(static_cast<int>(score)) + "\t.\t" + start + "\t" + end + "\t" + colour +
           "\n";
}

}  // namespace

// NaN marks a context not yet known: it prints as NA or null and fails the outlier tests, where a
// 0 would pass for a perfect p or q.
WindowRow::WindowRow() : tauZ(kNaN), tauP(kNaN), tauQ(kNaN), dQ(kNaN) {}

std::vector<std::string> scanColumns() {
    std::vector<std::string> names;
    for (const Column &c : columns()) {
        names.emplace_back(c.name);
    }
    return names;
}

std::vector<std::string> scanUnitColumns(bool years) {
    std::vector<std::string> names;
    for (const UnitColumn &c : kUnitColumns) {
        const std::string stem =
            std::string(c.stem) + (c.time ? (years ? "_years" : "_generations") : "");
        // Gives tau_years, tau_years_lower, tau_years_upper and so on; sizes are plain ne,
        // ne_lower, ne_upper under either time unit.
        for (const char *end : {"", "_lower", "_upper"}) {
            names.push_back(stem + end);
        }
    }
    return names;
}

std::string scanColumnKinds() {
    std::string text;
    for (const Column &c : columns()) {
        text += c.name + (c.text != nullptr ? "\ttext\n" : c.whole ? "\twhole\n" : "\treal\n");
    }
    // Lists the names for both time units, since the kinds are given without knowing which one a
    // scan will use.
    for (const bool years : {true, false}) {
        for (const std::string &name : scanUnitColumns(years)) {
            // The size columns have the same names in both rounds and are listed once. The newline
            // before and the tab after make the search match a whole name, so that ne is not found
            // within ne_root.
            if (text.find("\n" + name + "\t") == std::string::npos) {
                text += name + "\treal\n";
            }
        }
    }
    return text;
}

ScanTable::ScanTable(ScanFormat format, const std::string &field, std::int64_t width,
                     std::int64_t step)
    : format_(format), width_(width), step_(step) {
    // The field matters to bedGraph alone; for other formats it is not looked at, so any text
    // passes.
    if (format != ScanFormat::BedGraph) {
        return;
    }
    const std::vector<Column> &list = columns();
    std::string numeric;
    for (size_t i = kEndColumn + 1; i < list.size(); ++i) {
        if (list[i].number == nullptr) {
            continue;
        }
        if (field == list[i].name) {
            field_ = static_cast<int>(i);
        }
        // Collects the allowed names as it goes, for the message below.
        numeric += (numeric.empty() ? "" : ", ") + list[i].name;
    }
    // Refusing an unknown field here is what lets header and bedGraphRow index the columns with
    // field_ unchecked.
    if (field_ < 0) {
        throw badArgument("the bedGraph field must be a numeric column of the scan (" + numeric +
                          "), not '" + field + "'");
    }
}

std::string ScanTable::header() const {
    // Each JSON line is an object with its own keys, so nothing goes ahead of them.
    if (format_ == ScanFormat::Json) {
        return "";
    }
    if (format_ == ScanFormat::Bed) {
        // The 0.05 is written out in the text, while bedRow tests against kOutlierQ; a change to
        // one needs a change to the other.
        return "track name=\"tarnwick outliers\" description=\"tarnwick scan: windows with "
               "q < 0.05\" itemRgb=\"On\"\n";
    }
    if (format_ == ScanFormat::BedGraph) {
        const std::string name = columns()[static_cast<size_t>(field_)].name;
        return "track type=bedGraph name=\"tarnwick " + name +
               "\" description=\"tarnwick scan: " + name + " per window\"\n";
    }
    std::string line;
    for (const Column &c : columns()) {
        line += (line.empty() ? "" : "\t") + std::string(c.name);
    }
    // Added after the shared columns, as tsvLine adds the cells.
    if (units_) {
        for (const std::string &name : scanUnitColumns(units_->years)) {
            line += "\t" + name;
        }
    }
    return line + "\n";
}

// May return "" (a BED window that is no outlier, a bedGraph window without a value); the caller
// then has no line to write for it.
std::string ScanTable::row(const WindowRow &r) const {
    if (format_ == ScanFormat::Tsv) {
        return tsvLine(r, false, units_);
    }
    if (format_ == ScanFormat::Json) {
        return jsonObject(r, 0, units_) + "\n";
    }
    if (format_ == ScanFormat::Bed) {
        return bedRow(r);
    }
    return bedGraphRow(r);
}

std::string ScanTable::bedGraphRow(const WindowRow &r) const {
    const Column &c = columns()[static_cast<size_t>(field_)];
    const double v = c.number(r);
    // A bedGraph line needs a number and has no NA, so the window is left out.
    if (!std::isfinite(v)) {
        return "";
    }
    std::int64_t from = r.window.start;
    std::int64_t to = r.window.end;
    // Sliding windows overlap, but bedGraph lines must not, so each window is drawn over its
    // middle step. With width 100 and step 20, the window from 200 covers 240 to 260 and the one
    // from 220 covers 260 to 280. With no step, or one at least as long as the width, the whole
    // window is drawn.
    if (step_ > 0 && step_ < width_) {
        from = r.window.start + (width_ - step_) / 2;
        to = std::min(r.window.end, from + step_);
        // A window cut short can end before its middle step begins: 200 to 230 in the example
        // would run from 240 to 230, so it gives no line.
        if (from >= to) {
            return "";
        }
    }
    return r.window.chromosome + "\t" + std::to_string(from) + "\t" + std::to_string(to) + "\t" +
           numberCell(v, false) + "\n";
}

std::string ScanTable::footer(const FitResult &genome, const ClassCounts &counts,
                              double sites) const {
    if (format_ != ScanFormat::Json) {
        return "";
    }
    const WindowRow row = genomeWindowRow(genome, counts, sites);
    // The key "genome" sets this line apart from the window objects, so chrom, start and end are
    // left out.
    return "{\"genome\": " + jsonObject(row, kEndColumn + 1, units_) + "}\n";
}

std::string ScanTable::genomeRow(const FitResult &genome, const ClassCounts &counts,
                                 double sites) const {
    // Always a TSV line, whatever the table's format, with "genome" as chrom and the unit cells if
    // factors are set.
    return tsvLine(genomeWindowRow(genome, counts, sites), true, units_);
}

}  // namespace tarnwick_inference
