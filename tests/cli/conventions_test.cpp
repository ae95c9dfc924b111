// The conventions of a command-line tool, held for every command: help and
// version, the forms of options and their refusals, failed writes, closed
// descriptors, and how the module to load is chosen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host.hpp"

namespace tarnwick_test {
namespace {

// Runs the host as a user would, through runHost, and judges a run by its exit status, its
// standard output and its standard error. A test builds an argument list, or a HostCall when the
// environment or a descriptor matters, and compares the HostRun that comes back. Refusals are
// data: BadCall rows feed one parameterised test, so a new refusal needs a row and no code. Status
// 2 stands for a refused command line or table, status 1 for a module that does not load or output
// that cannot be written. The help tests loop over this list, so a new command is held to them
// once it is named here.
const std::vector<std::string> kCommands = {"probs", "simulate", "demo", "count", "fit", "scan"};

TEST(HostHelp, EveryCommandHasHelpWithDashHDashDashHelpAndHelpCommand) {
    for (const std::string &command : kCommands) {
        SCOPED_TRACE(command);
        const HostRun dashH = runHost({command, "-h"});
        // The -h run is the reference for the comparisons below, so a failure here ends the test
        // instead of comparing against an error's output.
        ASSERT_EQ(dashH.status, 0) << dashH.err;
        // rfind with position 0 can match only at the start, so the result is 0 or npos: a prefix
        // test. The space after the command keeps a longer name from passing for it.
        EXPECT_EQ(dashH.out.rfind("usage: tarnwick " + command + " ", 0), 0u) << dashH.out;
        EXPECT_EQ(dashH.err, "");
        EXPECT_EQ(runHost({command, "--help"}).out, dashH.out);
        EXPECT_EQ(runHost({"help", command}).out, dashH.out);
        // Help wins over whatever else is wrong with the command line.
        EXPECT_EQ(runHost({command, "--no-such-option", "--help", "extra"}).out, dashH.out);
    }
}

TEST(HostHelp, TheHostsHelpNamesEveryCommand) {
    // One element has to spell out its type for the braced list to be deduced as an
    // initializer_list; the bare braces after it then convert to that type.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--help"}, {"-h"}, {"help"}}) {
        const HostRun run = runHost(args);
        ASSERT_EQ(run.status, 0);
        EXPECT_NE(run.out.find("site-pattern"), std::string::npos);
        for (const std::string &command : kCommands) {
            // Two spaces before the name and one after look for an indented entry of its own. A
            // mention in running prose, with a single space ahead, does not count.
            EXPECT_NE(run.out.find("  " + command + " "), std::string::npos) << command;
        }
    }
}

TEST(HostVersion, IsTheProjectsVersion) {
    // The second form puts the option after a command that is given no parameters, and still
    // expects status 0: the version is answered in place of running the command.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--version"}, {"probs", "--version"}}) {
        const HostRun run = runHost(args);
        EXPECT_EQ(run.status, 0);
        // The literals are joined at compile time, so TARNWICK_PROJECT_VERSION has to expand to a
        // string literal. The comparison is exact, with one line feed at the end.
        EXPECT_EQ(run.out, "tarnwick " TARNWICK_PROJECT_VERSION "\n");
        EXPECT_EQ(run.err, "");
    }
}

TEST(HostOptions, NameEqualsValueIsNameSpaceValue) {
    const TemporaryFile table("0.3,0.1,0.5,0.2\n");
    // Each pair holds the same call twice, first with `=` and then with spaces. The last one has
    // its option ahead of the command, so both forms are tried in that place too.
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> pairs = {
        {{"simulate", "--branch=0.5", "--seed=7", "--sites=120"},
         {"simulate", "--branch", "0.5", "--seed", "7", "--sites", "120"}},
        {{"probs", "--table=" + table.path()}, {"probs", "--table", table.path()}},
        {{"--library=" TARNWICK_MODULE_PATH, "demo"}, {"--library", TARNWICK_MODULE_PATH, "demo"}},
    };
    for (const auto &[equals, spaced] : pairs) {
        const HostRun a = runHost(equals);
        ASSERT_EQ(a.status, 0) << a.err;
        // Two runs that both wrote nothing would compare equal, so the first must have succeeded
        // and written something before the texts are compared.
        EXPECT_FALSE(a.out.empty());
        EXPECT_EQ(a.out, runHost(spaced).out);
    }
}

