#include "fitting.hpp"

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "alignment.hpp"
#include "arguments.hpp"
#include "failure.hpp"
#include "fit_record.hpp"
#include "formats.hpp"
#include "input.hpp"
#include "table.hpp"
#include "tarnwick_inference.h"
#include "text.hpp"
#include "trace.hpp"

namespace tarnwick_cli {
namespace {

constexpr double kDefaultLevel = 0.95;

// The options that fix one parameter, and the mode each one gives.
struct Fixing {
    const char *option;
    int mode;
};

constexpr Fixing kFixings[] = {
    {"--theta", TARNWICK_FIT_FIXED_THETA},
    {"--theta-root", TARNWICK_FIT_FIX_THETA_ROOT},
    {"--theta-inner", TARNWICK_FIT_FIX_THETA_INNER},
    {"--t12", TARNWICK_FIT_FIX_T12},
    {"--tau", TARNWICK_FIT_FIX_TAU},
};

struct FitSettings {
    int mode = TARNWICK_FIT_ONE_THETA;
    double fixedValue = 0.0;
    int bootstrap = 0;
    double seed = 0.0;
    double level = kDefaultLevel;
    bool trace = false;
};

FitSettings settingsOf(const CommandLine &c) {
    FitSettings s;
    const char *fixedBy = nullptr;
    for (const Fixing &f : kFixings) {
        const auto value = c.value(f.option);
        if (!value) {
            continue;
        }
        if (fixedBy != nullptr) {
            throw badInput(std::string("fit fixes at most one parameter, not ") + fixedBy +
                           " and " + f.option);
        }
        fixedBy = f.option;
        s.mode = f.mode;
        s.fixedValue = parseFinite(f.option, *value);
    }
    const auto bootstrap = c.value("--bootstrap");
    const auto seed = c.value("--seed");
    if (bootstrap && !seed) {
        throw badInput("--bootstrap needs --seed S, so that its replicates can be drawn again");
    }
    if (seed && !bootstrap) {
        throw badInput("--seed seeds the bootstrap; it needs --bootstrap B");
    }
    if (bootstrap) {
        s.bootstrap = static_cast<int>(parsePositiveCount("--bootstrap", *bootstrap, INT_MAX));
        s.seed = static_cast<double>(
            parseWhole("--seed", *seed, static_cast<unsigned long long>(kLargestWholeDouble)));
    }
    if (const auto level = c.value("--level")) {
        s.level = parseFinite("--level", *level);
    }
    s.trace = c.has("--trace");
    return s;
}

// Fits blocks of counts; a failure is bad input with `where` and the
// library's message. The module's trace lines go to standard error with
// --trace, else nowhere.
FitRecord fit(const FitSettings &s, const std::vector<double> &counts, const std::string &where) {
    FitRecord record;
    record.mode = s.mode;
    for (size_t i = 0; i < counts.size(); ++i) {
        record.counts[i % TARNWICK_CLASSES] += counts[i];
    }
    const int blocks = static_cast<int>(counts.size() / TARNWICK_CLASSES);
    const int trace = s.trace ? 1 : 0;
    int status = TARNWICK_OK;
    char message[TARNWICK_MESSAGE_SIZE] = "";
    const int messageSize = sizeof message;
    tarnwick_fit(&blocks, counts.data(), &s.mode, &s.fixedValue, &s.bootstrap, &s.seed, &s.level,
                 &trace, record.result.data(), &status, message, &messageSize);
    if (status != TARNWICK_OK) {
        throw badInput(where + message);
    }
    record.warning = message;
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
        fields.push_back(list.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    if (fields.size() != TARNWICK_CLASSES) {
        throw badInput("--counts takes five counts nXXX,nXXY,nYXX,nXYX,nXYZ, not " +
                       std::to_string(fields.size()) + " in " + quoted(list));
    }
    std::vector<double> counts;
    for (size_t k = 0; k < TARNWICK_CLASSES; ++k) {
        counts.push_back(parseCount(std::string("--counts ") + kClassNames[k], fields[k]));
    }
    return counts;
}

// Writes fits one after another, as TSV rows or as a JSON array.
class FitWriter {
public:
    FitWriter(const Output &out, Format format, int mode, bool table)
        : out_(out), format_(format), mode_(mode), table_(table) {}

    void write(const FitRecord &record) {
        if (format_ == Format::kTsv) {
            out_.write((written_ == 0 ? fitTsvHeader(mode_) : std::string()) + fitTsvRow(record));
        } else if (format_ == Format::kText) {
            out_.write((written_ == 0 ? std::string() : std::string("\n")) +
                       fitText(record, table_));
        } else if (table_) {
            out_.write((written_ == 0 ? "[\n" : ",\n") + fitJson(record, true));
        } else {
            out_.write(fitJson(record, false) + "\n");
        }
        ++written_;
    }

    void finish() {
        if (format_ == Format::kJson && table_) {
            out_.write(written_ == 0 ? "[]\n" : "\n]\n");
        }
    }

private:
    const Output &out_;
    Format format_;
    int mode_;
    bool table_;
    long long written_ = 0;
};

// The name of each data set of a counts table: its `id` column, else its
// first column that is not a count, else its row number.
long dataSetColumn(const Table &table) {
    const auto &names = table.carriedNameValues();
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == "id") {
            return static_cast<long>(i);
        }
    }
    return names.empty() ? -1 : 0;
}

std::vector<double> rowCounts(const Table &table, const TableRow &row) {
    std::vector<double> counts(TARNWICK_CLASSES);
    for (size_t k = 0; k < TARNWICK_CLASSES; ++k) {
        try {
            counts[k] = parseCount(kClassNames[k], row.values[k].value);
        } catch (const Failure &failure) {
            throw badInput(table.where(row, k) + ": " + failure.what() + table.headerNote(row));
        }
    }
    return counts;
}

FitRecord rowFit(const FitSettings &s, const Table &table, const TableRow &row, long rowNumber) {
    FitRecord record = fit(s, rowCounts(table, row), table.where(row.line) + ": ");
    const long column = dataSetColumn(table);
    if (column >= 0 && static_cast<size_t>(column) < row.carriedValues.size()) {
        record.dataset = row.carriedValues[static_cast<size_t>(column)];
        record.datasetIsNumber = false;
    } else {
        record.dataset = std::to_string(rowNumber);
    }
    return record;
}

// A regular file is read whole before anything is written: first every row
// is checked, then every data set fitted, so a bad row or a data set
// without an estimate leaves no output. A pipe streams, one data set in and
// one out.
void fitTable(const FitSettings &s, const std::string &source, Format format) {
    Input input(source);
    Table table(input, {kClassNames, kClassNames + TARNWICK_CLASSES}, "count");
    TableRow row;
    long rows = 0;
    std::vector<FitRecord> records;
    if (input.regular()) {
        while (table.next(row)) {
            rowCounts(table, row);
            ++rows;
        }
        if (rows == 0) {
            throw badInput(input.name() + " holds no rows of counts");
        }
        table.restart();
        rows = 0;
    }
    const TraceRoute trace(s.trace ? TraceMode::kStandardError : TraceMode::kHidden);
    FitWriter writer(trace.results(), format, s.mode, true);
    while (table.next(row)) {
        FitRecord record = rowFit(s, table, row, ++rows);
        if (input.regular()) {
            records.push_back(std::move(record));
        } else {
            writer.write(record);
        }
    }
    if (rows == 0) {
        throw badInput(input.name() + " holds no rows of counts");
    }
    for (const FitRecord &record : records) {
        writer.write(record);
    }
    writer.finish();
    trace.finish();
}

// A jackknife over fewer blocks than this gives unsteady standard errors.
constexpr int kJackknifeBlocks = 20;

void warnFewBlocks(int blocks) {
    std::fprintf(stderr,
                 "tarnwick: warning: only %d block%s feed%s the jackknife (20 or more give steady "
                 "standard errors); give a smaller --block-size (e.g. 1Mb) or --block-length, "
                 "or more sequence\n",
                 blocks, blocks == 1 ? "" : "s", blocks == 1 ? "s" : "");
}

}  // namespace

