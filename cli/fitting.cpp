/*
 * Runs the fit command: it takes counts from an alignment, from five numbers or from a table, fits
 * them with the inference library and writes the results. Options are first gathered into one
 * settings object, which the fitting and writing helpers hold by reference. A single data set goes
 * straight from counting to fitting to the writer, and a failure ends the run. A table is read row
 * by row, its rows are gathered into data sets, and each is fitted and written as it closes, so a
 * bad data set becomes an error row. The likelihood of loci has its own path and library call.
 */
#include "fitting.hpp"

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "alignment.hpp"
#include "arguments.hpp"
#include "failure.hpp"
#include "fit_record.hpp"
#include "formats.hpp"
#include "input.hpp"
#include "rates.hpp"
#include "table.hpp"
#include "tarnwick_inference.h"
#include "text.hpp"
#include "trace.hpp"

namespace tarnwick_cli {
namespace {

constexpr double kDefaultLevel = TARNWICK_DEFAULT_LEVEL;

// The options that fix one parameter, and the mode each one gives.
struct Fixing {
    const char *option;
    int mode;
};

// Searched in this order, which also sets the order in messages: with --theta and --tau both
// given, the error names --theta first.
constexpr Fixing kFixings[] = {
    {"--theta", TARNWICK_FIT_FIXED_THETA},
    {"--theta-root", TARNWICK_FIT_FIX_THETA_ROOT},
    {"--theta-inner", TARNWICK_FIT_FIX_THETA_INNER},
    {"--t12", TARNWICK_FIT_FIX_T12},
    {"--tau", TARNWICK_FIT_FIX_TAU},
};

// The command line's choices for a fit. FitWriter and TableFitter keep references to it, so it
// must outlive them.
struct FitSettings {
    int mode = TARNWICK_FIT_ONE_THETA;
    double fixedValue = 0.0;
    int bootstrap = 0;
    double seed = 0.0;
    double level = kDefaultLevel;
    bool trace = false;
    RateOptions rates;
    // --mutation-rate MU (0: not given) and --generation-time G (0: none).
    double mutationRate = 0.0;
    double generationTime = 0.0;
};

}  // namespace

UnitsOption unitsOptionOf(const CommandLine &c) {
    UnitsOption u;
    if (const auto rate = c.value("--mutation-rate")) {
        u.mutationRate = parseFinite("--mutation-rate", *rate);
        // The negated comparison refuses NaN as well as zero and negative rates. As a given rate
        // is never 0 after this, 0 can stand for "not given" everywhere else.
        if (!(u.mutationRate > 0.0)) {
            throw badInput("--mutation-rate must be a rate per site per generation > 0, not " +
                           std::string(*rate));
        }
    }
    if (const auto generation = c.value("--generation-time")) {
        // Relies on --mutation-rate having been read just above; the order of the two blocks
        // matters.
        if (u.mutationRate == 0.0) {
            throw badInput("--generation-time needs --mutation-rate (per site per generation)");
        }
        u.generationTime = parseFinite("--generation-time", *generation);
    }
    return u;
}

FixedParameter fixedParameterOf(const CommandLine &c, const char *command) {
    // Without a fixing option the mode stays at one theta and the value 0.0 goes along unused as a
    // choice of the user.
    FixedParameter fixed{TARNWICK_FIT_ONE_THETA, 0.0};
    const char *fixedBy = nullptr;
    for (const Fixing &f : kFixings) {
        const auto value = c.value(f.option);
        if (!value) {
            continue;
        }
        // A second fixing option is refused as soon as it is met, before its value is parsed.
        if (fixedBy != nullptr) {
            throw badInput(std::string(command) + " fixes at most one parameter, not " + fixedBy +
                           " and " + f.option);
        }
        fixedBy = f.option;
        fixed.mode = f.mode;
        fixed.value = parseFinite(f.option, *value);
    }
    return fixed;
}

namespace {

FitSettings settingsOf(const CommandLine &c, bool loci = false) {
    FitSettings s;
    const FixedParameter fixed = fixedParameterOf(c, "fit");
    s.mode = fixed.mode;
    s.fixedValue = fixed.value;
    const auto bootstrap = c.value("--bootstrap");
    const auto seed = c.value("--seed");
    // A seed without --bootstrap is refused rather than ignored. A seed beside --bootstrap 0 is
    // accepted.
    if (seed && !bootstrap) {
        throw badInput("--seed seeds the bootstrap; it needs --bootstrap B");
    }
    if (bootstrap) {
        // 0 replicates is no bootstrap, as in R and Python; any replicate
        // needs a seed given, so that the same command draws it again.
        s.bootstrap = static_cast<int>(
            parseWhole("--bootstrap", *bootstrap, static_cast<unsigned long long>(INT_MAX)));
        // Only a positive number of replicates needs the seed, so --bootstrap 0 may stand alone.
        if (s.bootstrap > 0 && !seed) {
            throw badInput("--bootstrap needs a --seed, so that its replicates can be drawn again");
        }
        if (seed) {
            // The library takes the seed as a double. The limit keeps it within the whole numbers
            // that a double holds exactly, so that different seeds do not collapse into one.
            s.seed = static_cast<double>(
                parseWhole("--seed", *seed, static_cast<unsigned long long>(kLargestWholeDouble)));
        }
    }
    if (const auto level = c.value("--level")) {
        s.level = parseFinite("--level", *level);
    }
    s.trace = c.has("--trace");
    s.rates = rateOptions(c, true);
    const UnitsOption units = unitsOptionOf(c);
    s.mutationRate = units.mutationRate;
    s.generationTime = units.generationTime;
    // --two-thetas changes the mode only when no parameter is fixed; with a fixing option, that
    // option's mode stands.
    if (loci && s.mode == TARNWICK_FIT_ONE_THETA && c.has("--two-thetas")) {
        s.mode = TARNWICK_FIT_ALL_FREE;
    }
    return s;
}

// Fits blocks of counts; a failure is bad input with `where` and the
// library's message. The module's trace lines go to standard error with
// --trace, else nowhere.
FitRecord fit(const FitSettings &s, const std::vector<double> &counts, const std::string &where) {
    // The record's counts are the sums over the blocks, while the library gets the blocks
    // themselves. counts is one flat list of TARNWICK_CLASSES numbers per block, so its size must
    // be a whole multiple of that.
    FitRecord record;
    record.mode = s.mode;
    for (size_t i = 0; i < counts.size(); ++i) {
        // The remainder picks the class: with five classes, entry 7 is class 2 of the second
        // block.
        record.counts[i % TARNWICK_CLASSES] += counts[i];
    }
    const int blocks = static_cast<int>(counts.size() / TARNWICK_CLASSES);
    const int trace = s.trace ? 1 : 0;
    int status = TARNWICK_OK;
    char message[TARNWICK_MESSAGE_SIZE] = "";
    const int messageSize = sizeof message;
    const RateOptions &r = s.rates;
    // Noted in the record because the table header and row need to know whether to write the rate
    // fields.
    record.rates = r.given;
    if (r.given) {
        tarnwick_fit_rates(&blocks, counts.data(), &s.mode, &s.fixedValue, &s.bootstrap, &s.seed,
                           &s.level, &trace, &r.shape, &r.categories, &r.median, &r.invariant,
                           &r.estimate, record.result.data(), &status, message, &messageSize);
    } else {
        tarnwick_fit(&blocks, counts.data(), &s.mode, &s.fixedValue, &s.bootstrap, &s.seed,
                     &s.level, &trace, record.result.data(), &status, message, &messageSize);
    }
    if (status != TARNWICK_OK) {
        throw badInput(where + message);
    }
    // On success the same buffer carries the library's caveat, or stays empty.
    record.warning = message;
    // Steps in when the library sets its identifiability flag but sends no text, so that the flag
    // never passes without a warning.
    if (record.warning.empty() && record.result[TARNWICK_FIT_IDENTIFIABILITY] == 1.0) {
        record.warning = "the free parameters are not identifiable from these counts";
    }
    if (!record.warning.empty()) {
        std::fprintf(stderr, "tarnwick: warning: %s%s\n", where.c_str(), record.warning.c_str());
    }
    return record;
}

// The five counts of --counts nXXX,nXXY,nYXX,nXYX,nXYZ.
std::vector<double> countsOption(const std::string &list) {
    std::vector<std::string> fields;
    for (size_t start = 0;;) {
        const size_t comma = list.find(',', start);
        // Without a further comma, npos as the length takes the rest of the list. Empty fields are
        // kept: "1,2,,4,5" gives five fields with the third empty, which then goes to
        // parseFitCount under its class name.
        fields.push_back(list.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    // Checked before parsing, so that each field below can be matched to its class by position.
    if (fields.size() != TARNWICK_CLASSES) {
        throw badInput("--counts takes five counts nXXX,nXXY,nYXX,nXYX,nXYZ, not " +
                       std::to_string(fields.size()) + " in " + quoted(list));
    }
    std::vector<double> counts;
    for (size_t k = 0; k < TARNWICK_CLASSES; ++k) {
        counts.push_back(parseFitCount(std::string("--counts ") + kClassNames[k], fields[k]));
    }
    return counts;
}

// Writes fits one after another, as TSV rows or as a JSON array.
class FitWriter {
public:
    // Keeps references to the output and the settings, so both must outlive the writer. table
    // tells whether the records belong to a table of data sets.
    FitWriter(const Output &out, Format format, const FitSettings &s, bool table)
        : out_(out), format_(format), settings_(s), table_(table) {}

    // With --mutation-rate the TSV and JSON carry the fit in years (or
    // generations) and individuals too.
    void write(FitRecord record) {
        // The units are filled in here for every record, fitted or failed, so callers need not set
        // them.
        record.mutationRate = settings_.mutationRate;
        record.generationTime = settings_.generationTime;
        if (format_ == Format::kTsv) {
            // The header takes the mode from the settings, not from the record that happens to
            // come first. The copy leaves the row's own record as it is.
            FitRecord first = record;
            first.mode = settings_.mode;
            out_.write((written_ == 0 ? fitTsvHeader(first) : std::string()) + fitTsvRow(record));
        } else if (format_ == Format::kText) {
            // A blank line goes ahead of each summary but the first, so the output does not end in
            // one.
            out_.write((written_ == 0 ? std::string() : std::string("\n")) +
                       fitText(record, table_));
        } else if (table_) {
            // The separator is written before each object but the first, since the writer cannot
            // know which one is last. Two records give "[", the first object, a comma, the second
            // object, and finish() adds the closing bracket.
            out_.write((written_ == 0 ? "[\n" : ",\n") + fitJson(record, true));
        } else {
            out_.write(fitJson(record, false) + "\n");
        }
        ++written_;
    }

    // Must be called once after the last record: without it a JSON table stays unclosed. A table
    // with no records becomes an empty array. The other formats need no ending.
    void finish() {
        if (format_ == Format::kJson && table_) {
            out_.write(written_ == 0 ? "[]\n" : "\n]\n");
        }
    }

private:
    const Output &out_;
    Format format_;
    const FitSettings &settings_;
    bool table_;
    long long written_ = 0;
};

// The columns `count` writes ahead of the counts: a table with all four is
// count's output, whose block rows are one data set's blocks, closed by its
// `total` row.
constexpr const char *kCountColumns[] = {"taxon1", "taxon2", "taxon3", "block"};
constexpr const char *kTotalBlock = "total";
// Block rows add up to their total row within this fraction of the total
// (expected counts are sums of fractions).
constexpr double kSumTolerance = 1e-9;

// Where the named carried columns of a counts table lie: its `id` column,
// and count's four columns when the table is count's output.
struct TableLayout {
    // The column numbers in this struct index a row's carried values, not the columns of the whole
    // table; -1 means the column is absent.
    long id = -1;
    long firstCarried = -1;  // the first column that is not a count
    long count[4] = {-1, -1, -1, -1};
    bool countOutput = false;
};

// Matches the carried column names exactly. The four count columns may stand in any order and
// among others; if a name occurs twice, the last one wins.
TableLayout layoutOf(const Table &table) {
    TableLayout layout;
    const auto &names = table.carriedNameValues();
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == "id") {
            layout.id = static_cast<long>(i);
        }
        for (size_t c = 0; c < 4; ++c) {
            if (names[i] == kCountColumns[c]) {
                layout.count[c] = static_cast<long>(i);
            }
        }
    }
    // Carried values are numbered apart from the counts, so the first of them, if there is one, is
    // simply index 0.
    layout.firstCarried = names.empty() ? -1 : 0;
    layout.countOutput = true;
    // A single missing column makes the table an ordinary one, read as one data set per row.
    for (const long at : layout.count) {
        layout.countOutput = layout.countOutput && at >= 0;
    }
    return layout;
}

// An absent column or a row too short for it gives an empty string rather than an error.
std::string carried(const TableRow &row, long column) {
    return column >= 0 && static_cast<size_t>(column) < row.carriedValues.size()
               ? row.carriedValues[static_cast<size_t>(column)]
               : std::string();
}

std::vector<double> rowCounts(const Table &table, const TableRow &row) {
    std::vector<double> counts(TARNWICK_CLASSES);
    for (size_t k = 0; k < TARNWICK_CLASSES; ++k) {
        try {
            counts[k] = parseFitCount(kClassNames[k], row.values[k].value);
        } catch (const Failure &failure) {
            // Wraps the parser's message with the place of the bad field. The new failure is
            // always bad input, which is what the callers record as the data set's error.
            throw badInput(table.where(row, k) + ": " + failure.what() + table.headerNote(row));
        }
    }
    return counts;
}

// One data set of a table, gathered from its rows: its name, its blocks (or
// why it cannot be fitted) and the line that names it in messages.
struct DataSet {
    std::string name;
    bool nameIsNumber = true;
    std::string taxa;
    // TARNWICK_CLASSES counts per block, one block after another; empty when no counts could be
    // read.
    std::vector<double> blocks;
    std::string where;
    std::string error;
};

// Fits the data sets of a table one by one as they close and writes each
// at once. A data set that cannot be fitted gets its error in its row (and
// a line on standard error); the others are fitted all the same, and the
// run ends with status 2.
class TableFitter {
public:
    TableFitter(const FitSettings &s, FitWriter &writer) : s_(s), writer_(writer) {}