// Options may stand before the command as well as after it, and `--` ends
// them: what follows is an argument even when it looks like an option.
TEST(HostOptions, OptionsGoBeforeOrAfterTheCommandAndDoubleDashEndsThem) {
    const HostRun after = runHost({"simulate", "--branch", "0.5", "--seed", "7"});
    EXPECT_EQ(runHost({"--seed", "7", "simulate", "--branch", "0.5"}).out, after.out);
    // After `--` the arguments are '--table', 'x', '1' and '2', four as probs expects, and the
    // first of them is TAU. The refusal quoting '--table' shows that it arrived as an argument;
    // read as an option it would have taken 'x' as the table's path.
    expectRejected(runHost({"probs", "--", "--table", "x", "1", "2"}),
                   "TAU must be a number, not '--table'");
}

// Holds no state of its own; it ties the rows of the instantiations below to the one test body.
// Each instantiation needs a prefix that the others do not use.
class HostRefusal : public testing::TestWithParam<BadCall> {};

// Runs once for each row of each instantiation. `args` is the command line after the program's
// name and `mentions` a text that the refusal has to contain, so a row can quote just the part of
// the message that matters to it.
TEST_P(HostRefusal, GetsOneErrorLineAndStatusTwo) {
    expectRejected(runHost(GetParam().args), GetParam().mentions);
}

// Rows are numbered from 0 in the test names, so a row put in the middle renumbers those after it.
// A repeated option is refused even when both values agree and one stands before the command, as
// with the two --seed 1. An option that belongs to another command is refused on either side of
// the command. The count rows name a.fa but expect the option to be refused, so options are
// checked before the alignment is opened.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, HostRefusal,
    testing::Values(
        BadCall{{}, "no command given"}, BadCall{{"frobnicate"}, "unknown command 'frobnicate'"},
        BadCall{{"frobnicate", "--help"}, "no help on 'frobnicate'"},
        BadCall{{"help", "frobnicate"}, "no help on 'frobnicate'"},
        BadCall{{"--verbose", "probs"}, "unknown option '--verbose'"},
        BadCall{{"probs", "1", "1", "1", "1", "--colour"}, "unknown option '--colour'"},
        BadCall{{"probs", "1", "1", "1", "1", "--library"}, "--library needs a value"},
        BadCall{{"probs", "--library", "--trace", "1", "1", "1", "1"},
                "--library needs a value, not the option '--trace'"},
        BadCall{{"probs", "1", "1", "1", "1", "--trace", "--trace"}, "--trace is given twice"},
        BadCall{{"simulate", "--branch", "1", "--branch", "1"}, "--branch is given twice"},
        BadCall{{"--seed", "1", "simulate", "--branch", "1", "--seed=1"}, "--seed is given twice"},
        BadCall{{"probs", "1", "1", "1", "1", "--trace=yes"}, "--trace takes no value, not 'yes'"},
        BadCall{{"simulate", "--branch", "1", "--keep-trace"},
                "--keep-trace does not apply to simulate"},
        BadCall{{"--keep-trace", "simulate", "--branch", "1"},
                "--keep-trace does not apply to simulate"},
        BadCall{{"simulate", "--branch", "1", "--trace"}, "--trace does not apply to simulate"},
        BadCall{{"demo", "--trace"}, "--trace does not apply to demo"},
        BadCall{{"demo", "--keep-trace"}, "--keep-trace does not apply to demo"},
        BadCall{{"probs", "1", "1", "1", "1", "--seed", "3"}, "--seed does not apply to probs"},
        BadCall{{"probs", "1", "1", "1", "1", "--strict"}, "--strict does not apply to probs"},
        BadCall{{"count", "a.fa", "--trace"}, "--trace does not apply to count"},
        BadCall{{"count", "a.fa", "--library", "x.so"}, "--library does not apply to count"},
        BadCall{{"fit", "--counts", "1,2,3,4,5", "--keep-trace"},
                "--keep-trace does not apply to fit"},
        BadCall{{"fit", "--counts", "1,2,3,4,5", "--table", "x"}, "--table does not apply to fit"},
        BadCall{{"demo", "extra"}, "no arguments"}));

