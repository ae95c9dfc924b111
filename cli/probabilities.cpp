#include "probabilities.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "arguments.hpp"
#include "failure.hpp"
#include "input.hpp"
#include "trace.hpp"

namespace tarnwick_cli {
namespace {

constexpr const char *kParameterNames[4] = {"TAU", "T12", "THETA_ROOT", "THETA_INNER"};
constexpr const char *kHeader = "tau\tt12\tthetaRoot\tthetaInner\tpxxx\tpxxy\tpyxx\tpxyx\tpxyz\n";

struct Parameters {
    double value[4];
};

Parameters parseParameters(const std::string_view (&text)[4], const std::string &where) {
    Parameters p{};
    for (int i = 0; i < 4; ++i) {
        const std::string name = where + kParameterNames[i];
        p.value[i] = i < 2 ? parseLength(name, text[i]) : parseTheta(name, text[i]);
    }
    return p;
}

struct Probabilities {
    double value[5];  // pxxx, pxxy, pyxx, pxyx, pxyz
};

Probabilities compute(const Module &module, const Parameters &p) {
    Probabilities r{};
    module.exports().tripleProb(&p.value[0], &p.value[1], &p.value[2], &p.value[3], &r.value[0],
                                &r.value[1], &r.value[2], &r.value[3], &r.value[4]);
    return r;
}

// One result row: the parameters as the shortest text that reads back to
// them, then the five probabilities with 17 significant digits (trailing zeros kept), written by
// one call so that a row is never left half-written by this program.
void writeRow(FILE *out, const Parameters &p, const Probabilities &r) {
    std::fprintf(out, "%s\t%s\t%s\t%s\t%#.17g\t%#.17g\t%#.17g\t%#.17g\t%#.17g\n",
                 shortestText(p.value[0]).c_str(), shortestText(p.value[1]).c_str(),
                 shortestText(p.value[2]).c_str(), shortestText(p.value[3]).c_str(), r.value[0],
                 r.value[1], r.value[2], r.value[3], r.value[4]);
}

// Splits a table line at tabs or commas, trimming blanks around each field;
// false unless there are exactly four fields.
bool splitRow(std::string_view line, std::string_view (&fields)[4]) {
    int count = 0;
    size_t start = 0;
    while (true) {
        const size_t end = line.find_first_of("\t,", start);
        std::string_view field =
            line.substr(start, end == std::string_view::npos ? end : end - start);
        while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) {
            field.remove_prefix(1);
        }
        while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) {
            field.remove_suffix(1);
        }
        if (count == 4) {
            return false;
        }
        fields[count++] = field;
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return count == 4;
}

// A header names the columns: none of its fields reads as a number (nan
// and inf included, so a row of them is an error, not a header).
bool isHeader(const std::string_view (&fields)[4]) {
    for (const std::string_view field : fields) {
        const std::string copy(field);
        char *end = nullptr;
        std::strtod(copy.c_str(), &end);
        if (!copy.empty() && end == copy.c_str() + copy.size()) {
            return false;
        }
    }
    return true;
}

// Streams the table: one line in, one row out, memory bounded by the longest
// line. A header may stand on the first line that is not blank; blank lines
// are skipped. The output header is written with the first result, so a
// table whose first row is bad leaves nothing behind that looks like a result.
int runTable(const Module &module, const std::string &source, bool keepTrace) {
    Input input(source);
    std::istream &in = input.stream();
    const std::string &name = input.name();

    TraceToStderr trace(keepTrace);
    std::string line;
    long long lineNumber = 0;
    long long rows = 0;
    bool first = true;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.find_first_not_of(" \t") == std::string::npos) {
            continue;
        }
        const std::string where = name + ": line " + std::to_string(lineNumber) + ": ";
        std::string_view fields[4];
        if (!splitRow(line, fields)) {
            throw badInput(where + "expected four tab- or comma-separated numbers " +
                           "TAU, T12, THETA_ROOT, THETA_INNER");
        }
        const bool mayBeHeader = first;
        first = false;
        if (mayBeHeader && isHeader(fields)) {
            continue;
        }
        const Parameters p = parseParameters(fields, where);
        const Probabilities r = compute(module, p);
        if (rows == 0) {
            std::fputs(kHeader, trace.results());
        }
        writeRow(trace.results(), p, r);
        ++rows;
    }
    input.checkRead();
    if (rows == 0) {
        throw badInput(name + " holds no parameter rows");
    }
    trace.finish();
    return 0;
}

}  // namespace

int runProbabilities(const Module &module, const std::vector<std::string> &args, bool keepTrace) {
    if (args.size() == 2 && args[0] == "--table") {
        return runTable(module, args[1], keepTrace);
    }
    if (args.size() != 4) {
        throw badInput("probs takes TAU T12 THETA_ROOT THETA_INNER (or --table FILE), got " +
                       std::to_string(args.size()) + " argument(s)");
    }
    const std::string_view text[4] = {args[0], args[1], args[2], args[3]};
    const Parameters p = parseParameters(text, "");
    TraceToStderr trace(keepTrace);
    const Probabilities r = compute(module, p);
    trace.flushTrace();
    std::fputs(kHeader, trace.results());
    writeRow(trace.results(), p, r);
    trace.finish();
    return 0;
}

}  // namespace tarnwick_cli
