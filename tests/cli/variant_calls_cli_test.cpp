// tarnwick count and fit on variant calls (VCF, BCF): the fixture of the
// reader's tests (tests/inference/data/calls.vcf) through the command line,
// its totals summed from the expectations worked out there; the bgzip and
// BCF twins made by htslib's tools; --callable, --region, and the mistakes.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host.hpp"

namespace tarnwick_test {
namespace {

// Runs count, fit and scan on one small set of calls stored in several encodings, and compares the
// results with fractions worked out by hand or with the output of another run. The suite set-up
// makes the compressed and indexed copies once with external tools, and the tests share them
// through static paths. The count helper adds the sample table and the taxa, and expectTotals
// reads the total row of the table that comes back. The last test stands apart: it generates its
// own genomes and writes them as MAF, VCF and gVCF.
const std::string kData = TARNWICK_SOURCE_DIR "/tests/inference/data/";
const std::string kCalls = kData + "calls.vcf";
const std::string kSamples = kData + "calls_samples.tsv";

// Keeps empty fields between tabs but not after the last one, and an empty line gives no fields.
std::vector<std::string> split(const std::string &line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t')) {
        fields.push_back(field);
    }
    return fields;
}

// The `total` row of count's output by column name.
std::map<std::string, std::string> totalRow(const HostRun &run) {
    const std::vector<std::string> lines = run.outLines();
    std::map<std::string, std::string> row;
    // With no output the map stays empty, and expectTotals reports that before it looks up a
    // column.
    if (lines.empty()) {
        return row;
    }
    const std::vector<std::string> header = split(lines[0]);
    for (size_t l = 1; l < lines.size(); ++l) {
        const std::vector<std::string> fields = split(lines[l]);
        // The word in the fourth column marks the row; the size check keeps the loop below from
        // reading beyond the header.
        if (fields.size() == header.size() && fields[3] == "total") {
            for (size_t f = 0; f < fields.size(); ++f) {
                row[header[f]] = fields[f];
            }
        }
    }
    return row;
}

// The per-site classes of the reader's test, summed over the fixture:
// chr1:2, chr1:5, chr1:12, chr1:20, chr1:25, chr2:3 and chr2:8 usable.
struct Totals {
    // Fractions, because a site with several alleles in a species is shared among the classes
    // according to the possible draws of one allele per species; the shares of one usable site add
    // up to 1.
    double xxx, xxy, yxx, xyx, xyz;
    // Whole sites: those used, then those skipped, by reason.
    double usable, indel, symbolic, filtered, noCall, notCallable;
};
const Totals kWhole{4 / 24. + 1 + 1 + 4 / 12.,
                    6 / 24. + 2 / 8. + 16 / 24.,
                    2 / 24. + 2 / 8. + 1 + 8 / 12.,
                    12 / 24. + 2 / 8. + 8 / 24.,
                    2 / 8.,
                    7,
                    1,
                    1,
                    1,
                    1,
                    0};

// A failed ASSERT leaves this function but not the test that called it, so checks after the call
// still run.
void expectTotals(const HostRun &run, const Totals &t) {
    ASSERT_EQ(run.status, 0) << run.err;
    const std::map<std::string, std::string> row = totalRow(run);
    ASSERT_FALSE(row.empty()) << run.out;
    // Ties the column names of the output to the members of Totals; a new member needs a line here
    // to be compared.
    const std::vector<std::pair<const char *, double>> expected{
        {"nXXX", t.xxx},
        {"nXXY", t.xxy},
        {"nYXX", t.yxx},
        {"nXYX", t.xyx},
        {"nXYZ", t.xyz},
        {"usable", t.usable},
        {"skippedIndel", t.indel},
        {"skippedSymbolic", t.symbolic},
        {"skippedFiltered", t.filtered},
        {"skippedNoCalledAllele", t.noCall},
        {"skippedNotCallable", t.notCallable},
    };
    for (const auto &[column, value] : expected) {
        // Has to come before at(), which would throw on a missing column instead of naming it.
        ASSERT_EQ(row.count(column), 1u) << column;
        // The tolerance allows for rounding in sums of fractions such as 4 / 24, which have no
        // exact binary form.
        EXPECT_NEAR(std::stod(row.at(column)), value, 1e-12) << column;
    }
}

// Holds the encoded copies of the fixture. They are made once for the suite, not once per test, so
// a test must not change them.
class VariantCallsCommand : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bgzipped_ = temporaryPath("calls") + ".vcf.gz";
        bcf_ = temporaryPath("calls") + ".bcf";
        unindexed_ = temporaryPath("unindexed") + ".vcf.gz";
        // The order matters: an index command needs the file that the command before it wrote.
        // unindexed_ has the same content as bgzipped_ but gets no index, which the --region tests
        // rely on. The quotes keep the shell from splitting paths that contain blanks.
        for (const std::string &command :
             {"'" TARNWICK_BGZIP "' -c '" + kCalls + "' > '" + bgzipped_ + "'",
              "'" TARNWICK_TABIX "' -p vcf '" + bgzipped_ + "'",
              "'" TARNWICK_BGZIP "' -c '" + kCalls + "' > '" + unindexed_ + "'",
              "'" TARNWICK_BCFTOOLS "' view -Ob -o '" + bcf_ + "' '" + kCalls + "'",
              "'" TARNWICK_BCFTOOLS "' index '" + bcf_ + "'"}) {
            // Stops at the first command that fails, since the later ones may need its file.
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        }
    }
    static void TearDownTestSuite() {
        // Includes the .tbi and .csi files that the index commands put beside the data.
        for (const std::string &path :
             {bgzipped_, bgzipped_ + ".tbi", bcf_, bcf_ + ".csi", unindexed_}) {
            std::remove(path.c_str());
        }
    }

    // Runs count with the fixture's samples and taxa; further options go after these.
    static HostRun count(const std::string &file, std::vector<std::string> options = {}) {
        std::vector<std::string> arguments{"count", file, "--samples", kSamples, "--taxa", "A,B,C"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return runHost({arguments});
    }

    // Static because the suite set-up and tear-down have no test object to work on; the
    // definitions follow the class.
    static std::string bgzipped_, bcf_, unindexed_;
};

