// The command-line host as its users meet it: results on standard output,
// trace lines kept out of them, one clear error line and status 2 for bad input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "run_host.hpp"

namespace {

using tarnwick_test::HostRun;
using tarnwick_test::runHost;

// Runs the host with chosen arguments, sometimes with input text or a temporary file, and holds
// the returned status, output and error text to fixed expectations. Refusals that should leave
// nothing but one error line go through expectRejected; successful probs runs are split into lines
// and then by fields into columns. The header below fixes that column order: the four parameters
// at indices 0 to 3, the five probabilities at 4 to 8. Files a test writes are removed by that
// same test.
const std::string kHeader = "tau\tt12\tthetaRoot\tthetaInner\tpxxx\tpxxy\tpyxx\tpxyx\tpxyz";
// Used with regex_match, so the whole line has to fit: four six-decimal numbers, a 0 or 1, two
// fixed values and one more number. A nan or inf in a number's place does not match.
const std::regex kTraceLine(
    R"(P -?\d+\.\d{6} -?\d+\.\d{6} -?\d+\.\d{6} -?\d+\.\d{6} [01] -2\.666667 -2\.666667 -?\d+\.\d{6})");

// A bad-input run: status 2, nothing on standard output, and exactly one line
// on standard error that names what is wrong.
void expectRejected(const HostRun &run, const std::string &mentions) {
    // The error text is attached to the failure message, since a wrong status is hard to place
    // without it.
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.out, "");
    // ASSERT returns from this helper only, not from the calling test, so a caller's clean-up
    // after the call still runs.
    ASSERT_EQ(run.errLines().size(), 1u) << run.err;
    // Searching backwards from position 0 can match only at the start, so this is a starts-with
    // test.
    EXPECT_EQ(run.err.rfind("tarnwick: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(mentions), std::string::npos) << run.err;
}

// Splits on tabs and keeps empty fields, so n tabs give n + 1 fields: "a\t\tb" becomes "a", "",
// "b", and an empty row becomes one empty field. A missing or extra column therefore shows up in
// the size.
std::vector<std::string> fields(const std::string &row) {
    std::vector<std::string> result;
    size_t start = 0;
    for (size_t tab; (tab = row.find('\t', start)) != std::string::npos; start = tab + 1) {
        result.push_back(row.substr(start, tab - start));
    }
    // The last field has no tab after it, so the loop leaves it for this line.
    result.push_back(row.substr(start));
    return result;
}

// One parameter set yields one table row and three trace lines; the trace must appear on standard
// error alone so that standard output holds just the table.
TEST(ProbsCommand, PrintsAHeaderAndOneRowWithTraceLinesOnStandardError) {
    const HostRun run = runHost({"probs", "0.3", "0.1", "0.5", "0.2"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = run.outLines();
    // The size is asserted before indexing, because the lines below read lines[1] and row[4] to
    // row[8].
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_EQ(lines[0], kHeader);
    const auto row = fields(lines[1]);
    ASSERT_EQ(row.size(), 9u);
    // The parameters come back as the text that was given, not as 17-digit numbers like the
    // probabilities.
    EXPECT_EQ(std::vector<std::string>(row.begin(), row.begin() + 4),
              (std::vector<std::string>{"0.3", "0.1", "0.5", "0.2"}));
    double sum = 0.0;
    for (int i = 4; i < 9; ++i) {
        // NaN is the one value that does not equal itself, so comparing the parsed number with
        // itself fails exactly when a probability is NaN.
        EXPECT_EQ(std::strtod(row[i].c_str(), nullptr), std::strtod(row[i].c_str(), nullptr));
        sum += std::strtod(row[i].c_str(), nullptr);
    }
    // Doubles just below 1 are about 1.1e-16 apart, so this allows a few rounding steps and no
    // more.
    EXPECT_NEAR(sum, 1.0, 1e-15);
    const auto trace = run.errLines();
    ASSERT_EQ(trace.size(), 3u);
    for (const auto &line : trace) {
        EXPECT_TRUE(std::regex_match(line, kTraceLine)) << line;
    }
}

// Compares text, not parsed values, since the digits themselves are the promise. Plain %.17g would
// print 1/16 as 0.0625, so the second case tells padded output from stripped output.
TEST(ProbsCommand, ProbabilitiesCarrySeventeenSignificantDigits) {
    const HostRun run = runHost({"probs", "0", "0", "0.9", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    // pxxx = 299/704 here; %.17g of the double nearest it.
    EXPECT_EQ(fields(run.outLines().at(1)).at(4), "0.42471590909090901");
    // Three independent uniform bases: 1/16 shown to 17 digits, zeros kept.
    const HostRun limit = runHost({"probs", "20", "50", "1", "1"});
    EXPECT_EQ(fields(limit.outLines().at(1)).at(4), "0.062500000000000000");
}

// With --keep-trace the same run gives five lines on standard output: three of trace, the header
// and one row. Standard error must then be empty, so the trace is moved and not copied.
TEST(ProbsCommand, KeepTraceLeavesTheTraceLinesAheadOfTheTable) {
    const HostRun run = runHost({"--keep-trace", "probs", "0.3", "0.1", "0.5", "0.2"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = run.outLines();
    ASSERT_EQ(lines.size(), 5u) << run.out;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::regex_match(lines[i], kTraceLine)) << lines[i];
    }
    EXPECT_EQ(lines[3], kHeader);
    EXPECT_EQ(run.err, "");
}

// One refused command line: the arguments after the program name, and a piece of text the error
// line has to contain. The piece need not be the whole message.
struct BadCall {
    std::vector<std::string> args;
    std::string mentions;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in BadCall's namespace.
// The quotes make an empty argument or a leading space visible in a failure report.
void PrintTo(const BadCall &call, std::ostream *os) {
    *os << "tarnwick";
    for (const std::string &arg : call.args) {
        *os << " '" << arg << "'";
    }
}

// Carries no state of its own; the three instantiations below feed it, and a new refusal is
// covered by adding a BadCall to one of them.
class BadInput : public testing::TestWithParam<BadCall> {};

TEST_P(BadInput, GetsOneErrorLineAndStatusTwo) {
    expectRejected(runHost(GetParam().args), GetParam().mentions);
}

// The numeric edges differ in kind. 1e400 is beyond the largest double, about 1.8e308, and counts
// as not finite. 1e-400 would round to zero, while 1e-320 is still nonzero but below the smallest
// normal double, about 2.2e-308; both are refused as too small. A lone --table is counted as one
// parameter, hence "got 1".
INSTANTIATE_TEST_SUITE_P(
    Probs, BadInput,
    testing::Values(BadCall{{"probs", "0.3", "0.1", "0.5"}, "got 3"},
                    BadCall{{"probs", "0.3", "0.1", "0.5", "0.2", "9"}, "got 5"},
                    BadCall{{"probs", "x", "0.1", "0.5", "0.2"}, "TAU must be a number"},
                    BadCall{{"probs", "0.3", "0.1x", "0.5", "0.2"}, "T12 must be a number"},
                    BadCall{{"probs", "0.3", "", "0.5", "0.2"}, "T12 must be a number"},
                    BadCall{{"probs", " 0.3", "0.1", "0.5", "0.2"}, "TAU must be a number"},
                    BadCall{{"probs", "-0.3", "0.1", "0.5", "0.2"}, "TAU must not be negative"},
                    BadCall{{"probs", "0.3", "inf", "0.5", "0.2"}, "T12 must be finite"},
                    BadCall{{"probs", "nan", "0.1", "0.5", "0.2"}, "TAU must be finite"},
                    BadCall{{"probs", "0.3", "1e400", "0.5", "0.2"}, "T12 must be finite"},
                    BadCall{{"probs", "0.3", "0.1", "0", "0.2"}, "THETA_ROOT must be positive"},
                    BadCall{{"probs", "0.3", "0.1", "0.5", "-2"}, "THETA_INNER must be positive"},
                    BadCall{{"probs", "0.3", "0.1", "-inf", "0.2"}, "THETA_ROOT must be finite"},
                    BadCall{{"probs", "1e-400", "0.1", "0.5", "0.2"}, "TAU '1e-400' is too small"},
                    BadCall{{"probs", "0.3", "0.1", "1e-320", "0.2"},
                            "THETA_ROOT '1e-320' is too small"},
                    BadCall{{"probs", "--table"}, "got 1"},
                    BadCall{{"probs", "--table", "/nonexistent/rows.tsv"}, "cannot read"}));

// The two large site counts fail differently: 99999999999999999999 does not fit 64 bits and gets
// the "positive whole" message, while 3000000000 does fit but exceeds 2147483647 and is called too
// large.
INSTANTIATE_TEST_SUITE_P(
    Simulate, BadInput,
    testing::Values(
        BadCall{{"simulate", "--sites", "10"}, "needs --branch"},
        BadCall{{"simulate", "--branch"}, "--branch needs a value"},
        BadCall{{"simulate", "--branch", "-1"}, "--branch must not be negative"},
        BadCall{{"simulate", "--branch", "inf"}, "--branch must be finite"},
        BadCall{{"simulate", "--branch", "nan"}, "--branch must be finite"},
        BadCall{{"simulate", "--branch", "1", "--sites", "0"}, "positive whole"},
        BadCall{{"simulate", "--branch", "1", "--sites", "-5"}, "positive whole"},
        BadCall{{"simulate", "--branch", "1", "--sites", "2.5"}, "positive whole"},
        BadCall{{"simulate", "--branch", "1", "--sites", "99999999999999999999"}, "positive whole"},
        BadCall{{"simulate", "--branch", "1", "--sites", "3000000000"}, "too large"},
        BadCall{{"simulate", "--branch", "1", "--seed", "-1"}, "--seed"},
        BadCall{{"simulate", "--branch", "1", "--sites", "4", "--fasta", "x.fa"}, "not both"},
        BadCall{{"simulate", "--branch", "1", "--fasta", "/nonexistent.fa"},
                "cannot read /nonexistent.fa"},
        BadCall{{"simulate", "--branch", "1", "--colour"}, "unknown argument"}));

INSTANTIATE_TEST_SUITE_P(Commands, BadInput,
                         testing::Values(BadCall{{}, "no command"},
                                         BadCall{{"frobnicate"}, "unknown command"},
                                         BadCall{{"--verbose", "probs"}, "unknown option"},
                                         BadCall{{"demo", "extra"}, "no arguments"}));

// The input mixes what a table may contain: a header, a blank line, commas or tabs as separators,
// a CRLF ending and spaces around commas. Each of the three data rows must equal, character for
// character, the row printed by a single call with the same values.
TEST(ProbsTable, GivesTheSameRowsAsSingleCalls) {
    const HostRun table = runHost(
        {"probs", "--table", "-"},
        "tau,t12,thetaRoot,thetaInner\n0.3,0.1,0.5,0.2\n\n0\t0\t0.9\t1\r\n1e-3 , 2 , 1e-9 , 1e6\n");
    ASSERT_EQ(table.status, 0) << table.err;
    const auto lines = table.outLines();
    ASSERT_EQ(lines.size(), 4u) << table.out;
    EXPECT_EQ(lines[0], kHeader);
    const std::vector<std::vector<std::string>> single = {
        {"0.3", "0.1", "0.5", "0.2"}, {"0", "0", "0.9", "1"}, {"1e-3", "2", "1e-9", "1e6"}};
    for (size_t i = 0; i < single.size(); ++i) {
        std::vector<std::string> args = {"probs"};
        args.insert(args.end(), single[i].begin(), single[i].end());
        EXPECT_EQ(lines[i + 1], runHost(args).outLines().at(1));
    }
    // Three trace lines for each of the three rows; the header and the blank line add none.
    EXPECT_EQ(table.errLines().size(), 9u);
}

// Rows 1 and 2 are printed before row 3 fails, and the valid row 4 is not reached, so output is
// the header plus two rows. expectRejected does not fit here, as it demands empty output and a
// single error line.
TEST(ProbsTable, AMalformedRowStopsWithItsLineAndLeavesOnlyWholeRows) {
    const std::string path = tarnwick_test::temporaryPath("rows");
    tarnwick_test::writeWhole(
        path, "0.3\t0.1\t0.5\t0.2\n0.4\t0.1\t0.5\t0.2\n0.4\t0.1\tbad\t0.2\n1\t1\t1\t1\n");
    const HostRun run = runHost({"probs", "--table", path});
    // Removed before the assertions, because a failing ASSERT leaves the test at once and would
    // leave the file behind.
    std::remove(path.c_str());
    EXPECT_EQ(run.status, 2);
    const auto out = run.outLines();
    ASSERT_EQ(out.size(), 3u) << run.out;
    EXPECT_EQ(run.out.back(), '\n');
    EXPECT_EQ(fields(out[2]).size(), 9u);
    const auto err = run.errLines();
    ASSERT_FALSE(err.empty());
    // The error comes last on standard error, after the trace lines of the rows already computed.
    EXPECT_NE(err.back().find("line 3: THETA_ROOT must be a number"), std::string::npos)
        << err.back();
}

// A header is accepted only ahead of the data: after a row, the same text is read as numbers and
// fails on TAU. Spaces alone do not separate fields, and when several values are bad, as in
// "nan,inf,nan,nan", the leftmost is named.
TEST(ProbsTable, RejectsRowsWithoutFourFieldsAndEmptyInput) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "no parameter rows"},
        {"tau,t12,thetaRoot,thetaInner\n", "no parameter rows"},
        {"0.3,0.1,0.5\n", "line 1: expected four"},
        {"0.3,0.1,0.5,0.2,7\n", "line 1: expected four"},
        {"0.3 0.1 0.5 0.2\n", "line 1: expected four"},
        {"0.3,0.1,0.5,0.2\ntau,t12,thetaRoot,thetaInner\n", "line 2: TAU must be a number"},
        {"0.3,0.1,0.5,inf\n", "line 1: THETA_INNER must be finite"},
        {"nan,inf,nan,nan\n", "line 1: TAU must be finite"},
    };
    for (const auto &[input, mentions] : cases) {
        const HostRun run = runHost({"probs", "--table", "-"}, input);
        EXPECT_EQ(run.status, 2) << input;
        EXPECT_NE(run.err.find(mentions), std::string::npos) << input << " -> " << run.err;
        // Either no table text was printed or what was printed ends in a complete line. The tab
        // test comes first, so back() is not called on an empty string.
        EXPECT_EQ(run.out.find('\t') == std::string::npos || run.out.back() == '\n', true);
    }
}

// The table streams: a table 50 times longer needs no more memory, to
// within the noise of the allocator.
TEST(ProbsTable, MemoryDoesNotGrowWithTheNumberOfRows) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer holds freed memory back, so resident size follows the work done";
#endif
    // Returns the peak resident size for a table of the given length. The checks inside are
    // EXPECT, since ASSERT expands to a bare return and cannot be used in a function that returns
    // a value.
    auto residentFor = [](int rows) {
        std::string table;
        for (int i = 0; i < rows; ++i) {
            // The modulus repeats the same 1000 values of tau, 0.000 to 0.999, so the large table
            // differs from the small one in length and not in the kind of row.
            table += std::to_string(0.001 * (i % 1000)) + "\t0.1\t0.5\t0.2\n";
        }
        const HostRun run = runHost({"probs", "--table", "-"}, table);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.outLines().size(), static_cast<size_t>(rows) + 1);
        return run.maxResidentKb;
    };
    const long small = residentFor(1000);
    const long large = residentFor(50000);
    // Keeping the printed rows would show: five 17-digit values are at least 85 bytes, so 49000
    // more rows would add over 4 MB against the 1 MB allowed.
    EXPECT_LT(large - small, 1024) << "kB at 1000 rows: " << small << ", at 50000: " << large;
}

// A line holding only spaces counts as blank too, so the names on the third line are still taken
// as the header.
TEST(ProbsTable, AHeaderMayFollowBlankLines) {
    const HostRun run = runHost({"probs", "--table", "-"},
                                "\n  \ntau\tt12\tthetaRoot\tthetaInner\n0.3\t0.1\t0.5\t0.2\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.outLines().size(), 2u);
}

// On POSIX a directory can be opened for reading and fails only when read, so a successful open is
// not enough. Empty output shows that the failure is noticed before the table header is printed.
TEST(ProbsTable, ADirectoryIsNotReadableAsATable) {
    const HostRun run = runHost({"probs", "--table", "/"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("cannot read /"), std::string::npos) << run.err;
}

// Joins the wrapped sequence lines of a FASTA output, starting at index 1 to skip the ">" header.
std::string sequenceOf(const HostRun &run) {
    std::string bases;
    const auto lines = run.outLines();
    for (size_t i = 1; i < lines.size(); ++i) {
        bases += lines[i];
    }
    return bases;
}

// The 150 bases wrap at 60 per line, so the output is the header and lines of 60, 60 and 30.
TEST(SimulateCommand, ASeedGivesTheSameFastaEveryTime) {
    const HostRun first =
        runHost({"simulate", "--branch", "0.5", "--seed", "42", "--sites", "150"});
    const HostRun second =
        runHost({"simulate", "--branch", "0.5", "--seed", "42", "--sites", "150"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, second.out);
    const auto lines = first.outLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], ">cycle simulated branch=0.5 seed=42");
    EXPECT_EQ(lines[1].size(), 60u);
    EXPECT_EQ(lines[3].size(), 30u);
    EXPECT_TRUE(std::regex_match(sequenceOf(first), std::regex("[ACGT]{150}")));
}

TEST(SimulateCommand, WithoutASeedTheHeaderNamesTheSeedThatReproducesIt) {
    const HostRun run = runHost({"simulate", "--branch", "2", "--sites", "80"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::smatch seed;
    // Kept in a named string because the match results point into it and are read again below.
    const std::string header = run.outLines().at(0);
    ASSERT_TRUE(std::regex_match(header, seed, std::regex(">cycle simulated branch=2 seed=(\\d+)")))
        << header;
    // Compares the full output, header included, so the captured seed must reproduce the bases and
    // be reported unchanged.
    EXPECT_EQ(runHost({"simulate", "--branch", "2", "--sites", "80", "--seed", seed[1]}).out,
              run.out);
}

// A branch of zero allows no substitutions, so the output shows just how the input was read:
// letters raised to upper case, the space, line break and carriage return dropped, the name cut at
// its first space, and the second record ignored.
TEST(SimulateCommand, AZeroBranchCopiesTheFirstFastaRecordCaseInsensitively) {
    const std::string path = tarnwick_test::temporaryPath("fasta");
    tarnwick_test::writeWhole(path, ">first some description\nacgT\nGG CA\r\n>second\nTTTT\n");
    const HostRun run = runHost({"simulate", "--branch", "0", "--fasta", path, "--seed", "1"});
    std::remove(path.c_str());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, ">first simulated branch=0 seed=1\nACGTGGCA\n");
}

// Positions count from 1 through the whole record, not per line: in ACGT then ACNT, the N is 4 + 3
// = 7. A record without a name is called "the first record" instead.
TEST(SimulateCommand, RejectsFastaThatIsNotACGT) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {">r1\nACGT\nACNT\n", "record r1, position 7: letter 'N' is not A, C, G or T"},
        {">r2\n\n>r3\nACGT\n", "record r2 is empty"},
        {">r4\n", "record r4 is empty"},
        {"ACGT\n", "not FASTA"},
        {"", "not FASTA"},
        {">r5\nAC-T\n", "position 3: letter '-'"},
        {">\nAXGT\n", "the first record, position 2: letter 'X'"},
    };
    for (const auto &[input, mentions] : cases) {
        const std::string path = tarnwick_test::temporaryPath("fasta");
        tarnwick_test::writeWhole(path, input);
        expectRejected(runHost({"simulate", "--branch", "1", "--fasta", path}), mentions);
        std::remove(path.c_str());
    }
}

TEST(SimulateCommand, ADirectoryIsNotReadableAsFasta) {
    expectRejected(runHost({"simulate", "--branch", "1", "--fasta", "/"}), "cannot read /");
}

// Checks the first and last line of each block of 1000. The second number in the later block is
// held only to the range 1 to 4, not to a fixed value.
TEST(DemoCommand, PassesTheModulesTwoThousandLinesThrough) {
    const HostRun run = runHost({"demo"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = run.outLines();
    ASSERT_EQ(lines.size(), 2000u);
    EXPECT_EQ(lines[0], "n 1");
    EXPECT_EQ(lines[999], "n 4");
    EXPECT_TRUE(std::regex_match(lines[1000], std::regex("n 1 [1-4]")));
    EXPECT_TRUE(std::regex_match(lines[1999], std::regex("n 4 [1-4]")));
}

// Status 1 sets a module that fails to load apart from bad input, which gives 2. The probs
// arguments are valid, so the library path is what the run fails on.
TEST(HostModule, AModuleThatDoesNotLoadIsNamedWithStatusOne) {
    const HostRun run =
        runHost({"--library", "/nonexistent/libtarnwick.so", "probs", "1", "1", "1", "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("/nonexistent/libtarnwick.so"), std::string::npos) << run.err;
}

// Help that was asked for is a success, so it goes to standard output with status 0.
TEST(HostHelp, SaysWhatItComputes) {
    const HostRun run = runHost({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("site-pattern"), std::string::npos);
    EXPECT_NE(run.out.find("simulate --branch B"), std::string::npos);
}

}  // namespace
