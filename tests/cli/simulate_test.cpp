// tarnwick simulate and demo: the module's simulation from the host's seed,
// and what the host says about the draw's resolution on short branches.
#include <gtest/gtest.h>

#include <charconv>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "host.hpp"

namespace tarnwick_test {
namespace {

using SimnucleotidesFn = void(const int *, const int *, const double *, int *);

// Runs the host's simulate and demo commands and checks their status, output and messages. For a
// seeded cycle the expected bases come from the module itself: moduleCycle seeds the C library's
// generator and calls simnucleotides in this process, and sequenceOf joins the host's printed
// lines for the comparison. The warning test likewise takes its expectation from
// tarnwick_draw_resolution, so it holds no list of which branches are too short. Tests of FASTA
// input compare with literal text, using a zero branch so that the bases come back unchanged.
std::string sequenceOf(const HostRun &run) {
    std::string bases;
    const auto lines = run.outLines();
    // Starts at 1 to skip the header; a run without output gives an empty string.
    for (size_t i = 1; i < lines.size(); ++i) {
        bases += lines[i];
    }
    return bases;
}

// The module's simulation of the ACGT cycle of `sites` after srand(seed), in
// this process: what the host must write.
std::string moduleCycle(unsigned seed, int sites, double branch) {
    // Looked up on the first call and kept for the later ones.
    static SimnucleotidesFn *const simnucleotides =
        module().get<SimnucleotidesFn>("simnucleotides");
    std::vector<int> codes(static_cast<size_t>(sites));
    // The codes run 1, 2, 3, 4, 1, ...: site 5 has i = 4 and code 4 % 4 + 1 = 1, an A again.
    for (int i = 0; i < sites; ++i) {
        codes[static_cast<size_t>(i)] = i % 4 + 1;
    }
    // Seeded directly before the call: a draw from rand in between would shift the whole sequence.
    std::srand(seed);
    // The same array is source and result, so the simulated codes replace the cycle in place.
    simnucleotides(codes.data(), &sites, &branch, codes.data());
    std::string bases;
    for (const int code : codes) {
        bases.push_back("ACGT"[code - 1]);
    }
    return bases;
}

// The branch stays text, so the host gets the spelling the test chose, such as 1e-6. Tests append
// further options to the result.
std::vector<std::string> simulateArgs(const std::string &seed, int sites,
                                      const std::string &branch) {
    return {"simulate", "--branch", branch, "--seed", seed, "--sites", std::to_string(sites)};
}

// Long enough that the host simulates the cycle in several pieces.
constexpr int kManySites = 200003;

TEST(SimulateCommand, TheCodesAreTheModulesAfterSrandOfTheSeedAndOtherSeedsGiveOthers) {
    // 4294967295 is the largest 32-bit unsigned value: a host that narrowed the seed to a signed
    // int would fail here.
    for (const unsigned seed : {1u, 42u, 4294967295u}) {
        // 200003 is a multiple of neither 4 nor 60, so the last cycle and the last output line are
        // both cut short.
        for (const int sites : {150, kManySites}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << sites << " sites");
            const HostRun run = runHost(simulateArgs(std::to_string(seed), sites, "0.5"));
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.outLines().at(0),
                      ">cycle simulated branch=0.5 seed=" + std::to_string(seed));
            EXPECT_EQ(sequenceOf(run), moduleCycle(seed, sites, 0.5));
        }
    }
    // The equality above would also hold if the module ignored its seed; this comparison rules
    // that out.
    EXPECT_NE(sequenceOf(runHost(simulateArgs("1", 150, "0.5"))),
              sequenceOf(runHost(simulateArgs("2", 150, "0.5"))));
}

TEST(SimulateCommand, WritesSixtyBasesALine) {
    const HostRun run = runHost(simulateArgs("42", 150, "0.5"));
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = run.outLines();
    // Header plus 60 + 60 + 30 bases. The assertion stops the test before the indexing below could
    // run past the end.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].size(), 60u);
    EXPECT_EQ(lines[2].size(), 60u);
    EXPECT_EQ(lines[3].size(), 30u);
}

