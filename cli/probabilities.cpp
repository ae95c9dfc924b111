/*
 * Computes the five site-pattern probabilities for one parameter set, or for each row of a table,
 * and prints them as tab-separated rows. runProbabilities settles the trace mode, then handles the
 * four arguments itself or hands over to runTable; both paths parse, check the region, compute
 * through an Evaluator and write through a TraceRoute. The Evaluator is built and checked before
 * the TraceRoute, so a module that does not load or a refused rate option ends the run before any
 * result is written.
 */
#include "probabilities.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "arguments.hpp"
#include "failure.hpp"
#include "input.hpp"
#include "module.hpp"
#include "rates.hpp"
#include "region.hpp"
#include "table.hpp"
#include "tarnwick_inference.h"
#include "text.hpp"
#include "trace.hpp"

namespace tarnwick_cli {
namespace {

// Both name lists, Parameters::value and the first four arguments of tripleProb share one order,
// so a change to one has to be made in all of them.
constexpr const char *kArgumentNames[4] = {"TAU", "T12", "THETA_ROOT", "THETA_INNER"};
constexpr const char *kColumnNames[4] = {"tau", "t12", "thetaRoot", "thetaInner"};
constexpr const char *kResultColumns =
    "tau\tt12\tthetaRoot\tthetaInner\tpxxx\tpxxy\tpyxx\tpxyx\tpxyz\n";

struct Parameters {
    double value[4];
};

struct Probabilities {
    double value[5];  // pxxx, pxxy, pyxx, pxyx, pxyz
};

// The probabilities of one set: the loaded module's tripleProb, or with a
// rate model the inference library's mixture of its calls.
class Evaluator {
public:
    // The rate options fix the path for the object's life: with a rate model module_ stays empty
    // and compute uses mixture, otherwise the module is loaded here. A missing --library becomes
    // an empty path, which makes Module search its default places.
    Evaluator(const CommandLine &c, TraceMode mode) : rates_(rateOptions(c, false)) {
        if (rates_.given && c.has("--library")) {
            throw badInput(
                "--library chooses the module for one rate; the mixture of --gamma-shape and "
                "--invariant is evaluated by the inference library with its own module");
        }
        // Reaches the library through mixture alone; tripleProb has no trace argument.
        trace_ = mode == TraceMode::kHidden ? 0 : 1;
        if (!rates_.given) {
            module_.emplace(c.value("--library").value_or(""));
        }
    }

    // Checks the rate options on a harmless set, before any output.
    void check() const {
        if (rates_.given) {
            // The result is dropped and tracing is off: the call matters only for the exception
            // mixture throws when the library refuses the options.
            const Parameters p{{0.0, 0.0, 1.0, 1.0}};
            mixture(p, "", 0);
        }
    }

    Probabilities compute(const Parameters &p, const std::string &where) const {
        // module_ is filled exactly when no rate model was given. This path does not use `where`,
        // since tripleProb returns no status to report.
        if (module_) {
            Probabilities r{};
            module_->exports().tripleProb(&p.value[0], &p.value[1], &p.value[2], &p.value[3],
                                          &r.value[0], &r.value[1], &r.value[2], &r.value[3],
                                          &r.value[4]);
            return r;
        }
        return mixture(p, where, trace_);
    }

private:
    Probabilities mixture(const Parameters &p, const std::string &where, int trace) const {
        Probabilities r{};
        const int n = 1;
        int status = TARNWICK_OK;
        int at[2] = {-1, -1};
        char message[TARNWICK_MESSAGE_SIZE] = "";
        const int size = sizeof message;
        double out[5];
        // The library takes every argument by pointer, hence the named locals, and n = 1 makes
        // this a batch of one set. `at` is passed but not read; the message alone goes into the
        // error.
        tarnwick_probabilities_rates(&n, &p.value[0], &p.value[1], &p.value[2], &p.value[3],
                                     &rates_.shape, &rates_.categories, &rates_.median,
                                     &rates_.invariant, &trace, out, &status, at, message, &size);
        if (status != TARNWICK_OK) {
            throw badInput(where + message);
        }
        for (int k = 0; k < 5; ++k) {
            r.value[k] = out[k];
        }
        return r;
    }