    // Writes exactly one record per call, fitted or failed. It may set d.error itself when the fit
    // refuses the counts, which is why the argument is not const.
    void add(DataSet &d) {
        FitRecord record;
        if (d.error.empty()) {
            try {
                record = fit(s_, d.blocks, d.where);
            } catch (const Failure &failure) {
                // Only bad input belongs to this one data set. A failure of the host would strike
                // the others too, so it ends the run.
                if (failure.status() != kExitBadInput) {
                    throw;
                }
                d.error = failure.what();
            }
        }
        // A separate test rather than an else, because the fit above may just have set the error.
        if (!d.error.empty()) {
            record = FitRecord{};
            record.mode = s_.mode;
            // NaN marks every result as missing, so that no zero can be read as an estimate.
            record.result.fill(std::numeric_limits<double>::quiet_NaN());
            for (double &n : record.counts) {
                // With blocks at hand the counts start from 0 and are summed below, so a failed
                // fit still shows them. With none they stay NaN, which tells unread counts from
                // counts of zero.
                n = d.blocks.empty() ? std::numeric_limits<double>::quiet_NaN() : 0.0;
            }
            for (size_t i = 0; i < d.blocks.size(); ++i) {
                record.counts[i % TARNWICK_CLASSES] += d.blocks[i];
            }
            record.error = d.error;
            std::fprintf(stderr, "tarnwick: %s\n", d.error.c_str());
            ++failures_;
        }
        record.dataset = d.name;
        record.datasetIsNumber = d.nameIsNumber;
        record.taxa = d.taxa;
        writer_.write(record);
        ++written_;
    }

