// tarnwick probs: the module's probabilities for parameter sets given as
// arguments or as a table, inside the inference library's accurate region.
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bits.hpp"
#include "host.hpp"

namespace tarnwick_test {
namespace {

// Runs the host's probs command with single parameter sets, tables and bad input, and checks its
// exit status, standard output and standard error. Expected probabilities come from
// moduleProbabilities and the region's limits from insideRegion, so those tests follow the module
// and the library instead of fixed numbers. Most successful runs pass through
// expectRowOfTheModule, which relies on shortest and readBack to move doubles to text and back
// without loss. Refusals mostly go through expectRejected with a piece of the message that must
// appear.
std::string shortest(double value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// strtod also reads hexadecimal floats, which the 0x1p-3 case of the echo test needs.
double readBack(const std::string &text) { return std::strtod(text.c_str(), nullptr); }

// The output row of one parameter set, as the tests expect it from the module.
void expectRowOfTheModule(const std::string &line, const std::array<double, 4> &p) {
    // A row is the four parameters followed by five probabilities. A wrong count ends this helper
    // at the assertion, before row is indexed out of range, but the calling test carries on.
    const auto row = fields(line);
    ASSERT_EQ(row.size(), 9u) << line;
    const std::array<double, 5> expected = moduleProbabilities(p[0], p[1], p[2], p[3]);
    for (int i = 0; i < 4; ++i) {
        // Parameters are compared as text, since their echo has one right spelling; the
        // probabilities below are read back and compared by bits, so their spelling is free here
        // and is pinned in a separate test.
        EXPECT_EQ(row[i], shortest(p[i])) << "parameter " << i << " of " << line;
    }
    for (int k = 0; k < 5; ++k) {
        EXPECT_TRUE(sameBits(readBack(row[4 + k]), expected[k]))
            << "class " << k << ": " << row[4 + k] << " is not the module's " << expected[k];
    }
}

TEST(ProbsCommand, PrintsAHeaderAndOneRowOfTheModulesBitsAndNoTraceLines) {
    const HostRun run = runHost({"probs", "0.3", "0.1", "0.5", "0.2"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = run.outLines();
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_EQ(lines[0], kProbsHeader);
    expectRowOfTheModule(lines[1], {0.3, 0.1, 0.5, 0.2});
    EXPECT_EQ(run.err, "");
}

TEST(ProbsCommand, ProbabilitiesCarrySeventeenSignificantDigits) {
    const HostRun run = runHost({"probs", "0", "0", "0.9", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    // pxxx = 299/704 here; %.17g of the double nearest it.
    EXPECT_EQ(fields(run.outLines().at(1)).at(4), "0.42471590909090901");
    // Three independent uniform bases: 1/16 shown to 17 digits, zeros kept.
    const HostRun limit = runHost({"probs", "20", "50", "1", "1"});
    // Plain %.17g would drop the trailing zeros and print 0.0625. After the leading "0.0" there
    // are exactly 17 digits here.
    EXPECT_EQ(fields(limit.outLines().at(1)).at(4), "0.062500000000000000");
}

// The echo is the shortest text that reads back to the parameter: every
// digit a 17-digit input needs, none that a short one lacks.
TEST(ProbsCommand, EchoesEachParameterAsTheShortestTextThatReadsBack) {
    // Each pair is the argument as typed and the echo expected for it. The inputs cover a full
    // 17-digit value, an exponent, a superfluous zero and a hexadecimal float, which comes back in
    // decimal.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0.1234567890123", "0.1234567890123"},
        {"0.30000000000000004", "0.30000000000000004"},
        {"0.1", "0.1"},
        {"1e-3", "0.001"},
        {"2.50", "2.5"},
        {"0x1p-3", "0.125"},
    };
    for (const auto &[text, echo] : cases) {
        // The same text goes in as both tau and t12, so one run checks the echo in two columns.
        const HostRun run = runHost({"probs", text, text, "0.5", "0.2"});
        ASSERT_EQ(run.status, 0) << text << ": " << run.err;
        const auto row = fields(run.outLines().at(1));
        EXPECT_EQ(row.at(0), echo) << text;
        EXPECT_EQ(row.at(1), echo) << text;
        // Guards the table itself as well: an expected echo that names a different double from the
        // input fails here even if the host printed it.
        EXPECT_TRUE(sameBits(readBack(row.at(0)), readBack(text))) << text;
    }
}

// The three places the module's trace lines can go, for one parameter set
// and for a table, from a file and through pipes.
struct TraceCase {
    // More than a label: the test searches it for "before" to decide where --keep-trace goes, so
    // rewording a case can change what it runs.
    const char *what;
    // Appended after the parameters or the --table arguments. The case that puts --keep-trace
    // ahead of the command leaves this empty.
    std::vector<std::string> options;
    bool table;
    // Applies to input and output together.
    bool pipes;
};

// What standard output should hold: with --keep-trace each set's three trace
// lines come right before its row (the header before the first row).
std::vector<std::string> expectedOutput(bool keep, const std::vector<std::string> &rows) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < rows.size(); ++i) {
        // The trace lines go in before the header check, so the first set yields three traces,
        // then the header, then its row. Two rows with keep set make 3 + 1 + 1 + 3 + 1 = 9 lines;
        // without it they make 3.
        if (keep) {
            lines.insert(lines.end(), 3, "<trace>");
        }
        if (i == 0) {
            lines.push_back(kProbsHeader);
        }
        lines.push_back(rows[i]);
    }
    return lines;
}

TEST(ProbsCommand,
     TraceLinesGoNowhereByDefaultToStandardErrorWithTraceAheadOfTheirRowsWithKeepTrace) {
    // Holds the same two parameter sets as the single calls below, in the same order, so their
    // rows can serve as the expected rows of the table.
    const std::string table = "tau\tt12\tthetaRoot\tthetaInner\n0.3\t0.1\t0.5\t0.2\n1\t2\t0.9\t1\n";
    const HostRun single = runHost({"probs", "0.3", "0.1", "0.5", "0.2"});
    const HostRun second = runHost({"probs", "1", "2", "0.9", "1"});
    // Taken from runs without options. Comparing every case with these strings shows that neither
    // the trace options, nor tables, nor pipes change a character of a row.
    const std::vector<std::string> rows = {single.outLines().at(1), second.outLines().at(1)};
    const TraceCase cases[] = {
        {"default", {}, false, false},
        {"default, table", {}, true, false},
        {"--trace", {"--trace"}, false, false},
        {"--trace, table", {"--trace"}, true, false},
        {"--trace, table through pipes", {"--trace"}, true, true},
        {"--keep-trace", {"--keep-trace"}, false, false},
        {"--keep-trace before the command", {}, false, false},
        {"--keep-trace, table", {"--keep-trace"}, true, false},
        {"--keep-trace, table through pipes", {"--keep-trace"}, true, true},
    };
    for (const TraceCase &c : cases) {
        SCOPED_TRACE(c.what);
        HostCall call;
        // The option is then a global one ahead of "probs"; it must have the same effect as after
        // the parameters.
        const bool before = std::string(c.what).find("before") != std::string::npos;
        if (before) {
            call.args.push_back("--keep-trace");
        }
        call.args.push_back("probs");
        if (c.table) {
            call.args.insert(call.args.end(), {"--table", "-"});
            call.input = table;
        } else {
            call.args.insert(call.args.end(), {"0.3", "0.1", "0.5", "0.2"});
        }
        call.args.insert(call.args.end(), c.options.begin(), c.options.end());
        call.inputThroughPipe = c.pipes;
        call.outputThroughPipe = c.pipes;
        const HostRun run = runHost(call);
        ASSERT_EQ(run.status, 0) << run.err;
        // Both ways of giving --keep-trace must count here, because the "before" case has no entry
        // in options.
        const bool keep = before || (!c.options.empty() && c.options[0] == "--keep-trace");
        const bool toError = !c.options.empty() && c.options[0] == "--trace";
        const size_t sets = c.table ? 2 : 1;
        std::vector<std::string> out = run.outLines();
        for (std::string &line : out) {
            // The wording of a trace line is not under test here, so each becomes a placeholder;
            // its position and number still have to match.
            line = isTraceLine(line) ? "<trace>" : line;
        }
        // A single-set case takes just the first of the two rows.
        EXPECT_EQ(out, expectedOutput(keep, {rows.begin(), rows.begin() + sets}));
        const auto err = run.errLines();
        // Three trace lines per set, so 6 for the table, and none unless --trace is given. The
        // next check makes sure that nothing else is mixed in with them.
        EXPECT_EQ(err.size(), toError ? 3 * sets : 0u) << run.err;
        EXPECT_EQ(traceLinesIn(err), err.size()) << run.err;
    }
}

TEST(ProbsCommand, TraceAndKeepTraceExcludeEachOther) {
    expectRejected(runHost({"probs", "1", "1", "1", "1", "--trace", "--keep-trace"}), "not both");
}

// Walks from `inside` towards `outside` (one parameter changed) to the two
// neighbouring doubles where the library's verdict changes: bisection on the
// doubles' bit patterns when both have one sign, on their values across 0.
std::pair<double, double> edgeBetween(std::array<double, 4> p, int axis, double inside,
                                      double outside) {
    // Writes into p, which was passed by value, so the caller's point is untouched. The search
    // needs `inside` to be accepted and `outside` refused at the start; each step moves one end
    // and keeps that true.
    auto in = [&](double x) {
        p[axis] = x;
        return insideRegion(p);
    };
    // Ends when no double lies between the two. The test for equality covers a call with both ends
    // the same.
    while (inside != outside && std::nextafter(inside, outside) != outside) {
        double middle;
        // For doubles of one sign the bit patterns, taken as integers, are in order of magnitude,
        // so their midpoint halves the number of doubles left rather than the distance. Between
        // 1.0 and 4.0 it is 2.0. That keeps the search to some 64 steps even over hundreds of
        // powers of ten.
        if (std::signbit(inside) == std::signbit(outside) && inside != 0.0 && outside != 0.0) {
            const uint64_t a = bitsOf(inside);
            const uint64_t b = bitsOf(outside);
            // Subtracts the smaller pattern from the larger, since the edge may lie either way and
            // an unsigned difference would wrap. For negative numbers the larger pattern is the
            // lower value.
            const uint64_t m = a < b ? a + (b - a) / 2 : b + (a - b) / 2;
            std::memcpy(&middle, &m, sizeof middle);
        } else {
            // Across 0 the patterns are not in order, so the values are averaged. Each end is
            // halved before adding so that the sum cannot overflow. Once both ends have one sign
            // and neither is 0, the branch above takes over.
            middle = inside / 2 + outside / 2;
        }
        (in(middle) ? inside : outside) = middle;
    }
    return {inside, outside};
}

// The parameter sets just inside and just outside the region along each
// parameter, up and down, from points well inside: the region the library
// states, whatever its shape.
TEST(ProbsRegion, TheHostAcceptsExactlyTheLibrarysRegionAtItsEdges) {
    // Starting points of different scale, one with tau and t12 at 0, so that edges depending on
    // the other parameters are met in more than one place.
    const std::array<double, 4> bases[] = {{0.3, 0.1, 0.5, 0.2},
                                           {0.002, 0.006, 0.004, 0.004},
                                           {0.0, 0.0, 0.9, 1.0},
                                           {5.0, 2.0, 0.01, 3.0}};
    const std::string region = regionText();
    // An empty text would be found in any message, and the check on the refusal below would then
    // prove nothing.
    ASSERT_FALSE(region.empty());
    int edges = 0;
    for (const auto &base : bases) {
        // The walk and the bisection both start from an accepted point, so a base outside the
        // region would make their result meaningless.
        ASSERT_TRUE(insideRegion(base))
            << base[0] << " " << base[1] << " " << base[2] << " " << base[3];
        for (int axis = 0; axis < 4; ++axis) {
            for (const bool up : {true, false}) {
                // Steps of a factor 4 away from the base, then past 0 downwards.
                std::vector<double> steps;
                // The + 1 gets a base of 0 moving: it gives 1, 4, 16 and so on until the value
                // overflows to infinity. With `up` false the loop does not run at all.
                for (double x = base[axis] * 4 + 1; std::isfinite(x) && up; x *= 4) {
                    steps.push_back(x);
                }
                // A base of 0 fails the condition at once and goes straight to the steps 0 and -1
                // added below.
                for (double x = base[axis] / 4; x > 1e-300 && !up; x /= 4) {
                    steps.push_back(x);
                }
                if (!up) {
                    // 0 comes before -1 because a region may include 0 itself, in which case the
                    // edge lies between 0 and the first negative double.
                    steps.insert(steps.end(), {0.0, -1.0});
                }
                // Tracks the last accepted step while p holds the one being tried. After a break
                // the two enclose the edge; if the steps run out, p is still inside.
                double last = base[axis];
                std::array<double, 4> p = base;
                for (const double x : steps) {
                    p[axis] = x;
                    if (!insideRegion(p)) {
                        break;
                    }
                    last = x;
                }
                if (insideRegion(p)) {
                    continue;  // no edge this way
                }
                // Starts from base, not p, though just the one parameter differs and edgeBetween
                // overwrites that one anyway.
                const auto [in, out] = edgeBetween(base, axis, last, p[axis]);
                ++edges;
                SCOPED_TRACE(testing::Message() << "parameter " << axis << ": " << shortest(in)
                                                << " inside, " << shortest(out) << " outside");
                std::array<double, 4> q = base;
                q[axis] = in;
                std::vector<std::string> args = {"probs"};
                for (const double v : q) {
                    // The shortest text reads back to the same double, so the host sees exactly
                    // the value found. A rounded text could land on the other side of the edge,
                    // which is one double wide.
                    args.push_back(shortest(v));
                }
                const HostRun accepted = runHost(args);
                ASSERT_EQ(accepted.status, 0) << accepted.err;
                expectRowOfTheModule(accepted.outLines().at(1), q);
                // args[0] is the command name, so parameter 0 sits at index 1.
                args[1 + axis] = shortest(out);
                const HostRun refused = runHost(args);
                EXPECT_EQ(refused.status, 2);
                EXPECT_EQ(refused.out, "");
                // A nonzero value below DBL_MIN in size may be refused as too small before the
                // region is considered, as the 1e-320 case of BadInput shows. The region's text is
                // therefore required just for 0 and normal doubles; status 2 and empty output are
                // required either way.
                if (out == 0.0 || std::fabs(out) >= DBL_MIN) {
                    EXPECT_NE(refused.err.find(region), std::string::npos) << refused.err;
                }
            }
        }
    }
    // Without this the test would pass with nothing checked if insideRegion accepted every step.
    EXPECT_GT(edges, 0) << "the region has no edge along any parameter";
}

class BadInput : public testing::TestWithParam<BadCall> {};

TEST_P(BadInput, GetsOneErrorLineAndStatusTwo) {
    expectRejected(runHost(GetParam().args), GetParam().mentions);
}

// Messages about an argument's form use the upper-case names of the command line, such as
// THETA_ROOT, while those about the region use the column names, such as thetaRoot. The small
// numbers mark a boundary: 1e-200 is a normal double and is refused by the region, whereas 1e-320
// is subnormal and 1e-400 underflows, and both are "too small". At the other end 1e400 overflows
// and is reported as not finite.
INSTANTIATE_TEST_SUITE_P(
    Probs, BadInput,
    testing::Values(
        BadCall{{"probs", "0.3", "0.1", "0.5"}, "got 3"},
        BadCall{{"probs", "0.3", "0.1", "0.5", "0.2", "9"}, "got 5"},
        BadCall{{"probs", "x", "0.1", "0.5", "0.2"}, "TAU must be a number"},
        BadCall{{"probs", "0.3", "0.1x", "0.5", "0.2"}, "T12 must be a number"},
        BadCall{{"probs", "0.3", "", "0.5", "0.2"}, "T12 must be a number"},
        BadCall{{"probs", " 0.3", "0.1", "0.5", "0.2"}, "TAU must be a number"},
        BadCall{{"probs", "0.3\r", "0.1", "0.5", "0.2"}, "not '0.3\\r'"},
        BadCall{{"probs", "-0.3", "0.1", "0.5", "0.2"}, "tau = -0.3 is outside"},
        BadCall{{"probs", "0.3", "inf", "0.5", "0.2"}, "T12 must be finite"},
        BadCall{{"probs", "nan", "0.1", "0.5", "0.2"}, "TAU must be finite"},
        BadCall{{"probs", "0.3", "1e400", "0.5", "0.2"}, "T12 must be finite"},
        BadCall{{"probs", "0.3", "0.1", "0", "0.2"}, "thetaRoot = 0 is outside"},
        BadCall{{"probs", "0.3", "0.1", "0.5", "-2"}, "thetaInner = -2 is outside"},
        BadCall{{"probs", "0.3", "0.1", "-inf", "0.2"}, "THETA_ROOT must be finite"},
        BadCall{{"probs", "0.3", "0.1", "1e-200", "0.2"}, "thetaRoot = 1e-200 is outside"},
        BadCall{{"probs", "1e-400", "0.1", "0.5", "0.2"}, "TAU '1e-400' is too small"},
        BadCall{{"probs", "0.3", "0.1", "1e-320", "0.2"}, "THETA_ROOT '1e-320' is too small"},
        BadCall{{"probs", "--table"}, "--table needs a value"},
        BadCall{{"probs", "--table", "t.csv", "1", "2", "3", "4"}, "not both"},
        BadCall{{"probs", "--table", "/nonexistent/rows.tsv"}, "cannot read"}));

TEST(ProbsTable, GivesTheSameRowsAsSingleCalls) {
    // The table mixes an empty line, one CRLF among LF ends and blanks around the commas. None of
    // these may yield a row or change a value, so its three sets give exactly four output lines.
    const HostRun table = runHost(
        {"probs", "--table", "-"},
        "tau,t12,thetaRoot,thetaInner\n0.3,0.1,0.5,0.2\n\n0,0,0.9,1\r\n1e-3 , 2 , 1e-9 , 1e6\n");
    ASSERT_EQ(table.status, 0) << table.err;
    const auto lines = table.outLines();
    ASSERT_EQ(lines.size(), 4u) << table.out;
    EXPECT_EQ(lines[0], kProbsHeader);
    const std::vector<std::array<double, 4>> sets = {
        {0.3, 0.1, 0.5, 0.2}, {0, 0, 0.9, 1}, {1e-3, 2, 1e-9, 1e6}};
    for (size_t i = 0; i < sets.size(); ++i) {
        expectRowOfTheModule(lines[i + 1], sets[i]);
    }
    EXPECT_EQ(table.err, "");
}

// Under a header the columns are found by name; every other column is
// carried through, as written, ahead of the parameters.
TEST(ProbsTable, ReadsColumnsByNameInAnyOrderAndCarriesTheOthersAhead) {
    const HostRun run = runHost({"probs", "--table", "-"},
                                "t12\tid\ttau\tthetaInner\tnote\tthetaRoot\n"
                                "0.1\trow-a\t0.3\t0.2\tfirst\t0.5\n"
                                "2\trow-b\t0.001\t1\t\t0.9\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = run.outLines();
    ASSERT_EQ(lines.size(), 3u) << run.out;
    // The carried columns keep their own relative order, id before note, although parameter
    // columns stand between them in the input.
    EXPECT_EQ(lines[0], "id\tnote\t" + kProbsHeader);
    EXPECT_EQ(fields(lines[1])[0], "row-a");
    EXPECT_EQ(fields(lines[1])[1], "first");
    EXPECT_EQ(fields(lines[2])[0], "row-b");
    EXPECT_EQ(fields(lines[2])[1], "");
    // Cuts off the two carried fields. "row-a" fills positions 0 to 4 and its tab is at 5, so a
    // search from 6 finds the second tab. In the second row, where note is empty, that tab is at 6
    // itself.
    expectRowOfTheModule(lines[1].substr(lines[1].find('\t', 6) + 1), {0.3, 0.1, 0.5, 0.2});
    expectRowOfTheModule(lines[2].substr(lines[2].find('\t', 6) + 1), {0.001, 2, 0.9, 1});
}

// Files as R, Excel and other tools write them, each holding the sets
// (0.3, 0.1, 0.5, 0.2) and (0.001, 2, 0.9, 1).
TEST(ProbsTable, ReadsWhatRAndExcelAndOtherToolsWrite) {
    // The two lists must have equal length: the number of carried values also tells how many
    // leading fields to strip from each output row.
    struct Written {
        const char *by;
        std::string text;
        std::vector<std::string> carriedHeader;  // as the output header writes them
        std::vector<std::string> carried;        // of the first row
    };
    // Quotes around carried text stay as written, so "a, b" keeps its comma inside one field,
    // while quoted column names and numbers are read without them. In the write.table cases the
    // header has one name fewer than the rows have fields; the extra first field is the row name,
    // carried under an empty heading, so the output header starts with a tab.
    const Written cases[] = {
        {"R write.csv",
         "\"\",\"tau\",\"t12\",\"thetaRoot\",\"thetaInner\"\n\"1\",0.3,0.1,0.5,0.2\n\"2\",0.001,2,"
         "0.9,1\n",
         {"\"\""},
         {"\"1\""}},
        {"R write.table",
         "\"tau\" \"t12\" \"thetaRoot\" \"thetaInner\"\n\"1\" 0.3 0.1 0.5 0.2\n\"2\" 0.001 2 0.9 "
         "1\n",
         {""},
         {"\"1\""}},
        {"R write.table, tabs, no quotes",
         "tau\tt12\tthetaRoot\tthetaInner\n1\t0.3\t0.1\t0.5\t0.2\n2\t0.001\t2\t0.9\t1\n",
         {""},
         {"1"}},
        {"R write.csv, columns reordered, no row names",
         "\"id\",\"t12\",\"tau\",\"thetaInner\",\"thetaRoot\"\n\"a, "
         "b\",0.1,0.3,0.2,0.5\n\"c\",2,0.001,1,0.9\n",
         {"\"id\""},
         {"\"a, b\""}},
        {"Excel CSV: byte-order mark, CRLF",
         "\xEF\xBB\xBFtau,t12,thetaRoot,thetaInner\r\n0.3,0.1,0.5,0.2\r\n0.001,2,0.9,1\r\n",
         {},
         {}},
        {"CR line ends", "tau,t12,thetaRoot,thetaInner\r0.3,0.1,0.5,0.2\r0.001,2,0.9,1\r", {}, {}},
        {"TSV without a header", "0.3\t0.1\t0.5\t0.2\n0.001\t2\t0.9\t1\n", {}, {}},
        {"blanks without a header, no line end at the end",
         "  0.3 0.1   0.5 0.2\n0.001 2 0.9 1",
         {},
         {}},
        {"quoted numbers",
         "\"0.3\",\"0.1\",\"0.5\",\"0.2\"\n\"0.001\",\"2\",\"0.9\",\"1\"\n",
         {},
         {}},
    };
    for (const Written &c : cases) {
        SCOPED_TRACE(c.by);
        const TemporaryFile file(c.text);
        const HostRun run = runHost({"probs", "--table", file.path()});
        ASSERT_EQ(run.status, 0) << run.err;
        const auto lines = run.outLines();
        // All cases hold the same two sets, so each gives a header and two rows whatever its line
        // ends are.
        ASSERT_EQ(lines.size(), 3u) << run.out;
        std::string carriedHeader;
        for (const std::string &name : c.carriedHeader) {
            carriedHeader += name + "\t";
        }
        EXPECT_EQ(lines[0], carriedHeader + kProbsHeader);
        const size_t skip = c.carried.size();
        // Drops the carried fields by stepping past one tab for each. With a row name of "1" in
        // quotes the first tab is at 3 and the parameters start at 4; with nothing carried the
        // line comes back whole.
        auto rest = [&](const std::string &line) {
            size_t at = 0;
            for (size_t i = 0; i < skip; ++i) {
                at = line.find('\t', at) + 1;
            }
            return line.substr(at);
        };
        if (skip > 0) {
            EXPECT_EQ(fields(lines[1])[0], c.carried[0]);
        }
        expectRowOfTheModule(rest(lines[1]), {0.3, 0.1, 0.5, 0.2});
        expectRowOfTheModule(rest(lines[2]), {0.001, 2, 0.9, 1});
    }
}

// A table text and a piece of the message its refusal must contain.
struct BadTable {
    std::string input;
    std::string mentions;
};

// Every refusal names the line, the column and what was there, invisible
// characters spelled out; nothing reaches standard output from a file.
TEST(ProbsTable, RefusesBadTablesNamingLineColumnAndWhatWasFound) {
    // A byte-order mark is accepted at the start of a file but is a fault inside a field, where
    // the message spells it <BOM>. In that case the literal is split after \xBF because a
    // hexadecimal escape takes in all hex digits that follow, and the 0 of 0.5 would become part
    // of it. Rows made of nan and inf count as data, not as a header, and the leftmost bad column
    // is the one reported.
    const BadTable cases[] = {
        {"", "holds no parameter rows"},
        {"\n \n", "holds no parameter rows"},
        {"tau,t12,thetaRoot,thetaInner\n", "holds no parameter rows"},
        {"0.3,0.1,0.5\n", "line 1: 3 fields, expected 4 parameter columns (a header names them"},
        {"0.3,0.1,0.5,0.2,7\n", "line 1: 5 fields, expected 4 parameter columns"},
        {"0.3,0.1,0.5,0.2\n0.3,0.1,0.5\n", "line 2: 3 fields, expected 4 parameter columns"},
        {"0.3,0.1,0.5,0.2\ntau,t12,thetaRoot,thetaInner\n",
         "line 2, column 1: tau must be a number, not 'tau'"},
        {"0.3,0.1,0.5,inf\n", "line 1, column 4: thetaInner must be finite"},
        {"nan,inf,nan,nan\n", "line 1, column 1: tau must be finite"},
        {"tau,t12,thetaRoot\n0.3,0.1,0.5\n", "line 1: the header names no column 'thetaInner'"},
        {"tau,t12,thetaRoot,tau,thetaInner\n",
         "the header names column 'tau' twice (columns 1 and 4)"},
        {"id,tau,t12,thetaRoot,thetaInner\n1,0.3,0.1,0.5,0.2\n2,0.3,0.1,0.5\n",
         "line 3: 4 fields, expected 5 as the header on line 1 names"},
        {"tau,t12,thetaRoot,thetaInner\n0.3,0.1,0.5,0.2\n0.3,0.1,\xEF\xBB\xBF"
         "0.5,0.2\n",
         "line 3, column 3: thetaRoot must be a number, not '<BOM>0.5'"},
        {"0.3\t0.1\t0.5\t0.2\x0c\n",
         "line 1, column 4: thetaInner must be a number, not '0.2\\x0C'"},
        {"0.3,\"0.1,0.5,0.2\n",
         "line 1, column 2: the quote that opens '\"0.1,0.5,0.2' does not close"},
        {"\"0.3\"x,0.1,0.5,0.2\n", "line 1, column 1: 'x' follows the closing quote of '\"0.3\"'"},
        {"tau,t12,thetaRoot,thetaInner\n0.3,0.1,0.5,1e-200\n",
         "line 2: thetaInner = 1e-200 is outside"},
    };
    for (const BadTable &c : cases) {
        SCOPED_TRACE(c.input);
        const TemporaryFile file(c.input);
        const HostRun run = runHost({"probs", "--table", file.path()});
        // The file's own path has to appear too, besides the line and column checked next.
        expectRejected(run, file.path());
        EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
    }
}

// A first row that is neither a header (it names no column) nor a row of
// four numbers is an error, never skipped.
TEST(ProbsTable, AFirstRowThatIsNeitherHeaderNorDataIsRefused) {
    // Column names are matched with their case, so TAU does not make a header. The comment line
    // splits at its blank into two fields, and semicolons do not separate, so that row is a single
    // field. In each case the second row is good, which shows that it does not rescue the first.
    const BadTable cases[] = {
        {"x,y,z,w\n0.3,0.1,0.5,0.2\n",
         "line 1, column 1: tau must be a number, not 'x' (read as data"},
        {"0.3,0.1,0.5,0.2x\n0.3,0.1,0.5,0.2\n", "line 1, column 4: thetaInner must be a number"},
        {"TAU,T12,THETA_ROOT,THETA_INNER\n0.3,0.1,0.5,0.2\n",
         "line 1, column 1: tau must be a number, not 'TAU'"},
        {"# parameters\n0.3,0.1,0.5,0.2\n", "line 1: 2 fields, expected 4 parameter columns"},
        {"0.3;0.1;0.5;0.2\n0.3,0.1,0.5,0.2\n", "line 1: 1 field, expected 4"},
    };
    for (const BadTable &c : cases) {
        SCOPED_TRACE(c.input);
        expectRejected(runHost({"probs", "--table", "-"}, c.input), c.mentions);
    }
}

TEST(ProbsTable, ARegularFileWithABadRowFarDownWritesNothing) {
    std::string text = "tau\tt12\tthetaRoot\tthetaInner\n";
    for (int i = 2; i < 5000; ++i) {
        text += "0.3\t0.1\t0.5\t0.2\n";
    }
    text += "0.3\t0.1\tbad\t0.2\n1\t1\t1\t1\n";
    const TemporaryFile file(text);
    expectRejected(runHost({"probs", "--table", file.path()}),
                   "line 5000, column 3: thetaRoot must be a number, not 'bad'");
}

// From a pipe the rows stream: those before a bad row are written, whole.
TEST(ProbsTable, FromAPipeRowsStreamUntilABadRow) {
    HostCall call;
    call.args = {"probs", "--table", "-"};
    call.input = "0.3\t0.1\t0.5\t0.2\n0.4\t0.1\t0.5\t0.2\n0.4\t0.1\tbad\t0.2\n1\t1\t1\t1\n";
    call.inputThroughPipe = true;
    const HostRun run = runHost(call);
    EXPECT_EQ(run.status, 2);
    const auto out = run.outLines();
    ASSERT_EQ(out.size(), 3u) << run.out;
    expectRowOfTheModule(out[2], {0.4, 0.1, 0.5, 0.2});
    // A final line end shows that the last row before the error was written out completely.
    EXPECT_EQ(run.out.back(), '\n');
    ASSERT_EQ(run.errLines().size(), 1u) << run.err;
    EXPECT_NE(run.err.find("standard input: line 3, column 3: thetaRoot must be a number"),
              std::string::npos)
        << run.err;
}

// The table streams: a table 50 times longer needs no more memory, to
// within the noise of the allocator, from a file (read twice) and a pipe.
TEST(ProbsTable, MemoryDoesNotGrowWithTheNumberOfRows) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // GTEST_SKIP returns from the test, so nothing below it runs in such a build.
    GTEST_SKIP() << "a sanitizer holds freed memory back, so resident size follows the work done";
#endif
    for (const bool pipe : {false, true}) {
        // Uses EXPECT rather than ASSERT because the lambda returns a value, and a failing ASSERT
        // expands to a bare return.
        auto residentFor = [pipe](int rows) {
            HostCall call;
            call.args = {"probs", "--table", "-"};
            for (int i = 0; i < rows; ++i) {
                // tau cycles through 0 to 0.999 in steps of 0.001, and to_string writes six
                // decimals, so all rows have the same length and the two sizes differ just in
                // their number of rows.
                call.input += std::to_string(0.001 * (i % 1000)) + "\t0.1\t0.5\t0.2\n";
            }
            call.inputThroughPipe = pipe;
            const HostRun run = runHost(call);
            EXPECT_EQ(run.status, 0) << run.err;
            // One line per row and the header: a run that stopped early would use little memory
            // and must not pass for a good one.
            EXPECT_EQ(run.outLines().size(), static_cast<size_t>(rows) + 1);
            return run.maxResidentKb;
        };
        const long small = residentFor(1000);
        const long large = residentFor(50000);
        // Compares the growth, not the totals, so that the program's fixed footprint drops out.
        // The limit is 1024 kB for 49000 more rows.
        EXPECT_LT(large - small, 1024) << (pipe ? "pipe" : "file") << ": kB at 1000 rows: " << small
                                       << ", at 50000: " << large;
    }
}

TEST(ProbsTable, AHeaderMayFollowBlankLines) {
    // One line is empty and the next holds two blanks; the header must still be recognised after
    // both.
    const HostRun run = runHost({"probs", "--table", "-"},
                                "\n  \ntau\tt12\tthetaRoot\tthetaInner\n0.3\t0.1\t0.5\t0.2\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.outLines().size(), 2u);
}

TEST(ProbsTable, ADirectoryIsNotReadableAsATable) {
    // The path exists, unlike the one in the BadInput list, so the message has to carry the
    // system's reason and not just the name.
    expectRejected(runHost({"probs", "--table", "/"}), "cannot read /: Is a directory");
}

}  // namespace
}  // namespace tarnwick_test
