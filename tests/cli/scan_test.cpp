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

const std::string kExample = TARNWICK_SOURCE_DIR "/docs/examples/scan_example.maf.gz";

// The scan of the library's entry, written to a file, as the host should
// pass it on.
std::string libraryScan(const std::string &window, int subBlocks, int format,
                        const std::string &field = "") {
    const std::string output = temporaryPath("scan");
    const char *path = kExample.c_str();
    const char *empty = "";
    const char *windowText = window.c_str();
    const char *fieldText = field.c_str();
    const char *out = output.c_str();
    const int keepFiltered = 0;
    const double sites = 0.0;
    const int threads = 2;
    const int stream = 0;
    const int progress = 0;
    int status = 0;
    char message[TARNWICK_MESSAGE_SIZE] = "";
    const int messageSize = sizeof message;
    tarnwick_scan(&path, &empty, &empty, &empty, &empty, &keepFiltered, &windowText, &empty, &sites,
                  &subBlocks, &threads, &format, &fieldText, &stream, &progress, &out, &empty,
                  nullptr, nullptr, &status, message, &messageSize);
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
    ASSERT_EQ(lines.size(), 31U);
    EXPECT_EQ(lines[0].rfind("chrom\tstart\tend\tshort\tsites\t", 0), 0U) << lines[0];
    EXPECT_EQ(fields(lines[1])[0], "chr1");
    EXPECT_EQ(fields(lines[1])[1], "0");
    EXPECT_EQ(fields(lines[1])[2], "20000");
}

TEST(ScanCommand, WritesJsonLinesAndABedGraphOfOneColumn) {
    const HostRun json = runHost({"scan", kExample, "--window", "50kb", "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out, libraryScan("50kb", -1, TARNWICK_SCAN_JSON));
    const std::vector<std::string> lines = json.outLines();
    ASSERT_EQ(lines.size(), 13U);
    const Json first = JsonReader::parse(lines[0]);
    EXPECT_EQ(first["chrom"].text, "chr1");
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

TEST(ScanCommand, StreamedRowsLeaveTheGenomeWideColumnsOutAndTheGenomeFileHoldsThem) {
    const std::string genomeFile = temporaryPath("genome");
    const HostRun run = runHost({"scan", kExample, "--window", "100kb", "--stream", "--quiet",
                                 "--genome", genomeFile, "--threads", "3"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> header = fields(run.outLines()[0]);
    const std::vector<std::string> row = fields(run.outLines()[1]);
    for (size_t i = 0; i < header.size(); ++i) {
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
    EXPECT_EQ(genome[0], run.outLines()[0]);
    EXPECT_EQ(genome[1].rfind("genome\tNA\tNA\t0\t600000\t", 0), 0U) << genome[1];
}

TEST(ScanCommand, ScansVariantCallsWithTheirCallableRegions) {
    const std::string calls = TARNWICK_SOURCE_DIR "/docs/examples/apes.vcf.gz";
    const std::string samples = TARNWICK_SOURCE_DIR "/docs/examples/apes_samples.tsv";
    const std::string callable = TARNWICK_SOURCE_DIR "/docs/examples/apes_callable.bed";
    const HostRun run = runHost({"scan", calls, "--samples", samples, "--callable", callable,
                                 "--window", "20kb", "--threads", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_GE(run.outLines().size(), 3U);
    EXPECT_EQ(fields(run.outLines()[1])[0], "chr1");
    // Without the callable regions the invariant sites are unknown.
    expectRejected(runHost({"scan", calls, "--samples", samples, "--window", "20kb"}),
                   "--callable");
}

TEST(ScanCommand, RefusesWhatItCannotScan) {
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
        {{"scan", kExample, "--window", "10kb", "--loci"}, "--loci"},
        {{"scan", kExample, "--window", "10kb", "--region", "chr9"}, "chr9"},
        {{"scan", "/nonexistent/genome.maf", "--window", "10kb"}, "genome.maf"},
        {{"scan", kExample, kExample, "--window", "10kb"}, "one INPUT"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.back());
        expectRejected(runHost(c.args), c.mentions);
    }
}

}  // namespace
}  // namespace tarnwick_test