int runFit(const CommandLine &c) {
    const auto &args = c.arguments();
    const auto counts = c.value("--counts");
    const auto countsTable = c.value("--counts-table");
    const int sources = (args.empty() ? 0 : 1) + (counts ? 1 : 0) + (countsTable ? 1 : 0);
    if (sources != 1 || args.size() > 1) {
        throw badInput(
            "fit takes one of ALIGNMENT, --counts nXXX,nXXY,nYXX,nXYX,nXYZ and --counts-table "
            "FILE; see tarnwick fit --help");
    }
    const Format format = formatChoice(c, true);
    const FitSettings s = settingsOf(c);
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
        if (a.blocks < kJackknifeBlocks) {
            warnFewBlocks(a.blocks);
        }
        const TraceRoute trace(s.trace ? TraceMode::kStandardError : TraceMode::kHidden);
        FitRecord record = fit(s, a.counts, args[0] + ": ");
        record.dataset = "1";
        FitWriter writer(trace.results(), format, s.mode, false);
        writer.write(record);
        trace.finish();
        return 0;
    }
    for (const char *option : {"--taxa", "--block-length", "--block-size", "--loci", "--samples",
                               "--region", "--callable", "--keep-filtered"}) {
        if (c.has(option)) {
            throw badInput(std::string(option) + " applies to an ALIGNMENT, not to " +
                           (counts ? "--counts" : "--counts-table"));
        }
    }
    if (counts) {
        const std::vector<double> n = countsOption(*counts);
        const TraceRoute trace(s.trace ? TraceMode::kStandardError : TraceMode::kHidden);
        FitRecord record = fit(s, n, "");
        record.dataset = "1";
        FitWriter writer(trace.results(), format, s.mode, false);
        writer.write(record);
        trace.finish();
        return 0;
    }
    fitTable(s, *countsTable, format);
    return 0;
}

}  // namespace tarnwick_cli