TEST(SimulateCommand, WithoutASeedTheHeaderNamesTheSeedThatReproducesIt) {
    const HostRun run = runHost({"simulate", "--branch", "2", "--sites", "80"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::smatch seed;
    // A named string, because the match holds iterators into it and seed[1] is read further down.
    const std::string header = run.outLines().at(0);
    ASSERT_TRUE(std::regex_match(header, seed, std::regex(">cycle simulated branch=2 seed=(\\d+)")))
        << header;
    // Compares the whole output, so the header must repeat the seed as well as the bases.
    EXPECT_EQ(runHost({"simulate", "--branch", "2", "--sites", "80", "--seed", seed[1]}).out,
              run.out);
}

TEST(SimulateCommand, TheCycleHasOneThousandSitesByDefault) {
    const HostRun run = runHost({"simulate", "--branch", "0.5", "--seed", "9"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(sequenceOf(run), moduleCycle(9, 1000, 0.5));
}

// 2^31 - 1 sites, the most the module counts, are taken: the host starts
// writing them and is stopped by the pipe closed after the first lines.
TEST(SimulateCommand, TakesTheLargestSiteCountTheModuleCounts) {
    HostCall call;
    call.args = simulateArgs("3", INT_MAX, "0.5");
    call.outputThroughPipe = true;
    // 65536 bytes are enough for the check at the end: 6000 bases fill 100 lines of 61 bytes, 6100
    // bytes after the header.
    call.outputBytesToRead = 1 << 16;
    const HostRun run = runHost(call);
    // Either the signal ends the host, reported as 128 plus its number, or the host sees the
    // failed write and exits with 1.
    EXPECT_TRUE(run.status == 128 + SIGPIPE || run.status == 1) << run.status << ": " << run.err;
    EXPECT_EQ(run.err.find("too large"), std::string::npos) << run.err;
    ASSERT_FALSE(run.outLines().empty());
    EXPECT_EQ(run.outLines()[0], ">cycle simulated branch=0.5 seed=3");
    // A prefix can be compared because the draws go site by site: the first 6000 do not depend on
    // how many follow.
    EXPECT_EQ(sequenceOf(run).substr(0, 6000), moduleCycle(3, 6000, 0.5));
}

TEST(SimulateCommand, AZeroBranchCopiesTheFirstFastaRecordCaseInsensitively) {
    // Mixes lower case, an inner blank and a CRLF: acgT and GG CA must join to the eight bases
    // ACGTGGCA, and the second record must not appear.
    const TemporaryFile fasta(">first some description\nacgT\nGG CA\r\n>second\nTTTT\n");
    const HostRun run =
        runHost({"simulate", "--branch", "0", "--fasta", fasta.path(), "--seed", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, ">first simulated branch=0 seed=1\nACGTGGCA\n");
}

// The record's name is the header up to its first blank, whatever ends the
// lines: never a carriage return.
TEST(SimulateCommand, ARecordNameHoldsNoLineEnd) {
    const std::pair<const char *, std::string> cases[] = {
        {"CRLF", ">rec1\r\nACGT\r\nAC\r\n"},
        {"CR", ">rec1\rACGT\rAC\r"},
        {"LF, no end on the last line", ">rec1\nACGT\nAC"},
        {"byte-order mark", "\xEF\xBB\xBF>rec1\nACGTAC\n"},
    };
    for (const auto &[what, text] : cases) {
        SCOPED_TRACE(what);
        const TemporaryFile fasta(text);
        const HostRun run =
            runHost({"simulate", "--branch", "0", "--fasta", fasta.path(), "--seed", "1"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, ">rec1 simulated branch=0 seed=1\nACGTAC\n");
    }
}

TEST(SimulateCommand, RefusesFastaThatIsNotACGT) {
    // The second text is a part of the expected message. Positions count letters through the
    // record, not columns: the N is third on its line but follows four letters, hence position 7.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {">r1\nACGT\nACNT\n", "line 3, record r1, position 7: letter 'N' is not A, C, G or T"},
        {">r2\n\n>r3\nACGT\n", "record r2 is empty"},
        {">r4\n", "record r4 is empty"},
        {"ACGT\n", "not FASTA: the first record must start with '>', not 'ACGT'"},
        {"", "not FASTA"},
        {">r5\nAC-T\n", "position 3: letter '-'"},
        {">\nAXGT\n", "the first record, position 2: letter 'X'"},
        {">r6\nAC\x01T\n", "position 3: letter '\\x01'"},
    };
    for (const auto &[input, mentions] : cases) {
        const TemporaryFile fasta(input);
        expectRejected(runHost({"simulate", "--branch", "1", "--fasta", fasta.path()}), mentions);
    }
}

TEST(SimulateCommand, ADirectoryIsNotReadableAsFasta) {
    expectRejected(runHost({"simulate", "--branch", "1", "--fasta", "/"}), "cannot read /");
}

// Without a precision, to_chars writes the fewest digits that read back as the same double, so
// 1e-4 becomes 1e-04.
std::string shortest(double value) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// A fraction, not a percentage: 0.01 stands for 1 %.
double drawResolution(double branch) {
    double error = -1.0;
    tarnwick_draw_resolution(&branch, &error);
    return error;
}

// Where the draw's 2^-15 steps move a transition probability by more than
// 1 % of its value, simulate warns on standard error and --strict refuses;
// elsewhere both are silent.
TEST(SimulateCommand, WarnsOnBranchesTooShortForTheDrawAndRefusesThemWithStrict) {
    int warned = 0;
    int silent = 0;
    for (const char *branch : {"1e-6", "1e-4", "0.001", "0.1", "0.5", "3", "0"}) {
        SCOPED_TRACE(branch);
        const double error = drawResolution(std::strtod(branch, nullptr));
        const std::vector<std::string> args = simulateArgs("5", 100, branch);
        const HostRun run = runHost(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(sequenceOf(run).size(), 100u);
        std::vector<std::string> strictArgs = args;
        strictArgs.push_back("--strict");
        const HostRun strict = runHost(strictArgs);
        if (error > 0.01) {
            ++warned;
            ASSERT_EQ(run.errLines().size(), 1u) << run.err;
            // The trailing blank makes the number match as a whole, not as the start of a longer
            // one.
            const std::string named = "tarnwick: warning: at branch length " +
                                      shortest(std::strtod(branch, nullptr)) + " ";
            EXPECT_EQ(run.err.rfind(named, 0), 0u) << run.err;
            char percent[32];
            // Whole percents from 10 % up, two significant digits below: 0.25 gives "25 %" and
            // 0.034 gives "3.4 %".
            std::snprintf(percent, sizeof percent, error >= 0.1 ? "%.0f %%" : "%.2g %%",
                          error * 100);
            EXPECT_NE(run.err.find(std::string("by ") + percent + " of its"), std::string::npos)
                << run.err;
            expectRejected(strict, "--strict");
        } else {
            ++silent;
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(strict.status, 0) << strict.err;
            // On a branch that passes, --strict must leave the output unchanged.
            EXPECT_EQ(strict.out, run.out);
        }
    }
    // Both arms must have run, or the loop would pass without testing one of them.
    EXPECT_GT(warned, 0);
    EXPECT_GT(silent, 0);
}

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

}  // namespace
}  // namespace tarnwick_test
