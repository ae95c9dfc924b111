// tarnwick scan: the library's scan through the command line, in its three
// formats, its refusals, and the genome-wide fit beside the rows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host.hpp"
#include "json.hpp"

namespace tarnwick_test {
namespace {

// Runs scan on one compressed example alignment and compares what the command prints, byte for
// byte, with the file that libraryScan gets from the library entry in this process. Further checks
// then pin the shape of that text: line counts, first columns, track lines and colours. These
// literal numbers depend on the example, which holds 600000 sites, so another example file would
// need new ones. Other tests cover overlapping windows, streamed rows with a separate genome file,
// variant calls as input, and calls that must be refused with a message naming the cause.
const std::string kExample = TARNWICK_SOURCE_DIR "/docs/examples/scan_example.maf.gz";

// The scan of the library's entry, written to a file, as the host should
// pass it on.
std::string libraryScan(const std::string &window, int subBlocks, int format,
                        const std::string &field = "") {
    // temporaryPath has already created this file empty; the library writes its scan there, and it
    // is removed once its text has been read.
    const std::string output = temporaryPath("scan");
    const char *path = kExample.c_str();
    // Stands for the text arguments that are left out. The entry takes the address of a char
    // pointer, so a named variable is needed rather than a literal.
    const char *empty = "";
    const char *windowText = window.c_str();
    const char *fieldText = field.c_str();
    const char *out = output.c_str();
    const int keepFiltered = 0;
    const double sites = 0.0;
    // The JSON, bedGraph and BED runs below pass no --threads, so their comparison with this call
    // relies on output that does not depend on the number of threads.
    const int threads = 2;
    const int stream = 0;
    const int progress = 0;
    int status = 0;
    char message[TARNWICK_MESSAGE_SIZE] = "";
    const int messageSize = sizeof message;
    tarnwick_scan(&path, &empty, &empty, &empty, &empty, &keepFiltered, nullptr, nullptr, nullptr,
                  nullptr, &windowText, &empty, &sites, &subBlocks, &threads, &format, &fieldText,
                  &stream, &progress, &out, &empty, nullptr, nullptr, &status, message,
                  &messageSize);
    // Not an ASSERT, since the function returns a string; after a failure the file is still read
    // and removed, and the comparison in the caller fails as well if the text differs.
    EXPECT_EQ(status, TARNWICK_OK) << message;
    const std::string text = readWhole(output);
    std::remove(output.c_str());
    return text;
}

TEST(ScanCommand, WritesTheLibrarysRowsWithBedColumnsFirst) {
    const HostRun run =
        runHost({"scan", kExample, "--window", "20kb", "--sub-blocks", "10", "--threads", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Standard error is not a terminal here: no progress line.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, libraryScan("20kb", 10, TARNWICK_SCAN_TSV));
    const std::vector<std::string> lines = run.outLines();
    // The header and 600000 / 20000 = 30 windows.
    ASSERT_EQ(lines.size(), 31U);
    EXPECT_EQ(lines[0].rfind("chrom\tstart\tend\tshort\tsites\t", 0), 0U) << lines[0];
    EXPECT_EQ(fields(lines[1])[0], "chr1");
    // Positions are those of BED, counted from 0 with the end left out, so the first 20 kb window
    // is 0 to 20000.
    EXPECT_EQ(fields(lines[1])[1], "0");
    EXPECT_EQ(fields(lines[1])[2], "20000");
}

TEST(ScanCommand, WritesJsonLinesAndABedGraphOfOneColumn) {
    const HostRun json = runHost({"scan", kExample, "--window", "50kb", "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    // A sub-block count of -1 stands for the option being left out, as it is on this command line.
    EXPECT_EQ(json.out, libraryScan("50kb", -1, TARNWICK_SCAN_JSON));
    const std::vector<std::string> lines = json.outLines();
    // 600000 / 50000 = 12 windows, then one last line that holds the genome-wide fit under its own
    // key.
    ASSERT_EQ(lines.size(), 13U);
    const Json first = JsonReader::parse(lines[0]);
    EXPECT_EQ(first["chrom"].text, "chr1");
    // The kind is checked because a window without an estimate could not be told from a number by
    // its key alone.
    EXPECT_TRUE(first["tau"].kind == Json::Kind::kNumber);
    const Json genome = JsonReader::parse(lines.back());
    EXPECT_EQ(genome["genome"]["sites"].number, 600000.0);

    const HostRun track =
        runHost({"scan", kExample, "--window", "50kb", "--format", "bedgraph", "--field", "ils"});
    ASSERT_EQ(track.status, 0) << track.err;
    EXPECT_EQ(track.out, libraryScan("50kb", -1, TARNWICK_SCAN_BEDGRAPH, "ils"));
    EXPECT_EQ(track.outLines()[0].rfind("track type=bedGraph name=\"tarnwick ils\"", 0), 0U);
    for (size_t i = 1; i < track.outLines().size(); ++i) {
        EXPECT_EQ(fields(track.outLines()[i]).size(), 4U) << track.outLines()[i];
    }
}

TEST(ScanCommand, ABedListsTheOutlierWindowsColouredByKind) {
    const HostRun bed = runHost({"scan", kExample, "--window", "20kb", "--format", "bed"});
    ASSERT_EQ(bed.status, 0) << bed.err;
    EXPECT_EQ(bed.out, libraryScan("20kb", -1, TARNWICK_SCAN_BED));
    const std::vector<std::string> lines = bed.outLines();
    // The track line and four windows: each of the two planted stretches is 40 kb long and so
    // fills two windows of 20 kb.
    ASSERT_EQ(lines.size(), 5U);
    EXPECT_EQ(lines[0].rfind("track name=\"tarnwick outliers\"", 0), 0U) << lines[0];
    // The planted low tau on chr1:120-160 kb, the gene flow on chr2:160-200 kb.
    const struct {
        const char *chrom;
        const char *start;
        const char *kinds;
        const char *colour;
    } expected[] = {{"chr1", "120000", "low_tau", "31,90,200"},
                    {"chr1", "140000", "low_tau", "31,90,200"},
                    {"chr2", "160000", "low_tau,D_positive", "128,0,160"},
                    {"chr2", "180000", "low_tau,D_positive", "128,0,160"}};
    // Columns follow BED: name in 3, score in 4 with 1000 as its ceiling, the thick part in 6 and
    // 7, colour in 8. The thick part must equal the window itself, so that a browser draws the
    // whole window thick.
    for (size_t i = 0; i < 4; ++i) {
        const std::vector<std::string> f = fields(lines[i + 1]);
        ASSERT_EQ(f.size(), 9U) << lines[i + 1];
        EXPECT_EQ(f[0], expected[i].chrom);
        EXPECT_EQ(f[1], expected[i].start);
        EXPECT_EQ(f[3], expected[i].kinds);
        EXPECT_GT(std::stoi(f[4]), 100) << "score of q < 0.05";
        EXPECT_LE(std::stoi(f[4]), 1000);
        EXPECT_EQ(f[6], f[1]);
        EXPECT_EQ(f[7], f[2]);
        EXPECT_EQ(f[8], expected[i].colour);
    }
    // Outliers are picked with genome-wide values, which streamed rows leave as NA, so this format
    // and --stream are refused together.
    expectRejected(runHost({"scan", kExample, "--window", "20kb", "--format", "bed", "--stream"}),
                   "streamed");
}

TEST(ScanCommand, ABedGraphOfOverlappingWindowsGivesEachItsMiddleStep) {
    // Windows of 50 kb every 20 kb overlap, but a bedGraph gives a position one value, so a window
    // is drawn as its middle 20 kb. The window 0 to 50000 becomes 15000 to 35000 and the next,
    // 20000 to 70000, becomes 35000 to 55000, which leaves neither gap nor overlap.
    const HostRun track =
        runHost({"scan", kExample, "--window", "50kb", "--step", "20kb", "--format", "bedgraph"});
    ASSERT_EQ(track.status, 0) << track.err;
    const std::vector<std::string> lines = track.outLines();
    ASSERT_GT(lines.size(), 20U);
    // Starts empty, so the first row takes the branch for a new chromosome and end is not compared
    // before it has been set from a row.
    std::string chrom;
    long long end = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = fields(lines[i]);
        const long long from = std::stoll(f[1]);
        const long long to = std::stoll(f[2]);
        if (f[0] == chrom) {
            EXPECT_EQ(from, end) << lines[i];
        } else {
            // The first window's middle step, (50 kb - 20 kb) / 2 in.
            EXPECT_EQ(from, 15000) << lines[i];
        }
        // An upper bound rather than an equality, so a shorter step is accepted.
        EXPECT_LE(to - from, 20000) << lines[i];
        chrom = f[0];
        end = to;
    }
}

TEST(ScanCommand, StreamedRowsLeaveTheGenomeWideColumnsOutAndTheGenomeFileHoldsThem) {
    const std::string genomeFile = temporaryPath("genome");
    // --stream writes rows before the scan is complete, so values that need the other windows
    // cannot be in them; --genome names the file for the genome-wide fit.
    const HostRun run = runHost({"scan", kExample, "--window", "100kb", "--stream", "--quiet",
                                 "--genome", genomeFile, "--threads", "3"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> header = fields(run.outLines()[0]);
    const std::vector<std::string> row = fields(run.outLines()[1]);
    for (size_t i = 0; i < header.size(); ++i) {
        // These columns compare a window with the rest of the genome, whereas tau below comes from
        // the window itself and must be present.
        if (header[i] == "tau_z" || header[i] == "tau_q" || header[i] == "D_q") {
            EXPECT_EQ(row[i], "NA") << header[i];
        }
        if (header[i] == "tau") {
            EXPECT_NE(row[i], "NA");
        }
    }
    const std::vector<std::string> genome = lines(readWhole(genomeFile));
    std::remove(genomeFile.c_str());
    ASSERT_EQ(genome.size(), 2U);
    // The genome file repeats the header of the rows, so its one row can be read with the same
    // column names.
    EXPECT_EQ(genome[0], run.outLines()[0]);
    // In the columns chrom, start, end, short and sites: a genome row has no position, is not
    // short, and counts the 600000 sites.
    EXPECT_EQ(genome[1].rfind("genome\tNA\tNA\t0\t600000\t", 0), 0U) << genome[1];
}

TEST(ScanCommand, ScansVariantCallsWithTheirCallableRegions) {
    const std::string calls = TARNWICK_SOURCE_DIR "/docs/examples/apes.vcf.gz";
    const std::string samples = TARNWICK_SOURCE_DIR "/docs/examples/apes_samples.tsv";
    const std::string callable = TARNWICK_SOURCE_DIR "/docs/examples/apes_callable.bed";
    const HostRun run = runHost({"scan", calls, "--samples", samples, "--callable", callable,
                                 "--window", "20kb", "--threads", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The header and at least two windows.
    ASSERT_GE(run.outLines().size(), 3U);
    EXPECT_EQ(fields(run.outLines()[1])[0], "chr1");
    // Without the callable regions the invariant sites are unknown.
    expectRejected(runHost({"scan", calls, "--samples", samples, "--window", "20kb"}),
                   "--callable");
}

TEST(ScanCommand, RefusesWhatItCannotScan) {
    // Pairs a call with a piece of text its error must contain, so that it is refused for the
    // intended reason and not for another. Numbers are printed back in the program's own form:
    // 1e200 on the command line is 1e+200 in the message.
    const struct {
        std::vector<std::string> args;
        const char *mentions;
    } cases[] = {
        {{"scan", kExample}, "--window"},
        {{"scan", kExample, "--window", "10kb", "--window-sites", "500"}, "not both"},
        {{"scan", kExample, "--window", "10kb", "--field", "tau"}, "bedgraph"},
        {{"scan", kExample, "--window", "10kb", "--format", "text"}, "bedgraph"},
        {{"scan", kExample, "--window", "10kb", "--format", "bedgraph", "--field", "chrom"},
         "chrom"},
        {{"scan", kExample, "--window", "10kb", "--step", "20kb"}, "step"},
        {{"scan", kExample, "--window", "10kb", "--sub-blocks", "1"}, "sub-blocks"},
        {{"scan", kExample, "--window", "10kb", "--threads", "0"}, "--threads"},
        {{"scan", kExample, "--window", "10kb", "--theta", "-1"}, "theta"},
        {{"scan", kExample, "--window", "10kb", "--theta-root", "1e-200"},
         "where the probabilities are accurate, not --theta-root 1e-200"},
        {{"scan", kExample, "--window", "10kb", "--theta-inner", "1e200"},
         "where the probabilities are accurate, not --theta-inner 1e+200"},
        {{"scan", kExample, "--window", "10kb", "--theta", "0.01", "--t12", "0.01"}, "--t12"},
        {{"scan", kExample, "--window", "10kb", "--loci"}, "--loci"},
        {{"scan", kExample, "--window", "10kb", "--region", "chr9"}, "chr9"},
        {{"scan", "/nonexistent/genome.maf", "--window", "10kb"}, "genome.maf"},
        {{"scan", kExample, kExample, "--window", "10kb"}, "one INPUT"},
    };
    for (const auto &c : cases) {
        // The last argument labels a failure, which tells the cases apart better than their common
        // beginning.
        SCOPED_TRACE(c.args.back());
        expectRejected(runHost(c.args), c.mentions);
    }
}

}  // namespace
}  // namespace tarnwick_test