    RateOptions rates_;
    int trace_ = 0;
    std::optional<Module> module_;
};

// One result row: the carried columns as written, the parameters as the
// shortest text that reads back to them, then the five probabilities with 17
// significant digits, trailing zeros kept.
std::string resultRow(const std::vector<std::string> &carried, const Parameters &p,
                      const Probabilities &r) {
    std::string row;
    for (const std::string &field : carried) {
        row += field + "\t";
    }
    for (const double v : p.value) {
        row += shortestText(v) + "\t";
    }
    // A %#.17g value needs at most 24 characters (sign, 17 digits, point, e-308), so five of them
    // with four tabs, the newline and the null take at most 126 of the 160.
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%#.17g\t%#.17g\t%#.17g\t%#.17g\t%#.17g\n", r.value[0],
                  r.value[1], r.value[2], r.value[3], r.value[4]);
    return row + buffer;
}

std::string resultHeader(const std::vector<std::string> &carriedNames) {
    std::string header;
    // Each name brings its own tab, as in resultRow, so an empty list leaves the fixed columns
    // alone and one name "gene" gives a header starting "gene", tab, "tau".
    for (const std::string &name : carriedNames) {
        header += name + "\t";
    }
    return header + kResultColumns;
}

// The parameters of one table row, parsed and inside the accurate region.
Parameters rowParameters(const Table &table, const TableRow &row) {
    Parameters p{};
    for (size_t i = 0; i < 4; ++i) {
        try {
            p.value[i] = parseFinite(kColumnNames[i], row.values[i].value);
        } catch (const Failure &failure) {
            // The parser knows only the column name, so its message is thrown again with the
            // field's place in the table in front.
            throw badInput(table.where(row, i) + ": " + failure.what() + table.headerNote(row));
        }
    }
    checkRegion(p.value, table.where(row.line) + ": ");
    return p;
}

TraceMode traceMode(const CommandLine &c) {
    if (c.has("--trace") && c.has("--keep-trace")) {
        throw badInput("probs takes --trace or --keep-trace, not both");
    }
    return c.has("--trace")        ? TraceMode::kStandardError
           : c.has("--keep-trace") ? TraceMode::kStandardOutput
                                   : TraceMode::kHidden;
}

// A regular file is read twice: every row is checked before the first result
// is written, so a bad row leaves no output. A pipe streams, one row in and
// one row out, and a bad row stops it after the rows before it.
int runTable(const CommandLine &c, const std::string &source, TraceMode mode) {
    const Evaluator evaluator(c, mode);
    evaluator.check();
    Input input(source);
    Table table(input, {kColumnNames, kColumnNames + 4}, "parameter");
    TableRow row;
    long long rows = 0;
    if (input.regular()) {
        while (table.next(row)) {
            rowParameters(table, row);
            ++rows;
        }
        if (rows == 0) {
            throw badInput(input.name() + " holds no parameter rows");
        }
        // The first pass only validated. The count must go back to 0 as well: after three checked
        // rows it would be 3, and the header below, written when the count is 0, would never
        // appear.
        table.restart();
        rows = 0;
    }
    const TraceRoute trace(mode);
    while (table.next(row)) {
        const Parameters p = rowParameters(table, row);
        const Probabilities r = evaluator.compute(p, table.where(row.line) + ": ");
        // The header waits until the first row has been computed, so an empty pipe or a bad first
        // row leaves no header behind.
        if (rows++ == 0) {
            trace.results().write(resultHeader(table.carriedNames()));
        }
        trace.results().write(resultRow(row.carried, p, r));
    }
    // The empty check for a pipe; a regular file has already passed the one above.
    if (rows == 0) {
        throw badInput(input.name() + " holds no parameter rows");
    }
    trace.finish();
    return 0;
}

}  // namespace

int runProbabilities(const CommandLine &c) {
    const TraceMode mode = traceMode(c);
    const auto &args = c.arguments();
    if (const auto table = c.value("--table")) {
        if (!args.empty()) {
            throw badInput("probs takes TAU T12 THETA_ROOT THETA_INNER or --table FILE, not both");
        }
        return runTable(c, *table, mode);
    }
    if (args.size() != 4) {
        throw badInput("probs takes TAU T12 THETA_ROOT THETA_INNER (or --table FILE), got " +
                       std::to_string(args.size()) + " argument(s)");
    }
    Parameters p{};
    for (int i = 0; i < 4; ++i) {
        p.value[i] = parseFinite(kArgumentNames[i], args[i]);
    }
    // Comes before the Evaluator, so parameters outside the region are refused without loading the
    // module.
    checkRegion(p.value, "");
    const Evaluator evaluator(c, mode);
    evaluator.check();
    const TraceRoute trace(mode);
    // Computed before the header is written, so a failure here leaves no partial result.
    const Probabilities r = evaluator.compute(p, "");
    trace.results().write(resultHeader({}));
    trace.results().write(resultRow({}, p, r));
    trace.finish();
    return 0;
}

}  // namespace tarnwick_cli