    long long written() const { return written_; }
    long long failures() const { return failures_; }

private:
    const FitSettings &s_;
    FitWriter &writer_;
    long long written_ = 0;
    long long failures_ = 0;
};

// Data sets of a table of one data set per row.
void fitRows(Table &table, const TableLayout &layout, TableFitter &fitter, TableRow &row) {
    // Failed data sets are written too, so this stays in step with the rows: after two written
    // sets, the next is number 3.
    long long number = fitter.written() + 1;
    // The id column names the data set when there is one, else the first carried column. A table
    // of bare counts, or a row too short to reach the name, falls back on the row number.
    const long nameColumn = layout.id >= 0 ? layout.id : layout.firstCarried;
    DataSet d;
    d.where = table.where(row.line) + ": ";
    if (nameColumn >= 0 && static_cast<size_t>(nameColumn) < row.carriedValues.size()) {
        d.name = carried(row, nameColumn);
        d.nameIsNumber = false;
    } else {
        d.name = std::to_string(number);
    }
    try {
        d.blocks = rowCounts(table, row);
    } catch (const Failure &failure) {
        // Kept rather than thrown, so that add() writes an error row and the table goes on.
        d.error = failure.what();
    }
    fitter.add(d);
}

// count's output: block rows, then the data set's total row. The blocks
// feed the jackknife (the total row alone is one block) and must add up to
// the total.
class CountOutput {
public:
    // Holds references to the table, the layout and the fitter, all of which must outlive it. Rows
    // must be passed in the order of the table, since a data set is known only by its position up
    // to its total row.
    CountOutput(Table &table, const TableLayout &layout, TableFitter &fitter)
        : table_(table), layout_(layout), fitter_(fitter) {}

