// Genome inputs through `tarnwick count`: a MAF worked out by hand (a '-'
// strand block, a block missing a species, a paralog block, i/e/q lines,
// lowercase), blocks in bases with BED coordinates, regions, several samples
// per species as expected counts, FASTA and MAF of one alignment alike, and
// the mistakes of each input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "host.hpp"

namespace tarnwick_test {
namespace {

const std::string kData = TARNWICK_SOURCE_DIR "/tests/cli/data/";
const std::string kMaf = kData + "blocks.maf";

// Columns 4 to 23 of count's TSV: block, the five classes, the three
// alignment reasons, chrom, start, end, usable, and the seven genome reasons.
std::vector<std::string> rowsFrom(const HostRun &run) {
    std::vector<std::string> rows;
    const auto lines = run.outLines();
    for (size_t i = 1; i < lines.size(); ++i) {
        const auto f = fields(lines[i]);
        std::string row;
        for (size_t c = 3; c < f.size(); ++c) {
            row += (c == 3 ? "" : " ") + f[c];
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<double> classesOf(const HostRun &run) {
    const auto f = fields(run.outLines().back());
    std::vector<double> classes;
    for (int k = 0; k < 5; ++k) {
        classes.push_back(std::strtod(f.at(4 + static_cast<size_t>(k)).c_str(), nullptr));
    }
    return classes;
}

// blocks.maf by hand, hg the reference:
//   block 1 chr1 [10,18): xxx 5 (A, T, a, c, g), yxx (G/C/C), xxy (G/G/T), xyx (t/a/t);
//   block 2 chr1 [30,34): gg absent, 4 sites skipped as missing a species;
//   block 3 chr1 [40,43): two pt rows, 3 sites skipped as paralogs;
//   block 4 '-' strand, forward [100-20-5, 100-20) = [75,80): xxx 3, xxy, xyx,
//           and a column where hg has a gap (no position), skipped as a gap;
//   block 5 chr2 [0,4): xxx (a/A/A), ambiguous (N), xyz (c/g/t), gap (g/-/G).
TEST(MafInput, CountsAndCoordinatesAsWorkedOutByHand) {
    const HostRun loci = runHost({"count", kMaf, "--taxa", "hg,pt,gg", "--loci"});
    ASSERT_EQ(loci.status, 0) << loci.err;
    EXPECT_EQ(rowsFrom(loci), (std::vector<std::string>{
                                  "1 5 1 1 1 0 0 0 0 chr1 10 18 8 0 0 0 0 0 0 0",
                                  "2 0 0 0 0 0 0 0 0 chr1 30 34 0 4 0 0 0 0 0 0",
                                  "3 0 0 0 0 0 0 0 0 chr1 40 43 0 0 3 0 0 0 0 0",
                                  "4 3 1 0 1 0 1 0 0 chr1 75 80 5 0 0 0 0 0 0 0",
                                  "5 1 0 0 0 1 1 1 0 chr2 0 4 2 0 0 0 0 0 0 0",
                                  "total 9 2 1 2 1 2 1 0 . . . 15 4 3 0 0 0 0 0",
                              }));
    EXPECT_EQ(loci.err, "");
    // Blocks of 50 bases: [0,50) and [50,100) of chr1, never across into chr2.
    const HostRun sized = runHost({"count", kMaf, "--taxa", "hg,pt,gg", "--block-size", "50bp"});
    ASSERT_EQ(sized.status, 0) << sized.err;
    EXPECT_EQ(rowsFrom(sized), (std::vector<std::string>{
                                   "1 5 1 1 1 0 0 0 0 chr1 10 43 8 4 3 0 0 0 0 0",
                                   "2 3 1 0 1 0 1 0 0 chr1 75 80 5 0 0 0 0 0 0 0",
                                   "3 1 0 0 0 1 1 1 0 chr2 0 4 2 0 0 0 0 0 0 0",
                                   "total 9 2 1 2 1 2 1 0 . . . 15 4 3 0 0 0 0 0",
                               }));
}

// chr1:15-42 (1-based, inclusive) is [14,42): four sites of block 1, the
// missing-species block, two paralog sites; block 4 and chr2 lie outside.
TEST(MafInput, RegionKeepsItsSitesOnly) {
    const HostRun run =
        runHost({"count", kMaf, "--taxa", "hg,pt,gg", "--region", "chr1:15-42", "--loci"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(rowsFrom(run), (std::vector<std::string>{
                                 "1 3 0 0 1 0 0 0 0 chr1 14 18 4 0 0 0 0 0 0 0",
                                 "2 0 0 0 0 0 0 0 0 chr1 30 34 0 4 0 0 0 0 0 0",
                                 "3 0 0 0 0 0 0 0 0 chr1 40 42 0 0 2 0 0 0 0 0",
                                 "total 3 0 0 1 0 0 0 0 chr1 14 42 4 4 2 0 0 0 0 0",
                             }));
    // A MAF has no index: the region is read through, and the host says so.
    EXPECT_NE(run.err.find("warning: --region: '" + kMaf + "' has no index"), std::string::npos)
        << run.err;
    // On the '-' strand block the last column is the first forward position:
    // chr1:76-77 holds its last two columns, T/T/T and A/C/A.
    const HostRun minus = runHost({"count", kMaf, "--taxa", "hg,pt,gg", "--region", "chr1:76-77"});
    ASSERT_EQ(minus.status, 0) << minus.err;
    EXPECT_EQ(rowsFrom(minus), (std::vector<std::string>{
                                   "total 1 0 0 1 0 0 0 0 chr1 75 77 2 0 0 0 0 0 0 0",
                               }));
}

// gzip-compressed, and through standard input, the file counts the same.
TEST(MafInput, CompressedAndPipedInputCountAlike) {
    const HostRun plain = runHost({"count", kMaf, "--taxa", "hg,pt,gg"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::string gz = temporaryPath("maf.gz");
    ASSERT_EQ(std::system(("gzip -c '" + kMaf + "' > '" + gz + "'").c_str()), 0);
    const HostRun compressed = runHost({"count", gz, "--taxa", "hg,pt,gg"});
    std::remove(gz.c_str());
    EXPECT_EQ(compressed.out, plain.out) << compressed.err;
    HostCall piped;
    piped.args = {"count", "-", "--taxa", "hg,pt,gg"};
    piped.input = readWhole(kMaf);
    piped.inputThroughPipe = true;
    const HostRun stdinRun = runHost(piped);
    EXPECT_EQ(stdinRun.out, plain.out) << stdinRun.err;
}

// One random alignment written as FASTA and as one MAF block from position
// 0: the same counts and the same coordinates.
TEST(GenomeInputs, FastaAndMafOfOneAlignmentCountAlike) {
    std::mt19937 random(7);
    const char alphabet[] = "ACGTACGTACGTacgtN-";
    std::string rows[3];
    rows[0].assign(400, 'A');
    for (size_t i = 0; i < 400; ++i) {
        const char base = alphabet[random() % 16];
        for (std::string &row : rows) {
            row.resize(400, 'A');
            const unsigned draw = random() % 100;
            row[i] = draw < 85 ? base : alphabet[random() % 18];
        }
    }
    // The MAF twice: as it is, and as the reverse complement on the '-'
    // strand, which names the same forward positions.
    std::string fasta, maf = "##maf version=1\na score=0\n", minus = maf;
    const char *names[3] = {"hg", "pt", "gg"};
    const std::string from = "ACGTacgtN-", to = "TGCAtgcaN-";
    for (int t = 0; t < 3; ++t) {
        fasta += ">" + std::string(names[t]) + "\n" + rows[t] + "\n";
        int size = 0;
        std::string reversed(rows[t].rbegin(), rows[t].rend());
        for (char &c : reversed) {
            c = to[from.find(c)];
            size += c == '-' ? 0 : 1;
        }
        maf += "s " + std::string(names[t]) + ".hg 0 " + std::to_string(size) + " + 1000 " +
               rows[t] + "\n";
        minus += "s " + std::string(names[t]) + ".hg " + std::to_string(1000 - size) + " " +
                 std::to_string(size) + " - 1000 " + reversed + "\n";
    }
    const TemporaryFile fastaFile(fasta, "fa");
    const TemporaryFile mafFile(maf, "maf");
    const TemporaryFile minusFile(minus, "maf");
    const HostRun a = runHost({"count", fastaFile.path(), "--block-size", "100"});
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_GE(rowsFrom(a).size(), 4u);
    for (const std::string &path : {mafFile.path(), minusFile.path()}) {
        const HostRun b = runHost({"count", path, "--block-size", "100"});
        ASSERT_EQ(b.status, 0) << b.err;
        EXPECT_EQ(rowsFrom(a), rowsFrom(b)) << path;
    }
}

// Two samples per species: the expected counts are the mean of the counts
// of the 8 alignments of one sample per species.
TEST(SamplesInput, ExpectedCountsAreTheMeanOverOneSamplePerSpecies) {
    const TemporaryFile fasta(
        ">a1\nACGTACGTNA-C\n>a2\nACGAACGTNA-G\n>b1\nACGTTCGANAAC\n"
        ">b2\nACCTTCGTNAAA\n>c1\nTCGTACGANCAC\n>c2\nACGTACCTNCAC\n",
        "fa");
    const TemporaryFile samples("# sample species\na1 A\na2 A\nb1 B\nb2 B\nc1 C\nc2 C\n", "txt");
    const HostRun pooled =
        runHost({"count", fasta.path(), "--samples", samples.path(), "--taxa", "A,B,C"});
    ASSERT_EQ(pooled.status, 0) << pooled.err;
    std::vector<double> mean(5, 0.0);
    for (const char *a : {"a1", "a2"}) {
        for (const char *b : {"b1", "b2"}) {
            for (const char *c : {"c1", "c2"}) {
                const HostRun one =
                    runHost({"count", fasta.path(), "--taxa", std::string(a) + "," + b + "," + c});
                ASSERT_EQ(one.status, 0) << one.err;
                const auto counts = classesOf(one);
                for (size_t k = 0; k < 5; ++k) {
                    mean[k] += counts[k] / 8;
                }
            }
        }
    }
    const auto expected = classesOf(pooled);
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_NEAR(expected[k], mean[k], 1e-12) << "class " << k;
    }
    // The same rows as one MAF block of samples a1.chr1, a2.chr1, ...: the
    // samples file names the source sequences' species parts.
    std::string maf = "##maf version=1\na\n";
    const char *rows[6][2] = {{"a1", "ACGTACGTNA-C"}, {"a2", "ACGAACGTNA-G"},
                              {"b1", "ACGTTCGANAAC"}, {"b2", "ACCTTCGTNAAA"},
                              {"c1", "TCGTACGANCAC"}, {"c2", "ACGTACCTNCAC"}};
    for (const auto &row : rows) {
        const std::string text = row[1];
        const size_t size =
            text.size() - static_cast<size_t>(std::count(text.begin(), text.end(), '-'));
        maf += "s " + std::string(row[0]) + ".chr1 0 " + std::to_string(size) + " + 100 " + text +
               "\n";
    }
    const TemporaryFile mafFile(maf, "maf");
    const HostRun fromMaf =
        runHost({"count", mafFile.path(), "--samples", samples.path(), "--taxa", "A,B,C"});
    ASSERT_EQ(fromMaf.status, 0) << fromMaf.err;
    EXPECT_EQ(classesOf(fromMaf), expected);
    // The N column is skipped as ambiguous; the column where species A has
    // only gaps is skipped as a gap.
    const auto f = fields(pooled.outLines().back());
    EXPECT_EQ(f.at(9), "1");
    EXPECT_EQ(f.at(10), "1");
}

TEST(GenomeInputs, MistakesGetOneLineNamingFileAndPlace) {
    const std::string truncated = readWhole(kMaf).substr(0, 290);
    const TemporaryFile cut(truncated, "maf");
    const TemporaryFile fasta(">a1\nACGT\n>b1\nACGT\n>c1\nACGT\n", "fa");
    const TemporaryFile samples("a1 A\nb1 B\nc1 C\nc9 C\n", "txt");
    const TemporaryFile outside("##maf\ns hg.chr1 0 2 + 9 AC\n", "maf");
    const TemporaryFile strand("##maf\na\ns hg.chr1 0 2 * 9 AC\n", "maf");
    const TemporaryFile sized("##maf\na\ns hg.chr1 0 3 + 9 A-C\n", "maf");
    const TemporaryFile two("##maf\na\ns hg.chr1 0 2 + 9 AC\ns pt.chr1 0 2 + 9 AC\n", "maf");
    const struct {
        std::vector<std::string> args;
        std::string mentions;
    } cases[] = {
        {{"count", cut.path(), "--taxa", "hg,pt,gg"}, "line 12"},
        {{"count", fasta.path(), "--samples", samples.path()}, "'c9'"},
        {{"count", kMaf, "--taxa", "hg,pt,xx"},
         "no block holds species 'xx'; its rows name hg, pt, gg, mm"},
        {{"count", kMaf, "--taxa", "hg,pt,gg", "--region", "chrZ:1-5"}, "chromosome 'chrZ'"},
        {{"count", kMaf, "--block-size", "5Gigs"}, "--block-size"},
        {{"count", outside.path()}, "line 2: an 's' line outside a block"},
        {{"count", strand.path()}, "line 3: row 'hg.chr1' has no valid start, size, strand"},
        {{"count", sized.path()}, "line 3: row 'hg.chr1' has 2 non-gap characters"},
        {{"count", two.path()}, "the first block holds 2 species"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.at(1));
        const HostRun run = runHost(c.args);
        expectRejected(run, c.mentions);
        if (c.args.at(1) != kMaf) {
            EXPECT_NE(run.err.find(c.args.at(1)), std::string::npos) << run.err;
        }
    }
}

}  // namespace
}  // namespace tarnwick_test

namespace tarnwick_test {
namespace {

// One alignment of three records (6 xxx, 1 xxy, 1 yxx) in the spellings a
// newcomer brings: a byte-order mark, CR-only and CR LF line ends, strict
// PHYLIP (ten-character names run into the bases), whole header lines in
// --taxa where the names before the first blank collide.
TEST(NewcomerFiles, EverySpellingCountsAlike) {
    const std::string expected = "total 6 1 1 0 0 0 0 0";
    const struct {
        std::string text;
        std::vector<std::string> taxa;
    } cases[] = {
        {"\xEF\xBB\xBF>a\nACGTACGT\n>b\nACGTACGA\n>c\nACGTACCA\n", {}},
        {">a\rACGTACGT\r>b\rACGTACGA\r>c\rACGTACCA\r", {}},
        {">a x\r\nACGT\r\nACGT\r\n>b\r\nACGTACGA\r\n>c\r\nACGTACCA\r\n", {}},
        {"\xEF\xBB\xBF"
         "3 8\r\nhuman     ACGTACGT\r\nchimp     ACGTACGA\r\ngorilla   ACGTACCA\r\n",
         {}},
        {"3 8\nhuman12345ACGTACGT\nchimp12345ACGTACGA\ngorilla123ACGTACCA\n", {}},
        {">chr1 human\nACGTACGT\n>chr1 chimp\nACGTACGA\n>chr1 gorilla\nACGTACCA\n",
         {"--taxa", "chr1 human,chr1 chimp,chr1 gorilla"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const TemporaryFile file(c.text, "aln");
        std::vector<std::string> args = {"count", file.path()};
        args.insert(args.end(), c.taxa.begin(), c.taxa.end());
        const HostRun run = runHost(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto rows = rowsFrom(run);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].substr(0, expected.size()), expected);
    }
}

TEST(NewcomerFiles, MessagesSayWhatCollidesAndNameTheFileOnce) {
    const TemporaryFile collide(">chr1 human\nACGT\n>chr1 chimp\nACGT\n>chr1 gorilla\nACGA\n",
                                "fa");
    const HostRun run = runHost({"count", collide.path()});
    expectRejected(run, "'chr1' repeats");
    EXPECT_NE(run.err.find("cut at the first blank"), std::string::npos) << run.err;

    const std::string gz = temporaryPath("fa.gz");
    ASSERT_EQ(
        std::system(("gzip -c '" + kData + "patterns.fa' | head -c 40 > '" + gz + "'").c_str()), 0);
    const HostRun truncated = runHost({"count", gz});
    std::remove(gz.c_str());
    expectRejected(truncated, gz);
    const std::string err = truncated.err;
    EXPECT_EQ(err.find(gz), err.rfind(gz)) << err;
}

}  // namespace
}  // namespace tarnwick_test

namespace tarnwick_test {
namespace {

// --callable keeps and --mask leaves out the sites of a FASTA and a MAF by
// their BED intervals (nested and overlapping lines merged), each left-out
// site counted once as not callable, columns without a position kept.
TEST(GenomeInputs, CallableAndMaskRegionsChooseTheSitesOfAlignments) {
    const TemporaryFile fasta(">a\nACGTACGTAC\n>b\nACGTACGTAC\n>c\nACGTAC-TAC\n", "fa");
    const TemporaryFile maf(
        "##maf\na\ns a.chr1 100 10 + 1000 ACGTACGTAC\n"
        "s b.chr1 0 10 + 1000 ACGTACGTAC\ns c.chr1 0 9 + 1000 ACGTAC-TAC\n",
        "maf");
    const TemporaryFile fastaCallable("a\t0\t8\na\t1\t3\n", "bed");
    const TemporaryFile fastaMask("a\t2\t4\na\t3\t5\n", "bed");
    const TemporaryFile mafCallable("chr1\t100\t108\nchr1\t101\t103\n", "bed");
    const TemporaryFile mafMask("chr1\t102\t104\nchr1\t103\t105\n", "bed");
    const TemporaryFile elsewhere("chrX\t0\t5\n", "bed");
    struct Case {
        std::string what, file, callable, mask;
        std::string xxx, gap, notCallable;
    };
    // Positions 0-9; 6 is a gap in c. Callable [0, 8), mask [2, 5).
    const std::vector<Case> cases{
        {"FASTA callable", fasta.path(), fastaCallable.path(), "", "7", "1", "2"},
        {"FASTA mask", fasta.path(), "", fastaMask.path(), "6", "1", "3"},
        {"FASTA both", fasta.path(), fastaCallable.path(), fastaMask.path(), "4", "1", "5"},
        {"MAF both", maf.path(), mafCallable.path(), mafMask.path(), "4", "1", "5"},
        {"a mask of other chromosomes", fasta.path(), "", elsewhere.path(), "9", "1", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args{"count", c.file, "--taxa", "a,b,c"};
        if (!c.callable.empty()) {
            args.insert(args.end(), {"--callable", c.callable});
        }
        if (!c.mask.empty()) {
            args.insert(args.end(), {"--mask", c.mask});
        }
        const HostRun run = runHost(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto f = fields(run.outLines().back());
        EXPECT_EQ(f.at(4), c.xxx);
        EXPECT_EQ(f.at(9), c.gap);
        EXPECT_EQ(f.at(22), c.notCallable);
        if (c.mask == elsewhere.path()) {
            EXPECT_NE(run.err.find("names no chromosome of the input"), std::string::npos)
                << run.err;
        }
    }
    expectRejected(runHost({"count", fasta.path(), "--min-depth", "3"}), "--min-depth applies");
}

// --soft-mask leaves out the columns with a lowercase letter in any row,
// in forward-strand order on a '-' strand reference: columns 2 and 3
// (lowercase in a) and 4 (in c) of six.
TEST(GenomeInputs, SoftMaskLeavesOutLowercaseColumnsOnEitherStrand) {
    const std::string rows[3] = {"ACgtAC", "ACGTAC", "ACGTaC"};
    const TemporaryFile fasta(">a\n" + rows[0] + "\n>b\n" + rows[1] + "\n>c\n" + rows[2] + "\n",
                              "fa");
    const auto maf = [&](const char *strand) {
        std::string text = "##maf\na\n";
        for (int s = 0; s < 3; ++s) {
            text += std::string("s ") + "abc"[s] + ".chr1 0 6 " + strand + " 6 " + rows[s] + "\n";
        }
        return text;
    };
    const TemporaryFile plus(maf("+"), "maf");
    const TemporaryFile minus(maf("-"), "maf");
    struct Case {
        std::string what, file;
        std::vector<std::string> notCallable;  // per block of 3 bases, then the total
    };
    const std::vector<Case> cases{
        {"FASTA", fasta.path(), {"1", "2", "3"}},
        {"MAF, + strand", plus.path(), {"1", "2", "3"}},
        // Forward positions 5 - column: 3, 2 and 1.
        {"MAF, - strand", minus.path(), {"2", "1", "3"}},
        // Each record one sample of its species.
        {"FASTA by samples", fasta.path(), {"1", "2", "3"}},
        {"MAF, - strand, by samples", minus.path(), {"2", "1", "3"}},
    };
    const TemporaryFile sheet("a A\nb B\nc C\n", "samples");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const bool bySamples = c.what.find("samples") != std::string::npos;
        std::vector<std::string> args{"count", c.file, "--block-size", "3", "--soft-mask"};
        if (bySamples) {
            args.insert(args.end(), {"--samples", sheet.path(), "--taxa", "A,B,C"});
        } else {
            args.insert(args.end(), {"--taxa", "a,b,c"});
        }
        const HostRun run = runHost(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto lines = run.outLines();
        ASSERT_EQ(lines.size(), 4u) << run.out;
        for (size_t b = 0; b < 3; ++b) {
            EXPECT_EQ(fields(lines[b + 1]).at(22), c.notCallable[b]) << lines[b + 1];
        }
        EXPECT_EQ(fields(lines[3]).at(4), "3");
    }
    // Without the option every column counts.
    EXPECT_EQ(fields(runHost({"count", minus.path(), "--taxa", "a,b,c"}).outLines().back()).at(4),
              "6");
}

// Lengths in bases in any unit name one block size; regions are 1-based and
// inclusive, and a malformed one is refused naming the option.
TEST(GenomeOptions, LengthsAndRegionsAsUsersWriteThem) {
    const HostRun bp = runHost({"count", kMaf, "--taxa", "hg,pt,gg", "--block-size", "50bp"});
    ASSERT_EQ(bp.status, 0) << bp.err;
    for (const char *size : {"50", "0.05kb", "0.00005Mb", "50BP"}) {
        const HostRun run = runHost({"count", kMaf, "--taxa", "hg,pt,gg", "--block-size", size});
        EXPECT_EQ(run.out, bp.out) << size << ": " << run.err;
    }
    const HostRun whole = runHost({"count", kMaf, "--taxa", "hg,pt,gg", "--region", "chr2"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(rowsFrom(whole),
              (std::vector<std::string>{"total 1 0 0 0 1 1 1 0 chr2 0 4 2 0 0 0 0 0 0 0"}));
    for (const char *size : {"0", "1.5bp", "5Gb", "-3kb", "kb"}) {
        expectRejected(runHost({"count", kMaf, "--block-size", size}), "--block-size");
    }
    for (const char *region : {"chr1:0-5", "chr1:9-5", "chr1:5-", ":1-5"}) {
        expectRejected(runHost({"count", kMaf, "--region", region}), "--region");
    }
}

}  // namespace
}  // namespace tarnwick_test

namespace tarnwick_test {
namespace {

// A MAF of `blocks` blocks of `width` columns on hg.chr1, block i starting
// at position i * spacing, its columns xxx, xxy, yxx, xyx, xyz at about
// 90, 5, 2, 2, 1 in 100.
std::string patternedMaf(int blocks, int width, long long spacing) {
    std::mt19937 random(11);
    const std::string pool = "ACGT";
    std::string maf = "##maf version=1\n";
    for (int b = 0; b < blocks; ++b) {
        std::string rows[3];
        for (int i = 0; i < width; ++i) {
            const char x = pool[random() % 4];
            const char y = pool[(pool.find(x) + 1 + random() % 3) % 4];
            char z = 'A';
            for (const char c : pool) {
                if (c != x && c != y) {
                    z = c;
                    break;
                }
            }
            const unsigned draw = random() % 100;
            const std::string column = draw < 90   ? std::string{x, x, x}
                                       : draw < 95 ? std::string{x, x, y}
                                       : draw < 97 ? std::string{y, x, x}
                                       : draw < 99 ? std::string{x, y, x}
                                                   : std::string{x, y, z};
            for (int t = 0; t < 3; ++t) {
                rows[t] += column[static_cast<size_t>(t)];
            }
        }
        maf += "a\n";
        const char *names[3] = {"hg", "pt", "gg"};
        for (int t = 0; t < 3; ++t) {
            maf += "s " + std::string(names[t]) + ".chr1 " + std::to_string(b * spacing) + " " +
                   std::to_string(width) + " + 250000000 " + rows[t] + "\n";
        }
        maf += "\n";
    }
    return maf;
}

// A genome's default jackknife blocks: 5 Mb where that gives 20 or more,
// else 20 of nearly equal length; fewer than 20 blocks draw a warning.
TEST(GenomeBlocks, DefaultBlocksAreFiveMegabasesOrTwentyAndFewerWarn) {
    const TemporaryFile dense(patternedMaf(10, 400, 400), "maf");
    const HostRun twenty = runHost({"fit", dense.path(), "--format", "text"});
    ASSERT_EQ(twenty.status, 0) << twenty.err;
    EXPECT_NE(twenty.out.find("4000 sites in 20 blocks"), std::string::npos) << twenty.out;
    EXPECT_EQ(twenty.err.find("only"), std::string::npos) << twenty.err;

    const TemporaryFile sparse(patternedMaf(25, 200, 5000000), "maf");
    const HostRun fiveMb = runHost({"fit", sparse.path(), "--format", "text"});
    ASSERT_EQ(fiveMb.status, 0) << fiveMb.err;
    EXPECT_NE(fiveMb.out.find("5000 sites in 25 blocks"), std::string::npos) << fiveMb.out;

    const HostRun few = runHost({"fit", dense.path(), "--block-size", "1kb", "--format", "text"});
    ASSERT_EQ(few.status, 0) << few.err;
    // The library's caveat, which every host shows, naming the options.
    EXPECT_NE(few.err.find("only 4 blocks feed the jackknife"), std::string::npos) << few.err;
    EXPECT_NE(few.err.find("give smaller blocks (--block-size 1Mb"), std::string::npos) << few.err;
}

}  // namespace
}  // namespace tarnwick_test

namespace tarnwick_test {
namespace {

// Rows of species not counted are passed over unread, but a row of another
// width than its block's is a truncated block whoever it belongs to.
TEST(MafInput, OtherSpeciesAreReadOnlyForTheirWidth) {
    const std::string block =
        "##maf\na\ns hg.c 0 4 + 9 ACGT\ns pt.c 0 4 + 9 ACGA\n"
        "s gg.c 0 4 + 9 ACGC\n";
    const TemporaryFile loose(block + "s mm.c x y ? z TTTT\n", "maf");
    const HostRun run = runHost({"count", loose.path(), "--taxa", "hg,pt,gg"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(rowsFrom(run),
              (std::vector<std::string>{"total 3 0 0 0 1 0 0 0 c 0 4 4 0 0 0 0 0 0 0"}));
    const TemporaryFile cut(block + "s mm.c 0 2 + 9 TT\n", "maf");
    expectRejected(runHost({"count", cut.path(), "--taxa", "hg,pt,gg"}),
                   "line 6: row 'mm.c' has 2 columns");
}

}  // namespace
}  // namespace tarnwick_test

namespace tarnwick_test {
namespace {

// A MAF of `blocks` random blocks, mostly of hg, pt and gg on hg's chr1 and
// then chr2: '-' strand blocks, gaps in hg at a block's ends (or in all of
// it), ambiguity codes, U, other characters and lowercase, blocks without hg
// (the first one too), without gg or with two pt rows, rows of another
// species, in order on hg with gaps between blocks (a file out of order is
// refused).
std::string randomMaf(int blocks, unsigned seed) {
    std::mt19937 random(seed);
    const auto draw = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    const std::string bases = "ACGT", odd = "?RYx.Uu*";
    constexpr long long kSourceSize = 100000;
    std::string maf = "##maf version=1\n";
    long long position = 0;
    for (int b = 0; b < blocks; ++b) {
        const std::size_t width = 1 + draw(draw(5) == 0 ? 90 : 30);
        std::string ancestral;
        for (std::size_t i = 0; i < width; ++i) {
            ancestral += bases[draw(4)];
        }
        const auto row = [&] {
            std::string text = ancestral;
            for (char &c : text) {
                const unsigned d = draw(100);
                c = d < 6    ? '-'
                    : d < 9  ? 'N'
                    : d < 10 ? odd[draw(static_cast<unsigned>(odd.size()))]
                    : d < 22 ? bases[draw(4)]
                    : d < 27 ? static_cast<char>(c + ('a' - 'A'))
                             : c;
            }
            return text;
        };
        std::string hg = row();
        if (draw(4) == 0) {
            hg.front() = '-';
        }
        if (draw(4) == 0) {
            hg.back() = '-';
        }
        if (draw(30) == 0) {
            hg.assign(width, '-');
        }
        const auto size = [](const std::string &text) {
            return static_cast<long long>(text.size()) -
                   static_cast<long long>(std::count_if(
                       text.begin(), text.end(), [](char c) { return c == '-' || c == '.'; }));
        };
        position += draw(25);
        const std::string chromosome = b < blocks * 2 / 3 ? "chr1" : "chr2";
        const bool minus = draw(4) == 0;
        const long long start = minus ? kSourceSize - position - size(hg) : position;
        position += size(hg);
        const auto line = [&](const std::string &source, long long from, const std::string &text,
                              bool reverse) {
            return "s " + source + " " + std::to_string(from) + " " + std::to_string(size(text)) +
                   " " + (reverse ? "-" : "+") + " " + std::to_string(kSourceSize) + " " + text +
                   "\n";
        };
        const unsigned kind = b == 0 ? 0 : draw(16);
        maf += "a score=0\n";
        if (kind != 0) {
            maf += line("hg." + chromosome, start, hg, minus);
        }
        maf += line("pt.chr" + std::to_string(b), 100, row(), false);
        if (kind == 1) {
            maf += line("pt.chrUn", 5, row(), true);
        }
        if (kind == 2) {
            maf += line("mm.chr3", 7, row(), false);
        }
        if (kind != 3) {
            maf += line("gg.chr9", 2 * b, row(), false);
        }
        maf += "\n";
    }
    return maf;
}

// The random MAFs of the two tests below. Under the sanitizers, whose question
// is memory safety rather than the equality over many blocks, one of them.
#if defined(TARNWICK_TEST_SANITIZED)
const unsigned kRandomMafSeeds[] = {3u};
#else
const unsigned kRandomMafSeeds[] = {3u, 4u};
#endif

// Blocks of one row per species within one block of the output are counted
// without runs, all others (and all of them with --samples) through their
// runs: one row per species as samples of themselves must give the same
// output, whatever the blocks.
TEST(MafInput, CountedWithoutRunsAsThroughRuns) {
    const TemporaryFile samples("hg hg\npt pt\ngg gg\n", "tsv");
    for (const unsigned seed : kRandomMafSeeds) {
        const TemporaryFile maf(randomMaf(160, seed), "maf");
        const std::vector<std::vector<std::string>> cases = {
            {"count"},
            {"count", "--loci"},
            {"count", "--block-size", "7bp"},
            {"count", "--block-size", "60bp"},
            {"count", "--block-size", "1kb"},
            {"count", "--block-length", "13"},
            {"fit", "--format", "json"},
        };
        for (const auto &options : cases) {
            std::vector<std::string> args = {options[0], maf.path(), "--taxa", "hg,pt,gg"};
            args.insert(args.end(), options.begin() + 1, options.end());
            const HostRun direct = runHost(args);
            args.insert(args.end(), {"--samples", samples.path()});
            const HostRun throughRuns = runHost(args);
            const std::string label = "seed " + std::to_string(seed) + ", " + args[0] + " " +
                                      (options.size() > 1 ? options[1] : "");
            ASSERT_EQ(direct.status, 0) << label << ": " << direct.err;
            ASSERT_EQ(throughRuns.status, 0) << label << ": " << throughRuns.err;
            EXPECT_EQ(direct.out, throughRuns.out) << label;
        }
    }
}

// The scan likewise takes a block of one row per species within one tile
// (between neighbouring edges of its windows, steps and sub-blocks) by its
// sums, and every other block through its runs: the rows must be those of
// the same scan with all blocks through their runs, for windows that are
// or are not a multiple of the step, with and without sub-blocks.
TEST(MafInput, ScannedWithoutRunsAsThroughRuns) {
    const TemporaryFile samples("hg hg\npt pt\ngg gg\n", "tsv");
    for (const unsigned seed : kRandomMafSeeds) {
        const TemporaryFile maf(randomMaf(160, seed), "maf");
        const std::vector<std::vector<std::string>> cases = {
            {"--window", "200"},
            {"--window", "1kb", "--format", "json"},
            {"--window", "250", "--sub-blocks", "3"},
            {"--window", "300", "--step", "120"},
            {"--window", "300", "--step", "100", "--sub-blocks", "4"},
            {"--window", "90", "--step", "90", "--sub-blocks", "7"},
            {"--window-sites", "400", "--sub-blocks", "2"},
        };
        for (const auto &options : cases) {
            std::vector<std::string> args = {"scan",     maf.path(),  "--taxa",
                                             "hg,pt,gg", "--threads", "2"};
            args.insert(args.end(), options.begin(), options.end());
            const HostRun direct = runHost(args);
            args.insert(args.end(), {"--samples", samples.path()});
            const HostRun throughRuns = runHost(args);
            std::string label = "seed " + std::to_string(seed) + ",";
            for (const std::string &option : options) {
                label += " " + option;
            }
            ASSERT_EQ(direct.status, 0) << label << ": " << direct.err;
            ASSERT_EQ(throughRuns.status, 0) << label << ": " << throughRuns.err;
            EXPECT_EQ(direct.out, throughRuns.out) << label;
        }
    }
}

}  // namespace
}  // namespace tarnwick_test