// The limits are tried one past their ends: 2147483648 is one more than the largest site count,
// 4294967296 one more than the largest seed. The twenty nines exceed even an unsigned 64-bit
// integer and are expected to fail as no positive whole number, not as too large. The value -1
// after --branch is read as a number and refused for its sign, where a known option in that place
// would count as a missing value.
INSTANTIATE_TEST_SUITE_P(
    Simulate, HostRefusal,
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
        BadCall{{"simulate", "--branch", "1", "--sites", "2147483648"},
                "too large (at most 2147483647)"},
        BadCall{{"simulate", "--branch", "1", "--seed", "-1"}, "--seed must be a whole number"},
        BadCall{{"simulate", "--branch", "1", "--seed", "4294967296"}, "from 0 to 4294967295"},
        BadCall{{"simulate", "--branch", "1", "--sites", "4", "--fasta", "x.fa"}, "not both"},
        BadCall{{"simulate", "--branch", "1", "--fasta", "/nonexistent.fa"},
                "cannot read /nonexistent.fa"},
        BadCall{{"simulate", "--branch", "1", "extra"}, "takes no argument 'extra'"}));

// Count and fit refuse a malformed command line before they count or fit.
INSTANTIATE_TEST_SUITE_P(
    CountAndFit, HostRefusal,
    testing::Values(
        BadCall{{"count"}, "count takes one ALIGNMENT, got 0"},
        BadCall{{"count", "a.fa", "b.fa"}, "got 2"},
        BadCall{{"count", "a.fa", "--format", "xml"}, "--format takes tsv or json, not 'xml'"},
        BadCall{{"count", "a.fa", "--taxa", "A,B"}, "--taxa takes three record names"},
        BadCall{{"count", "a.fa", "--taxa", "A,,C"}, "--taxa takes three record names"},
        BadCall{{"count", "a.fa", "--block-length", "0"}, "--block-length must be a positive"},
        BadCall{{"count", "a.fa", "--block-length", "10", "--loci"}, "exclude each other"},
        BadCall{{"fit"}, "fit takes one of ALIGNMENT, --counts"},
        BadCall{{"fit", "a.fa", "--counts", "1,2,3,4,5"}, "fit takes one of ALIGNMENT"},
        BadCall{{"fit", "--counts", "1,2,3,4,5", "--counts-table", "t.tsv"}, "fit takes one of"},
        BadCall{{"fit", "--counts", "1,2,3,4"}, "--counts takes five counts"},
        BadCall{{"fit", "--counts", "1,2,3,4,5,6"}, "not 6 in '1,2,3,4,5,6'"},
        BadCall{{"fit", "--counts", "1,2,x,4,5"}, "--counts nYXX must be a finite number >= 0"},
        BadCall{{"fit", "--counts", "1,2,-3,4,5"}, "not '-3'"},
        BadCall{{"fit", "--counts", "1,2,3,4,inf"}, "not 'inf'"},
        BadCall{{"fit", "--counts", "1,2,3,4,nan"}, "not 'nan'"},
        BadCall{{"fit", "--counts", "1,2,3,4, 5"}, "not ' 5'"},
        BadCall{{"fit", "--counts", "1,2,3,4,5", "--theta", "0.1", "--tau", "0.2"},
                "fit fixes at most one parameter, not --theta and --tau"},
        BadCall{{"fit", "--counts", "1,2,3,4,5", "--theta-root", "0.1", "--theta-inner", "0.2"},
                "not --theta-root and --theta-inner"},
        BadCall{{"fit", "--counts", "1,2,3,4,5", "--theta", "x"}, "--theta must be a number"},
        BadCall{{"fit", "--counts", "1,2,3,4,5", "--bootstrap", "100"},
                "--bootstrap needs a --seed"},
        BadCall{{"fit", "--counts", "1,2,3,4,5", "--seed", "1"}, "it needs --bootstrap"},
        BadCall{{"fit", "--counts", "1,2,3,4,5", "--bootstrap", "-1", "--seed", "1"},
                "--bootstrap must be a whole number from 0 to 2147483647"},
        BadCall{{"fit", "--counts", "1,2,3,4,5", "--bootstrap", "10", "--seed", "9007199254740993"},
                "--seed must be a whole number from 0 to 9007199254740992"},
        BadCall{{"fit", "--counts", "1,2,3,4,5", "--level", "high"}, "--level must be a number"},
        BadCall{{"fit", "--counts", "1,2,3,4,5", "--taxa", "A,B,C"},
                "--taxa applies to an ALIGNMENT"},
        BadCall{{"fit", "--counts", "1,2,3,4,5", "--loci"}, "--loci applies to an ALIGNMENT"},
        BadCall{{"fit", "--counts-table", "/nonexistent.tsv"}, "cannot read /nonexistent.tsv"}));