    void row(const TableRow &row) {
        std::string taxa;
        for (int c = 0; c < 3; ++c) {
            taxa += (c == 0 ? "" : ",") + carried(row, layout_.count[c]);
        }
        // The first row after a total opens the next data set and gives it its taxa, its name and
        // the line used in messages. Without an id column the three taxa, joined by commas, are
        // the name.
        if (!open_) {
            open_ = true;
            d_ = DataSet{};
            d_.taxa = taxa;
            d_.name = layout_.id >= 0 ? carried(row, layout_.id) : taxa;
            d_.nameIsNumber = false;
            d_.where = table_.where(row.line) + ": ";
            blockRows_ = 0;
        } else if (taxa != d_.taxa && d_.error.empty()) {
            // The first error of a data set is the one kept; later ones are often only its
            // consequences. The set stays open until its total row.
            d_.error = table_.where(row.line) + ": rows of the taxa " + taxa +
                       " follow the block rows of " + d_.taxa + " before their total row";
        }
        std::vector<double> counts;
        try {
            counts = rowCounts(table_, row);
        } catch (const Failure &failure) {
            // counts stays empty after a bad field, and the code below relies on that.
            if (d_.error.empty()) {
                d_.error = failure.what();
            }
        }
        if (carried(row, layout_.count[3]) != kTotalBlock) {
            // An unreadable block row adds no counts but is still counted, so that the total row
            // is not mistaken for a data set of its own.
            d_.blocks.insert(d_.blocks.end(), counts.begin(), counts.end());
            ++blockRows_;
            return;
        }
        if (blockRows_ == 0) {
            // No block rows came before: this is the output of a count without blocks, and the
            // total serves as the only block.
            d_.blocks = counts;
        } else if (d_.error.empty() && !counts.empty()) {
            // Reached only when every row so far was readable; otherwise the sums would disagree
            // merely because a row is missing.
            checkSum(row, counts);
        }
        close();
    }