std::string VariantCallsCommand::bgzipped_;
std::string VariantCallsCommand::bcf_;
std::string VariantCallsCommand::unindexed_;

TEST_F(VariantCallsCommand, CountsTheVcfItsBgzipAndBcfTwinsAlike) {
    for (const std::string &file : {kCalls, bgzipped_, bcf_}) {
        SCOPED_TRACE(file);
        const HostRun run = count(file);
        expectTotals(run, kWhole);
        // An empty standard error also means that no encoding draws a warning.
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(VariantCallsCommand, CallableRegionsAddTheAbsentPositionsAsXxx) {
    // chr1 [0, 30) lists 9 records of its 30 positions, chr2 [0, 5) one of
    // 5: 21 + 4 positions of xxx. chr2:8 lies outside and is no longer
    // counted. chr3 [10, 12) has no record, so the calls may not cover it:
    // not counted, and said.
    const TemporaryFile bed("chr1\t0\t30\nchr2\t0\t5\nchr3\t10\t12\n", "callable");
    Totals t = kWhole;
    // chr2:8 had given 4/12 to xxx and 8/12 to yxx, and both shares go as the 25 silent positions
    // come in. So xxx rises from 2.5 to 27.1667, yxx falls from 2 to 1.3333, and usable goes from
    // 7 to 31.
    t.xxx += 25 - 4 / 12.;
    t.yxx -= 8 / 12.;
    t.usable += 25 - 1;
    // This is chr2:8, now counted as skipped rather than used.
    t.notCallable = 1;
    const HostRun run = count(bcf_, {"--callable", bed.path()});
    expectTotals(run, t);
    // The chromosome without calls leads to a warning and not to a failure: expectTotals has
    // already required status 0.
    EXPECT_NE(run.err.find("tarnwick: warning: callable regions"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("cover chr3, on which"), std::string::npos) << run.err;
}

// Blanks around the names of --taxa are dropped, as a spreadsheet leaves them.
TEST_F(VariantCallsCommand, TaxaWithBlanksAroundTheirNamesCountAlike) {
    expectTotals(runHost({"count", kCalls, "--samples", kSamples, "--taxa", " A, B ,C "}), kWhole);
    // The temporary BED file lives until the end of this full statement, so it still exists while
    // the child process reads it.
    const HostRun scanned =
        runHost({"scan", kCalls, "--samples", kSamples, "--taxa", "A, B,C", "--window", "10",
                 "--callable", TemporaryFile("chr1\t0\t30\nchr2\t0\t10\n", "bed").path()});
    EXPECT_EQ(scanned.status, 0) << scanned.err;
}

// count's table given to fit as an alignment: the message says how to fit it.
TEST_F(VariantCallsCommand, FitGivenCountsOutputSaysToUseCountsTable) {
    const TemporaryFile table(count(kCalls).out, "counts");
    expectRejected(runHost({"fit", table.path()}), "--counts-table");
}

TEST_F(VariantCallsCommand, RegionCountsThatRegionOnlyAndSaysWhenItReadsEverything) {
    // chr1:5-15 holds chr1:5 (C,G), chr1:7 (indel), chr1:9 (filtered),
    // chr1:12 (xxx) and chr1:15 (no call in C).
    const Totals region{1, 2 / 8., 2 / 8., 2 / 8., 2 / 8., 2, 1, 0, 1, 1, 0};
    for (const std::string &file : {bgzipped_, bcf_}) {
        SCOPED_TRACE(file);
        const HostRun run = count(file, {"--region", "chr1:5-15"});
        expectTotals(run, region);
        EXPECT_EQ(run.err, "");
    }
    // Without an index the totals must be the same, but one warning line has to name the file and
    // the reason.
    const HostRun run = count(unindexed_, {"--region", "chr1:5-15"});
    expectTotals(run, region);
    ASSERT_EQ(run.errLines().size(), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("tarnwick: warning: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(unindexed_), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("no index"), std::string::npos) << run.err;
}

TEST_F(VariantCallsCommand, FitRefusesAVariantsOnlyFileThatCountReads) {
    // The fixture without its no-ALT record lists variant sites only.
    const std::string calls = readWhole(kCalls);
    // The start of the record to take out, with the tabs included so that a longer position such
    // as 120 cannot match.
    const std::string noAlt = "chr1\t12\t";
    const size_t at = calls.find(noAlt);
    // Joins the text before the record to the text after its line break, so the other records stay
    // as they were.
    const TemporaryFile variantsOnly(calls.substr(0, at) + calls.substr(calls.find('\n', at) + 1),
                                     "variants");
    // count takes the file as it is; the refusal below belongs to fit.
    EXPECT_EQ(count(variantsOnly.path()).status, 0);
    const HostRun refused =
        runHost({"fit", variantsOnly.path(), "--samples", kSamples, "--taxa", "A,B,C"});
    expectRejected(refused, "xxx");
    EXPECT_NE(refused.err.find("--callable"), std::string::npos) << refused.err;
    // The callable regions tell fit which positions without a record agree in the three species,
    // so the same file can now be fitted.
    const TemporaryFile bed("chr1\t0\t100\nchr2\t0\t50\n", "callable");
    const HostRun fitted = runHost({"fit", variantsOnly.path(), "--samples", kSamples, "--taxa",
                                    "A,B,C", "--callable", bed.path(), "--block-size", "10bp"});
    EXPECT_EQ(fitted.status, 0) << fitted.err;
}

TEST_F(VariantCallsCommand, MistakesAreOneLineNamingFileAndPlace) {
    // The name zz has no column in the calls; the other names are real ones, so it is the cause of
    // the refusal.
    const TemporaryFile missing("a1\tA\nb1\tB\nzz\tC\nc1\tC\n", "samples");
    // bgzip files cut at a block boundary (an interrupted copy): every block
    // read is whole, only the empty end-of-file block is missing.
    const std::string compressed = readWhole(bgzipped_);
    // The empty block that ends a bgzip file is 28 bytes long, so this removes exactly that block
    // and leaves the data blocks whole.
    const TemporaryFile cutCalls(compressed.substr(0, compressed.size() - 28), "cut.vcf.gz");
    const std::string mafPath = temporaryPath("blocks") + ".maf.gz";
    const std::string bgzipMaf = "'" TARNWICK_BGZIP "' -c '" TARNWICK_SOURCE_DIR
                                 "/tests/cli/data/blocks.maf' > '" +
                                 mafPath + "'";
    ASSERT_EQ(std::system(bgzipMaf.c_str()), 0);
    const std::string maf = readWhole(mafPath);
    // The bytes are in memory now, and the shortened copy below is a file of its own.
    std::remove(mafPath.c_str());
    const TemporaryFile cutMaf(maf.substr(0, maf.size() - 28), "cut.maf.gz");
    struct Case {
        const char *what;
        std::vector<std::string> arguments;
        // Must not be empty: the first entry goes to expectRejected, and then the whole list is
        // looked for in the message.
        std::vector<std::string> mentions;
    };
    // The region cases run on an indexed and on an unindexed file, because an unknown chromosome
    // has to be refused in both.
    const std::vector<Case> cases{
        {"a sample missing from the calls",
         {"count", bgzipped_, "--samples", missing.path(), "--taxa", "A,B,C"},
         {"'zz'", missing.path(), bgzipped_}},
        {"a species of --taxa without samples",
         {"count", bgzipped_, "--samples", kSamples, "--taxa", "A,B,E"},
         {"'E'", kSamples}},
        {"a region on an unknown chromosome",
         {"count", bcf_, "--samples", kSamples, "--taxa", "A,B,C", "--region", "chrZ:1-10"},
         {"chrZ", bcf_}},
        {"a region on an unknown chromosome, unindexed",
         {"count", unindexed_, "--samples", kSamples, "--taxa", "A,B,C", "--region", "chrZ"},
         {"chrZ", unindexed_}},
        {"a bgzip VCF without its end",
         {"count", cutCalls.path(), "--samples", kSamples, "--taxa", "A,B,C"},
         {cutCalls.path(), "end-of-file block", "truncated"}},
        {"a bgzip MAF without its end",
         {"count", cutMaf.path(), "--taxa", "hg,pt,gg"},
         {cutMaf.path(), "end-of-file block", "truncated"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const HostRun run = runHost({c.arguments});
        expectRejected(run, c.mentions[0]);
        for (const std::string &part : c.mentions) {
            EXPECT_NE(run.err.find(part), std::string::npos) << run.err << " lacks " << part;
        }
    }
}

// VCF and BCF through a pipe (bcftools view ... | tarnwick count -) count as
// the file does; a stream cut at a block boundary is refused once read,
// and --region, which needs an index, is refused.
TEST_F(VariantCallsCommand, CallsFromAPipeCountAsTheFile) {
    // Feeds the bytes to the command's standard input, named by the argument \"-\". The pipe
    // matters: otherwise runHost would open a regular file there, in which the reader could move
    // about freely.
    const auto piped = [&](const std::string &input, std::vector<std::string> options) {
        HostCall call;
        call.args = {"count", "-", "--samples", kSamples, "--taxa", "A,B,C"};
        call.args.insert(call.args.end(), options.begin(), options.end());
        call.input = input;
        call.inputThroughPipe = true;
        return runHost(call);
    };
    const TemporaryFile bed("chr1\t0\t30\nchr2\t0\t5\n", "callable");
    const std::string compressed = readWhole(bgzipped_);
    // Plain text, bgzip and BCF arrive under the same name, so the format has to be found from the
    // bytes and not from a file suffix.
    for (const std::string &input : {readWhole(kCalls), compressed, readWhole(bcf_)}) {
        expectTotals(piped(input, {}), kWhole);
        const HostRun withCallable = piped(input, {"--callable", bed.path()});
        // Compares the whole table, not just the total row, with that of a run on the plain file.
        EXPECT_EQ(withCallable.out, count(kCalls, {"--callable", bed.path()}).out);
    }
    expectRejected(piped(compressed.substr(0, compressed.size() - 28), {}), "end-of-file block");
    expectRejected(piped(compressed, {"--region", "chr1"}), "standard input has none");
}

// Three genomes evolved from one ancestor (fixed seed), written as a MAF
// of 100-column blocks and as a VCF listing every site (ALT '.' where the
// three agree), one haploid sample per species: every block of 500 bases
// counts alike from both.
TEST(VariantCallsAndMaf, GiveTheSameCountsForTheSameGenomes) {
    constexpr int kLength = 2000;
    constexpr int kBlock = 100;
    const char kBases[] = "ACGT";
    // The standard fixes the numbers this generator gives for a seed, and they are reduced with %
    // rather than a library distribution, whose results may differ between implementations, so the
    // genomes are the same everywhere.
    std::mt19937 draws(20261224);
    std::array<std::string, 3> genomes;
    for (int p = 0; p < kLength; ++p) {
        const char ancestral = kBases[draws() % 4];
        for (std::string &genome : genomes) {
            // A tenth of the bases are drawn anew, and a quarter of those draws give the ancestral
            // base again, so about 7.5 % really differ from it.
            genome += draws() % 10 == 0 ? kBases[draws() % 4] : ancestral;
        }
    }
    const char *const kSpecies[] = {"A", "B", "C"};
    std::string maf = "##maf version=1\n\n";
    for (int start = 0; start < kLength; start += kBlock) {
        maf += "a score=0\n";
        for (int s = 0; s < 3; ++s) {
            // An s line holds source, start, size, strand, source length and bases. The start
            // counts from 0, while POS in the VCF below counts from 1.
            maf += std::string("s ") + kSpecies[s] + ".chr1 " + std::to_string(start) + " " +
                   std::to_string(kBlock) + " + " + std::to_string(kLength) + " " +
                   genomes[s].substr(start, kBlock) + "\n";
        }
        maf += "\n";
    }
    std::string vcf = "##fileformat=VCFv4.2\n##contig=<ID=chr1,length=" + std::to_string(kLength) +
                      ">\n##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
                      "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tA\tB\tC\n";
    for (int p = 0; p < kLength; ++p) {
        // The base of A is the reference allele, so A has genotype 0 throughout; new bases are
        // added in the order B, C. With G, T and G the alleles become GT, the calls 0, 1 and 0,
        // and ALT is T.
        std::string alleles(1, genomes[0][p]);
        std::string calls;
        for (int s = 0; s < 3; ++s) {
            size_t index = alleles.find(genomes[s][p]);
            if (index == std::string::npos) {
                index = alleles.size();
                alleles += genomes[s][p];
            }
            calls += "\t" + std::to_string(index);
        }
        std::string alternatives;
        for (size_t a = 1; a < alleles.size(); ++a) {
            alternatives += (a > 1 ? "," : "") + std::string(1, alleles[a]);
        }
        // No alternative means that the three agree; the site is still written, with ALT '.', so
        // that it counts as seen.
        vcf += "chr1\t" + std::to_string(p + 1) + "\t.\t" + alleles[0] + "\t" +
               (alternatives.empty() ? "." : alternatives) + "\t.\t.\t.\tGT" + calls + "\n";
    }
    const TemporaryFile mafFile(maf, "genomes");
    const TemporaryFile vcfFile(vcf, "genomes");
    const HostRun fromMaf =
        runHost({"count", mafFile.path(), "--taxa", "A,B,C", "--block-size", "500bp"});
    const HostRun fromVcf =
        runHost({"count", vcfFile.path(), "--taxa", "A,B,C", "--block-size", "500bp"});
    ASSERT_EQ(fromMaf.status, 0) << fromMaf.err;
    ASSERT_EQ(fromVcf.status, 0) << fromVcf.err;
    // 2000 bases in blocks of 500.
    EXPECT_EQ(fromMaf.outLines().size(), 6u);  // header, 4 blocks, total
    EXPECT_EQ(fromVcf.out, fromMaf.out);

    // The same as a gVCF (runs of agreeing sites one reference block each)
    // and with its variable sites only: scan reads the all-sites VCF and the
    // gVCF as the MAF, and refuses the variants-only file.
    std::string gvcf =
        vcf.substr(0, vcf.find("##FORMAT")) +
        "##INFO=<ID=END,Number=1,Type=Integer,Description=\"End\">\n" +
        vcf.substr(vcf.find("##FORMAT"), vcf.find("chr1\t1\t") - vcf.find("##FORMAT"));
    // Copied while gvcf holds just the header, before the loop adds records to either text.
    std::string variantsOnly = gvcf;
    std::istringstream lines(vcf.substr(vcf.find("chr1\t1\t")));
    std::string record;
    std::vector<std::vector<std::string>> records;
    while (std::getline(lines, record)) {
        records.push_back(split(record));
    }
    for (size_t r = 0; r < records.size(); ++r) {
        const std::vector<std::string> &f = records[r];
        if (f[4] != ".") {
            // The assignment runs first, so record holds the line that is added to both texts.
            // <NON_REF> goes last in ALT, which leaves the allele numbers in the genotypes valid.
            gvcf += record = f[0] + "\t" + f[1] + "\t.\t" + f[3] + "\t" + f[4] +
                             ",<NON_REF>\t.\t.\t.\tGT\t" + f[9] + "\t" + f[10] + "\t" + f[11] +
                             "\n";
            variantsOnly += record;
            continue;
        }
        size_t last = r;
        // Extends the run over the following sites without an alternative; sites 11 to 14, for
        // instance, become one record with POS 11 and END=14.
        while (last + 1 < records.size() && records[last + 1][4] == ".") {
            ++last;
        }
        gvcf += f[0] + "\t" + f[1] + "\t.\t" + f[3] + "\t<NON_REF>\t.\t.\tEND=" + records[last][1] +
                "\tGT\t0\t0\t0\n";
        // The loop's own increment then moves on to the first site after the run.
        r = last;
    }
    const TemporaryFile gvcfFile(gvcf, "genomes");
    const TemporaryFile variantsFile(variantsOnly, "variants");
    // Windows of 500 bases give four in these genomes, and no sub-blocks are asked for.
    const auto scan = [](const std::string &path) {
        return runHost({"scan", path, "--taxa", "A,B,C", "--window", "500", "--sub-blocks", "0"});
    };
    const HostRun scannedMaf = scan(mafFile.path());
    ASSERT_EQ(scannedMaf.status, 0) << scannedMaf.err;
    for (const std::string &path : {vcfFile.path(), gvcfFile.path()}) {
        SCOPED_TRACE(path);
        const HostRun scanned = scan(path);
        ASSERT_EQ(scanned.status, 0) << scanned.err;
        // The rows must agree byte for byte, though the gVCF states its agreeing sites as ranges
        // and the VCF one by one.
        EXPECT_EQ(scanned.out, scannedMaf.out);
    }
    // Nothing in this file says that the positions between its records were seen and agree, so
    // scan must refuse it before it prints a row.
    const HostRun refused = scan(variantsFile.path());
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("variable sites only"), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace tarnwick_test