// A counts table is read like a parameter table and checked whole, before
// any data set is fitted.
// A table whose layout cannot be read (no rows, a header without the
// counts, a first row of the wrong width) is refused before any fit.
TEST(FitCountsTable, RefusesBadTablesBeforeFittingAnything) {
    // In turn: an empty table, a header that lacks one count column, a header that has all five
    // but repeats one, and a table without a header, whose first line is taken as data and has
    // four fields where five are needed.
    const std::pair<std::string, std::string> cases[] = {
        {"", "holds no rows of counts"},
        {"id\tnXXX\tnXXY\tnYXX\tnXYX\n", "the header names no column 'nXYZ'"},
        {"nXXX,nXXY,nYXX,nXYX,nXYZ,nXXX\n", "names column 'nXXX' twice"},
        {"1,2,3,4\n", "line 1: 4 fields, expected 5 count columns"},
    };
    for (const auto &[text, mentions] : cases) {
        SCOPED_TRACE(text);
        const TemporaryFile table(text);
        expectRejected(runHost({"fit", "--counts-table", table.path()}), mentions);
    }
}

// Output that cannot be written ends the run with the reason and status 1,
// whatever was being written.
TEST(HostWrites, AFullDeviceIsAFailureWithItsReason) {
    const TemporaryFile table("0.3,0.1,0.5,0.2\n0.4,0.1,0.5,0.2\n");
    // Short output can sit in a stream's buffer until the last flush, so a failed write may show
    // up only there and not at the print that caused it. The calls range from one line of version
    // text to a simulation of 200000 sites, to cover failures at the end of a run and in the
    // middle of one.
    const std::vector<std::vector<std::string>> calls = {
        {"--help"},
        {"probs", "--help"},
        {"--version"},
        {"probs", "0.3", "0.1", "0.5", "0.2"},
        {"probs", "0.3", "0.1", "0.5", "0.2", "--keep-trace"},
        {"probs", "--table", table.path()},
        {"probs", "--table", table.path(), "--trace"},
        {"simulate", "--branch", "0.5", "--seed", "1"},
        {"simulate", "--branch", "0.5", "--seed", "1", "--sites", "200000"},
        {"demo"},
    };
    for (const auto &args : calls) {
        HostCall call;
        call.args = args;
        // On Linux /dev/full opens like any file, but a write to it fails with ENOSPC. The reason
        // looked for below is the system's text for that error.
        call.outputPath = "/dev/full";
        const HostRun run = runHost(call);
        // Some calls are a single word, so the second is added to the label only where there is
        // one.
        SCOPED_TRACE(testing::Message() << args[0] << (args.size() > 1 ? " " + args[1] : ""));
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    }
}

// Started with standard error closed, the host never lets the trace lines
// it routes to "standard error" fall into its results, nor its results into
// a file it opens.
TEST(HostWrites, AClosedStandardErrorKeepsTraceLinesOutOfTheResults) {
    const TemporaryFile table("0.3,0.1,0.5,0.2\n0.4,0.1,0.5,0.2\n");
    const std::vector<std::vector<std::string>> calls = {
        {"probs", "0.3", "0.1", "0.5", "0.2", "--trace"},
        {"probs", "--table", table.path(), "--trace"},
        {"probs", "--table", table.path()},
    };
    for (const auto &args : calls) {
        HostCall call;
        call.args = args;
        // A newly opened file gets the lowest free descriptor. With 0 and 1 in use and 2 closed,
        // the table would be opened as descriptor 2, and whatever is written to standard error
        // would land in it.
        call.errorClosed = true;
        const HostRun run = runHost(call);
        EXPECT_EQ(run.status, 0);
        const auto lines = run.outLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], kProbsHeader);
        EXPECT_EQ(traceLinesIn(lines), 0u) << run.out;
        // A header and one result make 2 lines; the table has two rows and makes 3. Here args[1]
        // is either '--table' or the first parameter.
        EXPECT_EQ(lines.size(), args[1] == "--table" ? 3u : 2u) << run.out;
    }
    // Reads the table back to show that no trace line was written into it through a reused
    // descriptor 2.
    EXPECT_EQ(tarnwick_test::readWhole(table.path()), "0.3,0.1,0.5,0.2\n0.4,0.1,0.5,0.2\n");
}