    // Takes a row that could not be read at all. The data set stays open, so the rows after it up
    // to the total are absorbed and one error row comes out instead of several.
    void broken(const std::string &error) {
        if (!open_) {
            open_ = true;
            d_ = DataSet{};
            // No row has given a name yet, so the number of the data set stands in for it.
            d_.name = std::to_string(fitter_.written() + 1);
        }
        if (d_.error.empty()) {
            d_.error = error;
        }
    }

    void finish() {
        // The table ended inside a data set. Its blocks are not fitted, as their total was never
        // confirmed, but it still gets its error row.
        if (open_) {
            if (d_.error.empty()) {
                d_.error = d_.where +
                           "no total row follows these block rows (the table is cut "
                           "short?)";
            }
            close();
        }
    }

private:
    void checkSum(const TableRow &row, const std::vector<double> &total) {
        for (size_t k = 0; k < TARNWICK_CLASSES; ++k) {
            double sum = 0.0;
            // Steps from block to block within one class: with five classes, class 1 adds entries
            // 1, 6 and 11.
            for (size_t i = k; i < d_.blocks.size(); i += TARNWICK_CLASSES) {
                sum += d_.blocks[i];
            }
            // The tolerance grows with the total but not below that of a total of 1: a total of
            // 2000000 allows a difference of 0.002, a total of 0.5 allows 1e-9. The negated
            // comparison also reports a NaN.
            if (!(std::fabs(sum - total[k]) <= kSumTolerance * std::fmax(1.0, total[k]))) {
                d_.error = table_.where(row.line) + ": the block rows above add up to " +
                           shortestText(sum) + " " + kClassNames[k] + ", the total row says " +
                           shortestText(total[k]);
                // One class that disagrees is enough to fail the data set, so the rest are not
                // checked.
                return;
            }
        }
    }

    void close() {
        // The next row then opens a new data set and replaces d_, so nothing carries over from
        // this one.
        open_ = false;
        fitter_.add(d_);
    }

    Table &table_;
    const TableLayout &layout_;
    TableFitter &fitter_;
    bool open_ = false;
    long long blockRows_ = 0;
    DataSet d_;
};

// Fits every data set of a table, writing each as it is fitted. Returns
// the exit status: 2 when any data set could not be fitted.
int fitTable(const FitSettings &s, const std::string &source, Format format) {
    // The objects are declared in the order they depend on each other: the writer refers to the
    // trace route's output, and the fitter to the writer.
    Input input(source);
    Table table(input, {kClassNames, kClassNames + TARNWICK_CLASSES}, "count");
    const TraceRoute trace(s.trace ? TraceMode::kStandardError : TraceMode::kHidden);
    FitWriter writer(trace.results(), format, s, true);
    TableFitter fitter(s, writer);
    TableRow row;
    bool begun = false;
    // Declared ahead of countOutput, which refers to the layout inside it and is therefore
    // destroyed first.
    std::optional<TableLayout> layout;
    std::optional<CountOutput> countOutput;
    long long rows = 0;
    while (true) {
        try {
            if (!table.next(row)) {
                break;
            }
        } catch (const Failure &failure) {
            // A malformed row once the table's layout is known is that data
            // set's error; before, the table cannot be read at all.
            if (!begun && !table.hasHeader()) {
                // Nothing has been recognized as a table yet, so there is no data set to blame and
                // the whole run fails.
                throw;
            }
            // Malformed rows count as rows, so a table of bad rows only ends with error rows and
            // status 2, not with the message for an empty table.
            ++rows;
            if (countOutput) {
                countOutput->broken(failure.what());
            } else {
                // Outside count's output each row is its own data set, so the bad one is written
                // at once under its number. This also applies to a bad row ahead of the first
                // readable one, when the layout is still unset.
                DataSet d;
                d.name = std::to_string(fitter.written() + 1);
                d.error = failure.what();
                fitter.add(d);
            }
            continue;
        }
        begun = true;
        ++rows;
        // Worked out once, from the first row that could be read, and used for the rest of the
        // table.
        if (!layout) {
            layout = layoutOf(table);
            if (layout->countOutput) {
                countOutput.emplace(table, *layout, fitter);
            }
        }
        if (countOutput) {
            countOutput->row(row);
        } else {
            fitRows(table, *layout, fitter, row);
        }
    }
    if (countOutput) {
        // Only here can a data set without its total row be noticed.
        countOutput->finish();
    }
    // Thrown ahead of writer.finish(), so an empty table leaves no empty JSON array behind.
    if (rows == 0) {
        throw badInput(input.name() + " holds no rows of counts");
    }
    writer.finish();
    trace.finish();
    return fitter.failures() > 0 ? kExitBadInput : 0;
}

// With --mutation-rate, the text output goes on with the fit in years (or
// generations) and individuals, the library's lines.
void writeUnits(const FitSettings &s, const FitRecord &record, Format format, const Output &out) {
    // TSV and JSON already carry these units in their own fields, so only the text format goes on.
    if (s.mutationRate == 0.0 || format != Format::kText) {
        return;
    }
    double units[TARNWICK_UNITS_SIZE];
    char text[1024];
    const int textSize = sizeof text;
    int status = TARNWICK_OK;
    char message[TARNWICK_MESSAGE_SIZE] = "";
    const int messageSize = sizeof message;
    tarnwick_fit_units(record.result.data(), &s.mutationRate, &s.generationTime, units, text,
                       &textSize, &status, message, &messageSize);
    if (status != TARNWICK_OK) {
        throw badInput(message);
    }
    out.write(text);
}

// The fit of loci by their full likelihood (--likelihood loci): the loci are
// the input's own (MAF blocks, the loci of a multi-locus FASTA or PHYLIP
// file), or segments of --locus-length bases of the reference (by default,
// and for inputs without loci of their own, TARNWICK_DEFAULT_LOCUS_LENGTH).
int fitLoci(const CommandLine &c, const FitSettings &s, const std::string &input, Format format) {
    // The message gives the option that does the job here, since block options would otherwise
    // compete with the grouping of loci.
    for (const char *option : {"--block-length", "--block-size", "--loci"}) {
        if (c.has(option)) {
            throw badInput(std::string(option) +
                           " does not apply with --likelihood loci: its jackknife blocks are runs "
                           "of consecutive loci (--loci-per-block N)");
        }
    }
    if (s.rates.given) {
        throw badInput(
            "--likelihood loci fits one rate for every site: rates that vary among the sites of "
            "a locus would need a mixture inside each locus's integral over its gene tree, which "
            "it does not compute; fit --likelihood sites with the rate options");
    }
    BlockChoice loci;
    const auto length = c.value("--locus-length");
    loci.mode = length ? TARNWICK_BLOCKS_BASES : TARNWICK_BLOCKS_PER_LOCUS;
    loci.length = length ? *length : "";
    AlignmentCounts a = countAlignment(c, input, loci);
    // Fewer than two loci of its own means the input is not a set of loci, so it is counted again
    // in segments of the default length. A length given by the user is never replaced.
    if (!length && a.blocks < 2) {
        loci.mode = TARNWICK_BLOCKS_BASES;
        loci.length = TARNWICK_DEFAULT_LOCUS_LENGTH;
        a = countAlignment(c, input, loci);
    }
    if (!a.invariantKnown) {
        throw badInput(input +
                       ": the count of xxx sites is unknown: the file lists variant sites only; "
                       "give --callable BED or a file of all sites");
    }
    // --loci-per-block N: blocks of N consecutive loci, and for segments of
    // the reference a new block at each chromosome (the input's own loci, a
    // multi-locus file's records, are grouped in the file's order).
    const bool segments = loci.mode == TARNWICK_BLOCKS_BASES;
    // 0 means no grouping was asked for; the library then gets a null pointer instead of block
    // numbers.
    long long perBlock = 0;
    if (const auto n = c.value("--loci-per-block")) {
        perBlock = parsePositiveCount("--loci-per-block", *n, INT_MAX);
    }
    // Loci without a usable site carry no information.
    std::vector<double> counts;
    // Holds the block number of each locus kept in counts, in the same order; a locus left out of
    // one must be left out of the other.
    std::vector<int> block;
    long long inBlock = 0;
    int lastChromosome = 0;
    for (int b = 0; b < a.blocks; ++b) {
        double n = 0.0;
        for (int k = 0; k < TARNWICK_CLASSES; ++k) {
            n += a.counts[static_cast<size_t>(TARNWICK_CLASSES * b + k)];
        }
        if (n > 0.0) {
            counts.insert(counts.end(), a.counts.begin() + TARNWICK_CLASSES * b,
                          a.counts.begin() + TARNWICK_CLASSES * (b + 1));
            // The input's own loci all take chromosome 0 here, so for them the new-chromosome rule
            // below never applies.
            const int chromosome = segments && static_cast<size_t>(b) < a.chromosome.size()
                                       ? a.chromosome[static_cast<size_t>(b)]
                                       : 0;
            // The first kept locus has no predecessor to compare with.
            const bool newChromosome = !block.empty() && chromosome != lastChromosome;
            lastChromosome = chromosome;
            if (block.empty()) {
                block.push_back(0);
            } else if (inBlock == perBlock || newChromosome) {
                // With two loci per block, kept loci on chromosomes 0, 0, 0, 1 get blocks 0, 0, 1,
                // 2: the third starts a block because the last is full, the fourth because the
                // chromosome changes. Loci without usable sites do not count towards the size.
                block.push_back(block.back() + 1);
                inBlock = 0;
            } else {
                block.push_back(block.back());
            }
            ++inBlock;
        }
    }
    // 0 is passed on when --threads is not given; a given number may be at most 1024.
    int threads = 0;
    if (const auto t = c.value("--threads")) {
        threads = static_cast<int>(parseWhole("--threads", *t, 1024));
    }
    FitRecord record;
    record.mode = s.mode;
    for (size_t i = 0; i < counts.size(); ++i) {
        record.counts[i % TARNWICK_CLASSES] += counts[i];
    }
    const int locusCount = static_cast<int>(counts.size() / TARNWICK_CLASSES);
    int status = TARNWICK_OK;
    char message[TARNWICK_MESSAGE_SIZE] = "";
    const int messageSize = sizeof message;
    tarnwick_fit_loci(&locusCount, counts.data(), perBlock > 0 ? block.data() : nullptr, &s.mode,
                      &s.fixedValue, &s.bootstrap, &s.seed, &s.level, &threads,
                      record.result.data(), &status, message, &messageSize);
    if (status != TARNWICK_OK) {
        throw badInput(input + ": " + message);
    }
    record.warning = message;
    if (!record.warning.empty()) {
        std::fprintf(stderr, "tarnwick: warning: %s: %s\n", input.c_str(), record.warning.c_str());
    }
    record.dataset = "1";
    record.taxa = a.taxa[0] + "," + a.taxa[1] + "," + a.taxa[2];
    const TraceRoute trace(TraceMode::kHidden);
    FitWriter writer(trace.results(), format, s, false);
    writer.write(record);
    writeUnits(s, record, format, trace.results());
    trace.finish();
    return 0;
}

}  // namespace

int runFit(const CommandLine &c) {
    const auto &args = c.arguments();
    const auto counts = c.value("--counts");
    const auto countsTable = c.value("--counts-table");
    // Each source counts once, so an ALIGNMENT beside --counts makes 2 and is refused. Several
    // positional arguments still make 1, hence the second test on their number.
    const int sources = (args.empty() ? 0 : 1) + (counts ? 1 : 0) + (countsTable ? 1 : 0);
    if (sources != 1 || args.size() > 1) {
        throw badInput(
            "fit takes one of ALIGNMENT, --counts nXXX,nXXY,nYXX,nXYX,nXYZ and --counts-table "
            "FILE; see tarnwick fit --help");
    }
    // One data set reads best as the summary; a table of them as TSV.
    const Format format = formatChoice(c, true, countsTable ? Format::kTsv : Format::kText);
    const auto likelihood = c.value("--likelihood");
    if (likelihood && *likelihood != "sites" && *likelihood != "loci") {
        throw badInput(
            "--likelihood must be sites (the site-pattern likelihood, the default) or "
            "loci (the full likelihood of loci), not " +
            quoted(*likelihood));
    }
    const bool loci = likelihood && *likelihood == "loci";
    if (!loci) {
        // Refused rather than ignored, so that nobody takes a fit of sites for one that used these
        // options.
        for (const char *option : {"--locus-length", "--loci-per-block", "--threads"}) {
            if (c.has(option)) {
                throw badInput(std::string(option) + " applies with --likelihood loci only");
            }
        }
    }
    if (loci && args.empty()) {
        throw badInput(
            "--likelihood loci fits the loci of an ALIGNMENT (or genome input): the "
            "five totals of --counts or --counts-table do not say how differences "
            "spread over loci");
    }
    if (!loci && c.has("--two-thetas")) {
        throw badInput(
            "--two-thetas applies with --likelihood loci only: the site totals carry "
            "three degrees of freedom");
    }
    const FitSettings s = settingsOf(c, loci);
    if (loci) {
        return fitLoci(c, s, args[0], format);
    }
    if (!args.empty()) {
        const BlockChoice blocks = blockChoice(c, TARNWICK_BLOCKS_DEFAULT);
        const AlignmentCounts a = countAlignment(c, args[0], blocks);
        if (!a.invariantKnown) {
            throw badInput(args[0] +
                           ": the count of xxx sites is unknown: the file lists variant sites "
                           "only, so the sites where all three species agree are missing; give "
                           "--callable BED (the regions where absent sites are monomorphic) or "
                           "a file of all sites (count and the symmetry test work without)");
        }
        // Set up before the fit, so that the route is in place when the library writes its trace
        // lines.
        const TraceRoute trace(s.trace ? TraceMode::kStandardError : TraceMode::kHidden);
        // The blocks go in separately, not as their sum, because the library needs them for its
        // jackknife.
        FitRecord record = fit(s, a.counts, args[0] + ": ");
        record.dataset = "1";
        record.taxa = a.taxa[0] + "," + a.taxa[1] + "," + a.taxa[2];
        FitWriter writer(trace.results(), format, s, false);
        writer.write(record);
        writeUnits(s, record, format, trace.results());
        trace.finish();
        return 0;
    }
    // These options shape how an alignment is read. Counts given directly have been through that
    // step, so the options could have no effect.
    for (const char *option : {"--taxa", "--block-length", "--block-size", "--loci", "--samples",
                               "--region", "--callable", "--keep-filtered", "--min-depth",
                               "--min-gq", "--mask", "--force-samples", "--soft-mask"}) {
        if (c.has(option)) {
            throw badInput(std::string(option) + " applies to an ALIGNMENT, not to " +
                           (counts ? "--counts" : "--counts-table"));
        }
    }
    if (counts) {
        const std::vector<double> n = countsOption(*counts);
        const TraceRoute trace(s.trace ? TraceMode::kStandardError : TraceMode::kHidden);
        // The five numbers form a single block. There is no file to name, so messages get no
        // prefix.
        FitRecord record = fit(s, n, "");
        record.dataset = "1";
        FitWriter writer(trace.results(), format, s, false);
        writer.write(record);
        writeUnits(s, record, format, trace.results());
        trace.finish();
        return 0;
    }
    // Exactly one source was given and the other two have returned, so the table option surely
    // holds a value.
    return fitTable(s, *countsTable, format);
}

}  // namespace tarnwick_cli