// Started with standard output closed, the results cannot be written: a
// failure, not a silent success, and no file the host opens takes their place.
TEST(HostWrites, AClosedStandardOutputIsAFailure) {
    const TemporaryFile table("0.3,0.1,0.5,0.2\n");
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"probs", "0.3", "0.1", "0.5", "0.2"},
          {"probs", "--table", table.path()},
          {"simulate", "--branch", "1", "--seed", "1"}}) {
        HostCall call;
        call.args = args;
        // With descriptor 1 free, the next file opened could take its number and receive the
        // results. Writing to the closed descriptor has to fail instead, with the system's text
        // for EBADF.
        call.outputClosed = true;
        const HostRun run = runHost(call);
        EXPECT_EQ(run.status, 1) << args[1];
        EXPECT_NE(run.err.find("Bad file descriptor"), std::string::npos) << run.err;
    }
    // The table keeps its contents, so the results of the second call did not go into the file it
    // was reading.
    EXPECT_EQ(tarnwick_test::readWhole(table.path()), "0.3,0.1,0.5,0.2\n");
}

TEST(HostModule, AModuleThatDoesNotLoadIsNamedWithStatusOne) {
    const HostRun run =
        runHost({"--library", "/nonexistent/libtarnwick.so", "probs", "1", "1", "1", "1"});
    // The command line is well formed, so this is a failure of the run, status 1, and not a
    // refusal with status 2.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("/nonexistent/libtarnwick.so"), std::string::npos) << run.err;
}

// --library names the module even when TARNWICK_LIBRARY names another; the
// variable counts only without the option.
TEST(HostModule, TheLibraryOptionWinsOverTheEnvironment) {
    // One way to name the module: what the option says, what the variable says, and the status
    // expected of every command run with them.
    struct Choice {
        const char *what;
        std::vector<std::string> options;
        const char *environment;
        int status;
    };
    // The first two rows set option and variable against each other both ways round, so that
    // neither a variable that wins nor an option that is ignored can pass. The last two leave out
    // the option, where the variable decides.
    const Choice choices[] = {
        {"option good, variable bad",
         {"--library", TARNWICK_MODULE_PATH},
         "/nonexistent/env.so",
         0},
        {"option bad, variable good",
         {"--library", "/nonexistent/option.so"},
         TARNWICK_MODULE_PATH,
         1},
        {"variable bad alone", {}, "/nonexistent/env.so", 1},
        {"variable good alone", {}, TARNWICK_MODULE_PATH, 0},
    };
    for (const Choice &c : choices) {
        SCOPED_TRACE(c.what);
        // Three commands that use the module, each with the fewest arguments it needs; demo takes
        // none.
        for (const char *command : {"probs", "simulate", "demo"}) {
            HostCall call;
            call.args = c.options;
            call.args.push_back(command);
            // `command` is a char pointer, and == on two pointers would compare addresses, hence
            // the std::string.
            if (std::string(command) == "probs") {
                call.args.insert(call.args.end(), {"0.3", "0.1", "0.5", "0.2"});
            } else if (std::string(command) == "simulate") {
                call.args.insert(call.args.end(), {"--branch", "1", "--seed", "1"});
            }
            call.environment = {{"TARNWICK_LIBRARY", std::string(c.environment)}};
            const HostRun run = runHost(call);
            EXPECT_EQ(run.status, c.status) << command << ": " << run.err;
            if (c.status != 0) {
                // In each row that expects a failure just one of the paths given lies under
                // /nonexistent/, so this prefix is enough to tell that the message names the
                // module that was chosen.
                EXPECT_NE(run.err.find("/nonexistent/"), std::string::npos) << run.err;
            }
        }
    }
}

}  // namespace
}  // namespace tarnwick_test
