// Variant calls read into runs: the expected classes of one allele drawn from
// each species, worked out by hand per record; the same runs from the VCF,
// its bgzip-compressed and indexed twin and its BCF twin; callable regions,
// regions with and without an index, and the errors naming file and place.
#include "readers/variant_calls.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/report.hpp"
#include "readers/allele_frequencies.hpp"

namespace tarnwick_inference {
namespace {

namespace fs = std::filesystem;
using Classes = std::array<double, 5>;

// The fixture tests/inference/data/calls.vcf (and calls_samples.tsv):
// species A is a1 (diploid) and a2 (haploid); B is b1 and b2 (diploid); C is
// c1 (diploid on chr1, haploid on chr2). x1 belongs to species D, outside
// --taxa, and y1 is not in the samples file: both are ignored, whatever
// they call. The samples file has a comment, a blank-separated line and a
// CRLF line end.
const std::string kData = TARNWICK_SOURCE_DIR "/tests/inference/data/";

// The defaults make a usable site with all classes zero, so code that builds an entry has to set
// the reason itself when the position is skipped.
struct Site {
    SkipReason reason = SkipReason::Usable;
    // Compared only where the reason is Usable, so a skipped site can leave these at zero.
    Classes classes{};
};
using Key = std::pair<std::string, std::int64_t>;  // chromosome, 0-based position
using Sites = std::map<Key, Site>;

// The argument order is the index order of the array: xxx 0, xxy 1, yxx 2, xyx 3, xyz 4. The class
// number k in failure messages and in the sum over draws below uses the same order.
Classes classes(double xxx, double xxy, double yxx, double xyx, double xyz) {
    return {xxx, xxy, yxx, xyx, xyz};
}

Site usable(const Classes &c) { return {SkipReason::Usable, c}; }
Site skipped(SkipReason reason) { return {reason, {}}; }

// The sites of the fixture by their 0-based position, in TARNWICK_CLASS_*
// order (xxx, xxy, yxx, xyx, xyz), each worked out from the called alleles.
Sites fixtureSites(bool keepFiltered) {
    // Keys are 0-based while the notes give VCF positions, so chr1:2 sits under key 1. A position
    // has one entry even where the file has several records. For chr1:5 the draws (2,2,0) and
    // (2,2,1) are the two xxy ones, and (1,2,0) and (2,0,1) the two xyz ones, of 2*2*2 = 8.
    Sites sites{
        // chr1:2 A: 0 1 1 (n 3); B: 0 0 0 1 (n 4); C: 1 1 (n 2); 24 draws:
        // xxx 2*1*2 = 4; xxy 1*3*2 = 6; yxx 1*2*(3-2) = 2; xyx 2*2*(4-1) = 12.
        {{"chr1", 1}, usable(classes(4 / 24., 6 / 24., 2 / 24., 12 / 24., 0))},
        // chr1:5 C,G: A: 1 2 (a2 missing); B: 0 2 (b2 missing); C: 0 1; 8
        // draws: xxy (2,2,0|1) 2; yxx (1|2,0,0) 2; xyx (1,0|2,1) 2; xyz 2.
        {{"chr1", 4}, usable(classes(0, 2 / 8., 2 / 8., 2 / 8., 2 / 8.))},
        {{"chr1", 6}, skipped(SkipReason::Indel)},     // AT
        {{"chr1", 8}, skipped(SkipReason::Filtered)},  // q10
        // chr1:12 ALT '.': every called allele the reference.
        {{"chr1", 11}, usable(classes(1, 0, 0, 0, 0))},
        {{"chr1", 14}, skipped(SkipReason::NoCalledAllele)},  // c1 ./.
        // chr1:20 an indel, then a SNP that only x1 carries: the SNP, the
        // first usable record at the position, counts.
        {{"chr1", 19}, usable(classes(1, 0, 0, 0, 0))},
        {{"chr1", 21}, skipped(SkipReason::Symbolic)},  // <DEL> carried by a1
        // chr1:25 G,<*>, the <*> carried only by x1 and y1: A: 0 1 0 (n 3);
        // B: 0 0 0 0; C: 1 1; 24 draws: xxy 2*4*2 = 16; xyx 1*2*4 = 8.
        {{"chr1", 24}, usable(classes(0, 16 / 24., 0, 8 / 24., 0))},
        // chr2:3 A: 0 0 (a2 missing); B: 1 1 1 1; C: 1 1: yxx.
        {{"chr2", 2}, usable(classes(0, 0, 1, 0, 0))},
        // chr2:8 A: 0 1 1 (n 3); B: 0 0 0 0; C: 0 (haploid); 12 draws:
        // xxx 1*4*1 = 4; yxx 4*1*(3-1) = 8.
        {{"chr2", 7}, usable(classes(4 / 12., 0, 8 / 12., 0, 0))},
    };
    // Keeping filtered records changes one entry and adds none. The assignment through the index
    // operator replaces the Filtered entry already in the map, where emplace would have left it as
    // it was.
    if (keepFiltered) {
        // chr1:9 kept: C alone carries T.
        sites[{"chr1", 8}] = usable(classes(0, 1, 0, 0, 0));
    }
    return sites;
}

// The input files are made once and shared by the tests of this suite. Files that a test writes
// stay in the same directory until the end, so each needs a name that no other test relies on.
class VariantCallsTest : public ::testing::Test {
protected:
    // The order matters: the plain VCF must be in place before it is compressed or converted, and
    // each index is built from the finished compressed file.
    static void SetUpTestSuite() {
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        directory_ = fs::temp_directory_path() / ("tarnwick_vcf_" + std::to_string(getpid()));
        fs::create_directories(directory_);
        fs::copy_file(kData + "calls.vcf", file("calls.vcf"));
        fs::copy_file(kData + "calls_samples.tsv", file("samples.tsv"));
        // The twins come from htslib's own tools, not from the reader.
        run("'" + std::string(TARNWICK_BGZIP) + "' -c " + file("calls.vcf") + " > " +
            file("calls.vcf.gz"));
        // Tabix can index only a bgzip-compressed file, and it puts the index next to it, where
        // htslib looks for it by name.
        run("'" + std::string(TARNWICK_TABIX) + "' -p vcf " + file("calls.vcf.gz"));
        run("'" + std::string(TARNWICK_BCFTOOLS) + "' view -Ob -o " + file("calls.bcf") + " " +
            file("calls.vcf"));
        run("'" + std::string(TARNWICK_BCFTOOLS) + "' index " + file("calls.bcf"));
        // The same content as calls.vcf.gz, but deliberately never indexed, so that a region
        // request has to be answered without an index.
        run("'" + std::string(TARNWICK_BGZIP) + "' -c " + file("calls.vcf") + " > " +
            file("unindexed.vcf.gz"));
    }
    static void TearDownTestSuite() { fs::remove_all(directory_); }

    static std::string file(const std::string &name) { return (directory_ / name).string(); }
    // Binary mode keeps the bytes as they are, which matters where a test cuts the text at a byte
    // offset.
    static std::string readText(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void write(const std::string &name, const std::string &text) {
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before a reader opens it.
        std::ofstream(file(name), std::ios::binary) << text;
    }
    static void run(const std::string &command) {
        // A fatal assertion needs a function that returns void, and it leaves only this function:
        // the caller goes on with its next command. The command text in the message tells which
        // one failed.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // The taxa are species names, which mean something only together with the samples file. Tests
    // that name VCF samples as taxa must clear the samples path first.
    static ReaderOptions options(const std::string &name) {
        ReaderOptions o;
        o.path = file(name);
        o.taxa = {"A", "B", "C"};
        o.samples = file("samples.tsv");
        return o;
    }

    // Every position the reader yields, checking the runs' contract on the way:
    // increasing, non-overlapping, columns = end - start, classes adding to 1.
    static Sites read(const ReaderOptions &o, std::string *notice = nullptr,
                      bool *invariantsKnown = nullptr) {
        const std::unique_ptr<RunReader> reader = openVariantCalls(o);
        Sites sites;
        RunBatch batch;
        // The end of the last run seen on each chromosome. A chromosome not met before starts at 0
        // through the index operator, so the first check also rejects a negative start.
        std::map<std::string, std::int64_t> reached;
        while (reader->next(batch)) {
            // A batch for which next returns true has to hold at least one run; the end of the
            // data is told by false, not by an empty batch.
            EXPECT_FALSE(batch.runs.empty());
            for (const SiteRun &run : batch.runs) {
                EXPECT_LT(run.start, run.end);
                EXPECT_EQ(run.columns, run.end - run.start);
                // Equality is allowed: a run may start exactly where the one before ended, since
                // ends are exclusive.
                EXPECT_GE(run.start, reached[batch.chromosome]) << batch.chromosome;
                reached[batch.chromosome] = run.end;
                if (run.reason == SkipReason::Usable) {
                    double sum = 0;
                    for (double c : run.classes) {
                        sum += c;
                    }
                    // The tolerance leaves room for rounding in the quotients, such as 4/24 and
                    // 2/24, and in adding them up.
                    EXPECT_NEAR(sum, 1.0, 1e-15);
                }
                // A run from 2 to 6 gives positions 2, 3, 4 and 5. Were two runs to overlap, the
                // later one would replace the entry here, which is why overlap is checked above
                // and not left to the map.
                for (std::int64_t p = run.start; p < run.end; ++p) {
                    sites[{batch.chromosome, p}] = {run.reason, run.classes};
                }
            }
        }
        if (notice != nullptr) {
            *notice = reader->notice();
        }
        if (invariantsKnown != nullptr) {
            *invariantsKnown = reader->invariantSitesKnown();
        }
        return sites;
    }

    // Gives the message of the Failure that reading throws. Without one it returns a text that
    // contains none of the parts the error cases look for, so a mistake that goes unnoticed fails
    // its case. An exception of another type passes through and fails the test.
    static std::string failure(const ReaderOptions &o) {
        try {
            read(o);
        } catch (const Failure &error) {
            return error.what();
        }
        return "no failure";
    }

    // Set in SetUpTestSuite, so the paths from file() are valid only inside the tests and not
    // during static initialisation.
    static fs::path directory_;
};

fs::path VariantCallsTest::directory_;

// Compares in both directions: expected positions that are missing or differ, then positions that
// nobody expected. Equal sizes alone would not do, as one missing and one extra position cancel
// out.
void expectSites(const Sites &expected, const Sites &actual) {
    EXPECT_EQ(expected.size(), actual.size());
    for (const auto &[key, site] : expected) {
        const auto found = actual.find(key);
        if (found == actual.end()) {
            // Adding 1 turns the key into the VCF position, so the message can be looked up in the
            // input directly.
            ADD_FAILURE() << key.first << ":" << key.second + 1 << " missing";
            // There is no entry to compare with, and going on would dereference the end iterator.
            continue;
        }
        // The cast gives the test framework a plain number to compare and print.
        EXPECT_EQ(static_cast<int>(site.reason), static_cast<int>(found->second.reason))
            << key.first << ":" << key.second + 1;
        if (site.reason == SkipReason::Usable) {
            for (int k = 0; k < 5; ++k) {
                EXPECT_NEAR(site.classes[k], found->second.classes[k], 1e-15)
                    << key.first << ":" << key.second + 1 << " class " << k;
            }
        }
    }
    // The size check only tells that something is extra; this loop names the positions.
    for (const auto &entry : actual) {
        if (expected.count(entry.first) == 0) {
            ADD_FAILURE() << entry.first.first << ":" << entry.first.second + 1 << " unexpected";
        }
    }
}

TEST_F(VariantCallsTest, EachRecordGivesTheClassesOfOneAlleleDrawnPerSpecies) {
    // The three encodings carry the same records, so one hand-made table serves them all; the
    // trace tells which file a failure belongs to.
    for (const char *name : {"calls.vcf", "calls.vcf.gz", "calls.bcf"}) {
        SCOPED_TRACE(name);
        bool known = true;
        expectSites(fixtureSites(false), read(options(name), nullptr, &known));
        // The no-ALT record tells that the file lists invariant sites.
        EXPECT_TRUE(known);
    }
}

TEST_F(VariantCallsTest, KeepFilteredCountsTheFilteredRecord) {
    // Both forms are read because FILTER is a name in the text and an index into the header's
    // dictionary in BCF.
    for (const char *name : {"calls.vcf", "calls.bcf"}) {
        SCOPED_TRACE(name);
        ReaderOptions o = options(name);
        o.keepFiltered = true;
        expectSites(fixtureSites(true), read(o));
    }
}

TEST_F(VariantCallsTest, WithoutSamplesFileTheTaxaAreSamples) {
    ReaderOptions o = options("calls.vcf");
    // With no samples file each taxon is taken as a sample name from the VCF header.
    o.samples.clear();
    o.taxa = {"a2", "b1", "c1"};
    // With one sample per species the draws shrink: chr1:2 has 1*2*2 = 4, all of them xyx, where
    // the full species gave 12 of 24. At chr2:3 no other sample can stand in for a2, so the site
    // has no called allele for that species, although it is usable when a1 counts too.
    const Sites sites = read(o);
    // chr1:2: a2 1, b1 0 0, c1 1 1: xyx.
    expectSites({{{"chr1", 1}, usable(classes(0, 0, 0, 1, 0))}},
                {{{"chr1", 1}, sites.at({"chr1", 1})}});
    // chr2:3: a2 missing.
    EXPECT_EQ(static_cast<int>(sites.at({"chr2", 2}).reason),
              static_cast<int>(SkipReason::NoCalledAllele));
}

TEST_F(VariantCallsTest, GvcfReferenceBlocksCoverTheirSpan) {
    write("blocks.g.vcf",
          "##fileformat=VCFv4.2\n"
          "##contig=<ID=chr1,length=100>\n"
          "##INFO=<ID=END,Number=1,Type=Integer,Description=\"End of the block\">\n"
          "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
          "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\ta\tb\tc\n"
          "chr1\t3\t.\tA\t<NON_REF>\t.\t.\tEND=6\tGT\t0/0\t0/0\t0/0\n"
          "chr1\t7\t.\tA\tG,<NON_REF>\t50\t.\t.\tGT\t1/1\t0/0\t0/0\n"
          "chr1\t8\t.\tT\t<*>\t.\t.\tEND=9\tGT\t0/0\t./.\t0/0\n"
          "chr1\t10\t.\tT\t.\t.\t.\tEND=11\tGT\t0\t0/0\t0/0\n");
    ReaderOptions o = options("blocks.g.vcf");
    o.samples.clear();
    o.taxa = {"a", "b", "c"};
    Sites expected;
    for (int p : {2, 3, 4, 5, 9, 10}) {
        expected[{"chr1", p}] = usable(classes(1, 0, 0, 0, 0));
    }
    expected[{"chr1", 6}] = usable(classes(0, 0, 1, 0, 0));
    expected[{"chr1", 7}] = skipped(SkipReason::NoCalledAllele);
    expected[{"chr1", 8}] = skipped(SkipReason::NoCalledAllele);
    bool known = false;
    expectSites(expected, read(o, nullptr, &known));
    EXPECT_TRUE(known);
}

TEST_F(VariantCallsTest, OnlyTheAllelesTheSpeciesCarryDecideASitesKind) {
    // Each record has an allele that would make the site unusable if merely listing it counted, or
    // a letter in lower case. The outcome turns on the genotypes: at position 2 all species carry
    // allele 1, so the N in REF plays no part and the draws are all xxx.
    write("carried.vcf",
          "##fileformat=VCFv4.2\n"
          "##contig=<ID=chr1,length=100>\n"
          "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
          "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\ta\tb\tc\n"
          "chr1\t2\t.\tN\tA\t.\t.\t.\tGT\t1/1\t1\t1/1\n"     // REF N uncarried
          "chr1\t3\t.\tA\tN\t.\t.\t.\tGT\t0/1\t0\t0/0\n"     // N carried
          "chr1\t4\t.\tA\tC,AT\t.\t.\t.\tGT\t0/1\t0\t1/1\n"  // AT uncarried
          "chr1\t5\t.\tA\tC,*\t.\t.\t.\tGT\t0/2\t0\t1/1\n"   // * carried
          "chr1\t6\t.\tA\tc\t.\t.\t.\tGT\t0/0\t0\t1|1\n");   // lower case
    ReaderOptions o = options("carried.vcf");
    o.samples.clear();
    o.taxa = {"a", "b", "c"};
    // The last entry is the lower-case record: c reads as an ordinary base, and since only species
    // c carries it, every draw is xxy.
    expectSites({{{"chr1", 1}, usable(classes(1, 0, 0, 0, 0))},
                 {{"chr1", 2}, skipped(SkipReason::Ambiguous)},
                 // a: 0 1; b: 0; c: 1 1: xxy (0,0,1) 2 of 4; xyx (1,0,1) 2 of 4.
                 {{"chr1", 3}, usable(classes(0, 0.5, 0, 0.5, 0))},
                 {{"chr1", 4}, skipped(SkipReason::Symbolic)},
                 {{"chr1", 5}, usable(classes(0, 1, 0, 0, 0))}},
                read(o));
}

TEST_F(VariantCallsTest, CallableRegionsAddExactlyTheAbsentPositionsAsReference) {
    write("callable.bed",
          "track name=callable\n"
          "chr1\t0\t20\n"
          "chr1\t15\t30\n"  // overlaps the line before: merged
          "chr2\t0\t5\n"
          "chr3\t10\t12\n");  // no record on chr3: not counted
    run("gzip -c " + file("callable.bed") + " > " + file("callable.bed.gz"));
    Sites expected = fixtureSites(false);
    for (const auto &[chromosome, start, end] :
         std::vector<std::tuple<std::string, int, int>>{{"chr1", 0, 30}, {"chr2", 0, 5}}) {
        for (int p = start; p < end; ++p) {
            expected.emplace(Key{chromosome, p}, usable(classes(1, 0, 0, 0, 0)));
        }
    }
    // A record outside the callable regions is not counted.
    expected[{"chr2", 7}] = skipped(SkipReason::NotCallable);
    for (const char *bed : {"callable.bed", "callable.bed.gz"}) {
        for (const char *name : {"calls.vcf.gz", "calls.bcf"}) {
            SCOPED_TRACE(std::string(name) + " " + bed);
            ReaderOptions o = options(name);
            o.callable = file(bed);
            bool known = false;
            std::string notice;
            expectSites(expected, read(o, &notice, &known));
            EXPECT_TRUE(known);
            EXPECT_NE(notice.find("cover chr3, on which"), std::string::npos) << notice;
        }
    }
}

TEST_F(VariantCallsTest, RegionGivesThatRegionOnly) {
    Sites inside;
    for (const auto &entry : fixtureSites(false)) {
        // The region 5-15 is 1-based and inclusive, which is 4 up to but not including 15 in the
        // keys.
        if (entry.first.first == "chr1" && entry.first.second >= 4 && entry.first.second < 15) {
            inside.insert(entry);
        }
    }
    // Guards the selection above: keys 4, 6, 8, 11 and 14. An empty or shifted selection would
    // otherwise weaken the comparisons below.
    ASSERT_EQ(inside.size(), 5u);
    // Two files have an index and two do not. The sites must be the same either way; only the
    // notice may differ.
    for (const char *name : {"calls.vcf.gz", "calls.bcf", "unindexed.vcf.gz", "calls.vcf"}) {
        SCOPED_TRACE(name);
        ReaderOptions o = options(name);
        o.region = "chr1:5-15";
        std::string notice;
        expectSites(inside, read(o, &notice));
        const bool indexed =
            std::string(name) == "calls.vcf.gz" || std::string(name) == "calls.bcf";
        // An indexed file must give no notice, and one without an index must give one.
        EXPECT_EQ(notice.empty(), indexed) << notice;
        if (!indexed) {
            EXPECT_NE(notice.find(file(name)), std::string::npos) << notice;
            EXPECT_NE(notice.find("no index"), std::string::npos) << notice;
        }
    }
    // With callable regions the absent positions of the region come too.
    write("callable_region.bed", "chr1\t0\t100\nchr2\t0\t50\n");
    ReaderOptions o = options("calls.bcf");
    o.region = "chr1:5-15";
    o.callable = file("callable_region.bed");
    // The region clips the callable intervals, so chr2 and the rest of chr1 add nothing. Eleven
    // distinct positions (15 - 5 + 1) with 4 as the first and 14 as the last leave no gap between
    // them.
    const Sites sites = read(o);
    EXPECT_EQ(sites.size(), 11u);
    EXPECT_EQ(sites.begin()->first, Key("chr1", 4));
    EXPECT_EQ(sites.rbegin()->first, Key("chr1", 14));
    // A whole chromosome.
    o = options("calls.vcf.gz");
    o.region = "chr2";
    EXPECT_EQ(read(o).size(), 2u);
}

TEST_F(VariantCallsTest, MistakesNameTheFileAndThePlace) {
    write("missing_sample.tsv", "a1\tA\nb1\tB\nzz\tC\nc1\tC\n");
    write("no_species.tsv", "a1\tA\nb1\tB\n");
    write("twice.tsv", "a1\tA\nb1\tB\nc1\tC\na1\tB\n");
    write("one_column.tsv", "a1\tA\nb1\n");
    const std::string calls = readText(file("calls.vcf"));
    write("truncated.vcf", calls.substr(0, calls.size() - 20));
    write("unsorted.vcf",
          calls + "chr1\t30\t.\tA\tG\t50\tPASS\t.\tGT\t0/0\t0\t0/0\t0/0\t0/0\t0/0\t0/0\n");
    const std::string header = calls.substr(0, calls.find("chr1\t2\t"));
    write("backwards.vcf",
          header +
              "chr1\t9\t.\tG\tT\t50\tPASS\t.\tGT\t0/0\t0\t0/0\t0/0\t1/1\t0/0\t0/0\n"
              "chr1\t5\t.\tG\tT\t50\tPASS\t.\tGT\t0/0\t0\t0/0\t0/0\t1/1\t0/0\t0/0\n");
    write("no_ref.vcf", header + "chr1\t3\n");
    write("bad.bed", "chr1\t0\t10\nchr1\tten\t20\n");
    write("renamed.bed", "1\t0\t10\n");
    struct Case {
        const char *what;
        std::string file, samples, region, callable;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"a sample of the samples file missing from the calls",
         "calls.vcf",
         "missing_sample.tsv",
         "",
         "",
         {"missing_sample.tsv'", "'zz'", "calls.vcf"}},
        {"a species without samples",
         "calls.vcf",
         "no_species.tsv",
         "",
         "",
         {"species 'C'", "no_species.tsv"}},
        {"a sample listed twice",
         "calls.vcf",
         "twice.tsv",
         "",
         "",
         {"twice.tsv' line 4", "'a1'", "twice"}},
        {"a line of one column",
         "calls.vcf",
         "one_column.tsv",
         "",
         "",
         {"one_column.tsv' line 2", "two columns", "'b1'"}},
        {"a region on an unknown chromosome, indexed",
         "calls.vcf.gz",
         "samples.tsv",
         "chrZ:1-5",
         "",
         {"chrZ", "calls.vcf.gz"}},
        {"a region on an unknown chromosome, BCF",
         "calls.bcf",
         "samples.tsv",
         "chrZ:1-5",
         "",
         {"chrZ", "calls.bcf"}},
        {"a region on an unknown chromosome, streamed",
         "unindexed.vcf.gz",
         "samples.tsv",
         "chrZ:1-5",
         "",
         {"chrZ", "unindexed.vcf.gz"}},
        {"a region that is not one",
         "calls.vcf.gz",
         "samples.tsv",
         "chr1:9-5",
         "",
         {"--region 'chr1:9-5'", "before the start"}},
        {"a truncated record",
         "truncated.vcf",
         "samples.tsv",
         "",
         "",
         {"truncated.vcf", "chr2:8", "cut short"}},
        {"records out of order",
         "unsorted.vcf",
         "samples.tsv",
         "",
         "",
         {"unsorted.vcf", "chr1:30", "sorted"}},
        {"positions out of order",
         "backwards.vcf",
         "samples.tsv",
         "",
         "",
         {"backwards.vcf", "chr1:5 comes after chr1:9", "sorted"}},
        {"a record cut after its position",
         "no_ref.vcf",
         "samples.tsv",
         "",
         "",
         {"no_ref.vcf", "chr1:3", "cut short"}},
        {"a malformed callable line",
         "calls.vcf",
         "samples.tsv",
         "",
         "bad.bed",
         {"bad.bed' line 2", "whole numbers"}},
        {"callable chromosomes named otherwise",
         "calls.vcf",
         "samples.tsv",
         "",
         "renamed.bed",
         {"renamed.bed", "'1'", "calls.vcf"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ReaderOptions o = options(c.file);
        o.samples = file(c.samples);
        o.region = c.region;
        o.callable = c.callable.empty() ? "" : file(c.callable);
        const std::string message = failure(o);
        for (const std::string &part : c.expected) {
            EXPECT_NE(message.find(part), std::string::npos) << message << " lacks " << part;
        }
    }
}

// A header of two contigs (chr1 100 bases, chr2 50) and samples a, b, c,
// one per species, for records written case by case.
std::string smallHeader(const std::string &contigs =
                            "##contig=<ID=chr1,length=100>\n"
                            "##contig=<ID=chr2,length=50>\n") {
    return "##fileformat=VCFv4.2\n" + contigs +
           "##INFO=<ID=END,Number=1,Type=Integer,Description=\"End of the block\">\n"
           "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
           "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\ta\tb\tc\n";
}

ReaderOptions threeSamples(const std::string &path) {
    ReaderOptions o;
    o.path = path;
    o.taxa = {"a", "b", "c"};
    return o;
}

TEST_F(VariantCallsTest, AllelesAreComparedByBaseNotByIndex) {
    write("alleles.vcf",
          smallHeader() +
              "chr1\t2\t.\tA\tC,C\t.\t.\t.\tGT\t1/1\t2/2\t0/0\n"  // C twice
              "chr1\t3\t.\tA\tA\t.\t.\t.\tGT\t1/1\t0/0\t0/0\n"    // ALT = REF
              "chr1\t4\t.\tA\tc\t.\t.\t.\tGT\t0/1\t0/0\t0/0\n"
              "chr1\t5\t.\tA\tAT,N\t.\t.\t.\tGT\t1/1\t2/2\t0/0\n"  // AT and N carried
              "chr1\t6\t.\tA\tN,AT\t.\t.\t.\tGT\t1/1\t2/2\t0/0\n");
    expectSites({{{"chr1", 1}, usable(classes(0, 1, 0, 0, 0))},
                 {{"chr1", 2}, usable(classes(1, 0, 0, 0, 0))},
                 {{"chr1", 3}, usable(classes(0.5, 0, 0.5, 0, 0))},
                 // An indel outranks an ambiguity code, whichever comes first.
                 {{"chr1", 4}, skipped(SkipReason::Indel)},
                 {{"chr1", 5}, skipped(SkipReason::Indel)}},
                read(threeSamples(file("alleles.vcf"))));
}

TEST_F(VariantCallsTest, ReferenceBlocksAndCallableRegionsStayInsideTheRegionAndTheContig) {
    write("edges.g.vcf", smallHeader() +
                             "chr1\t3\t.\tA\t<NON_REF>\t.\t.\tEND=12\tGT\t0/0\t0/0\t0/0\n"
                             "chr1\t13\t.\tA\tG,<NON_REF>\t.\t.\t.\tGT\t1/1\t0/0\t0/0\n"
                             "chr2\t1\t.\tA\tG\t.\t.\t.\tGT\t1/1\t0/0\t0/0\n"
                             "chr2\t41\t.\tA\t<NON_REF>\t.\t.\tEND=50\tGT\t0/0\t0/0\t0/0\n");
    ;
    // A block starting before the region gives only the region's positions.
    ReaderOptions o = threeSamples(file("edges.g.vcf"));
    o.region = "chr1:6-13";
    Sites expected;
    for (int p = 5; p < 12; ++p) {
        expected[{"chr1", p}] = usable(classes(1, 0, 0, 0, 0));
    }
    expected[{"chr1", 12}] = usable(classes(0, 0, 1, 0, 0));
    expectSites(expected, read(o));

    // Callable past chr2's 50 bases is cut at its end; a nested interval
    // adds nothing to the one around it.
    write("past.bed", "chr2\t0\t400\nchr1\t0\t100\nchr1\t10\t20\n");
    o = threeSamples(file("edges.g.vcf"));
    o.callable = file("past.bed");
    std::string notice;
    const Sites sites = read(o, &notice);
    std::map<std::string, int> perChromosome;
    for (const auto &entry : sites) {
        ++perChromosome[entry.first.first];
    }
    EXPECT_EQ(perChromosome["chr1"], 100);
    EXPECT_EQ(perChromosome["chr2"], 50);
    EXPECT_NE(notice.find("past the end of chr2"), std::string::npos) << notice;
}

TEST_F(VariantCallsTest, ChromosomesWithoutRecordsAddNoCallableSites) {
    // One chromosome's records (bcftools view -r chr1), the header keeping
    // both contigs, with genome-wide callable regions.
    write("chr1_only.vcf", smallHeader() + "chr1\t2\t.\tA\tG\t.\t.\t.\tGT\t1/1\t0/0\t0/0\n");
    write("genome.bed", "chr1\t0\t100\nchr2\t0\t50\n");
    ReaderOptions o = threeSamples(file("chr1_only.vcf"));
    o.callable = file("genome.bed");
    std::string notice;
    const Sites sites = read(o, &notice);
    EXPECT_EQ(sites.size(), 100u);
    EXPECT_EQ(sites.count({"chr2", 0}), 0u);
    EXPECT_NE(notice.find("cover chr2, on which"), std::string::npos) << notice;
    // Through an index, a region of the chromosome with records but none
    // inside the region is all reference; on the other, nothing.
    run("'" + std::string(TARNWICK_BGZIP) + "' -c " + file("chr1_only.vcf") + " > " +
        file("chr1_only.vcf.gz"));
    run("'" + std::string(TARNWICK_TABIX) + "' -p vcf " + file("chr1_only.vcf.gz"));
    run("'" + std::string(TARNWICK_BCFTOOLS) + "' view -Ob -o " + file("chr1_only.bcf") + " " +
        file("chr1_only.vcf"));
    run("'" + std::string(TARNWICK_BCFTOOLS) + "' index " + file("chr1_only.bcf"));
    for (const char *name : {"chr1_only.vcf.gz", "chr1_only.bcf", "chr1_only.vcf"}) {
        SCOPED_TRACE(name);
        o.path = file(name);
        o.region = "chr1:50-59";
        EXPECT_EQ(read(o).size(), 10u);
        o.region = "chr2:1-10";
        notice.clear();
        EXPECT_EQ(read(o, &notice).size(), 0u);
        EXPECT_NE(notice.find("cover chr2, on which"), std::string::npos) << notice;
    }
    // Records on a chromosome the header does not declare are counted, and said.
    write("undeclared.vcf", smallHeader() +
                                "chr1\t2\t.\tA\tG\t.\t.\t.\tGT\t1/1\t0/0\t0/0\n"
                                "chrM\t5\t.\tA\tG\t.\t.\t.\tGT\t1/1\t0/0\t0/0\n");
    notice.clear();
    EXPECT_EQ(read(threeSamples(file("undeclared.vcf")), &notice).size(), 2u);
    EXPECT_NE(notice.find("does not declare (##contig): chrM"), std::string::npos) << notice;
}

TEST_F(VariantCallsTest, PositionsOutsideTheContigOrOverlappingAreRefused) {
    const std::string header = smallHeader();
    const std::string record = "\t.\tA\tG\t.\t.\t.\tGT\t1/1\t0/0\t0/0\n";
    write("telomere.vcf",
          header + "chr1\t0\t.\tN\t.[chr2:10[\t.\t.\t.\tGT\t1/1\t0/0\t0/0\n" + "chr1\t2" + record);
    // A telomeric breakend at POS 0 is skipped as symbolic, without a position.
    const std::unique_ptr<RunReader> reader = openVariantCalls(threeSamples(file("telomere.vcf")));
    RunBatch batch;
    std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t, SkipReason>> runs;
    while (reader->next(batch)) {
        for (const SiteRun &r : batch.runs) {
            runs.emplace_back(r.start, r.end, r.columns, r.reason);
        }
    }
    EXPECT_EQ(runs, (std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t, SkipReason>>{
                        {0, 0, 1, SkipReason::Symbolic}, {1, 2, 1, SkipReason::Usable}}));
    struct Case {
        const char *what;
        std::string text, bed;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"a block's END past the contig",
         header + "chr1\t3\t.\tA\t<NON_REF>\t.\t.\tEND=2000000000\tGT\t0/0\t0/0\t0/0\n",
         "",
         {"chr1:3", "END=2000000000", "100 bases"}},
        {"POS past the contig", header + "chr2\t51" + record, "", {"chr2:51", "past the end"}},
        {"a block's END one past the contig",
         header + "chr2\t41\t.\tA\t<NON_REF>\t.\t.\tEND=51\tGT\t0/0\t0/0\t0/0\n",
         "",
         {"chr2:41", "END=51", "50 bases"}},
        {"a block at a SNP's position",
         header + "chr1\t3" + record + "chr1\t3\t.\tA\t<*>\t.\t.\tEND=10\tGT\t0/0\t0/0\t0/0\n",
         "",
         {"chr1:3", "reference block chr1:3-10 (its END) overlaps"}},
        {"POS 0 of a SNP", header + "chr1\t0" + record, "", {"chr1:0", "POS must be 1"}},
        {"a block overlapping a block",
         header + "chr1\t3\t.\tA\t<*>\t.\t.\tEND=10\tGT\t0/0\t0/0\t0/0\n" +
             "chr1\t8\t.\tA\t<*>\t.\t.\tEND=20\tGT\t0/0\t0/0\t0/0\n",
         "",
         {"chr1:8", "reference block chr1:3-10 (its END) overlaps"}},
        {"a SNP inside a block",
         header + "chr1\t3\t.\tA\t<*>\t.\t.\tEND=10\tGT\t0/0\t0/0\t0/0\n" + "chr1\t5" + record,
         "",
         {"chr1:5", "reference block chr1:3-10 (its END) overlaps"}},
        {"a line cut after FILTER",
         header + "chr1\t2\t.\tA\tG\t50\tPASS\n",
         "",
         {"chr1:2", "has 7 of its 12 columns", "cut short"}},
        {"a line without its last sample",
         header + "chr1\t2\t.\tA\tG\t50\tPASS\t.\tGT\t1/1\t0/0\n",
         "",
         {"chr1:2", "has 11 of its 12 columns"}},
        {"a callable chromosome the calls never name",
         smallHeader("") + "chr1\t2" + record,
         "chr1\t0\t10\nchrM\t0\t16569\n",
         {"'chrM'", "neither a contig"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write("case.vcf", c.text);
        ReaderOptions o = threeSamples(file("case.vcf"));
        if (!c.bed.empty()) {
            write("case.bed", c.bed);
            o.callable = file("case.bed");
        }
        const std::string message = failure(o);
        for (const std::string &part : c.expected) {
            EXPECT_NE(message.find(part), std::string::npos) << message << " lacks " << part;
        }
    }
}

TEST_F(VariantCallsTest, TruncatedFilesAndBadIndexesAreRefusedByName) {
    const std::string calls = readText(file("calls.vcf.gz"));
    // bgzip ends every file with an empty 28-byte block: cut it off, as an
    // interrupted copy ends at a block boundary.
    write("cut.vcf.gz", calls.substr(0, calls.size() - 28));
    const std::string bcf = readText(file("calls.bcf"));
    write("cut.bcf", bcf.substr(0, bcf.size() - 28));
    for (const char *name : {"cut.vcf.gz", "cut.bcf"}) {
        SCOPED_TRACE(name);
        const std::string message = failure(options(name));
        EXPECT_NE(message.find(name), std::string::npos) << message;
        EXPECT_NE(message.find("end-of-file block"), std::string::npos) << message;
    }

    // An index older than its calls, one of another file, and a corrupt one.
    const auto copyWithIndex = [&](const std::string &name, const std::string &index) {
        fs::copy_file(file("calls.vcf.gz"), file(name), fs::copy_options::overwrite_existing);
        fs::copy_file(index, file(name + ".tbi"), fs::copy_options::overwrite_existing);
    };
    copyWithIndex("stale.vcf.gz", file("calls.vcf.gz.tbi"));
    fs::last_write_time(file("stale.vcf.gz.tbi"),
                        fs::last_write_time(file("stale.vcf.gz")) - std::chrono::hours(1));
    write("other.vcf", smallHeader("##contig=<ID=chrQ,length=100>\n") +
                           "chrQ\t2\t.\tA\tG\t.\t.\t.\tGT\t1/1\t0/0\t0/0\n");
    run("'" + std::string(TARNWICK_BGZIP) + "' -f " + file("other.vcf"));
    run("'" + std::string(TARNWICK_TABIX) + "' -p vcf " + file("other.vcf.gz"));
    copyWithIndex("foreign.vcf.gz", file("other.vcf.gz.tbi"));
    write("garbage.tbi", "not an index at all");
    copyWithIndex("corrupt.vcf.gz", file("garbage.tbi"));
    const std::vector<std::pair<std::string, std::string>> cases{
        {"stale.vcf.gz", "is older than the calls"},
        {"foreign.vcf.gz", "index of another file"},
        {"corrupt.vcf.gz", "cannot be read"},
    };
    for (const auto &[name, reason] : cases) {
        SCOPED_TRACE(name);
        ReaderOptions o = options(name);
        o.region = "chr1:1-20";
        const std::string message = failure(o);
        EXPECT_NE(message.find("index '" + file(name) + ".tbi'"), std::string::npos) << message;
        EXPECT_NE(message.find(reason), std::string::npos) << message;
    }
}

TEST_F(VariantCallsTest, CallsOfTooFewReadsOrLowQualityCountAsMissing) {
    std::string header = smallHeader();
    header.insert(header.find("#CHROM"),
                  "##FORMAT=<ID=DP,Number=1,Type=Integer,Description=\"Depth\">\n"
                  "##FORMAT=<ID=MIN_DP,Number=1,Type=Integer,Description=\"Least depth\">\n"
                  "##FORMAT=<ID=GQ,Number=1,Type=Integer,Description=\"Quality\">\n");
    write("depths.g.vcf",
          header +
              // An uncovered GATK block: 0/0 of depth 0 in c.
              "chr1\t1\t.\tA\t<NON_REF>\t.\t.\tEND=3\tGT:DP:GQ\t0/0:8:30\t0/0:9:30\t0/0:0:0\n"
              // A block whose least depth is 2 in a, its DP 10.
              "chr1\t4\t.\tA\t<NON_REF>\t.\t.\tEND=5\tGT:DP:GQ:MIN_DP\t0/0:10:30:2\t0/0:9:30:9\t"
              "0/0:9:30:9\n"
              // b of GQ 10; a without DP or GQ.
              "chr1\t6\t.\tA\tG\t.\t.\t.\tGT:DP:GQ\t1/1:.:.\t1/1:9:10\t0/0:9:30\n"
              // Every call deep and sure.
              "chr1\t7\t.\tA\tG\t.\t.\t.\tGT:DP:GQ\t1/1:9:30\t1/1:9:30\t0/0:9:30\n");
    const Site xxx = usable(classes(1, 0, 0, 0, 0));
    const Site none = skipped(SkipReason::NoCalledAllele);
    struct Case {
        int minDepth, minGq;
        std::vector<Site> sites;  // chr1:1 to chr1:7
    };
    const std::vector<Case> cases{
        // Depth 0 is no call whatever the options.
        {0,
         0,
         {none, none, none, xxx, xxx, usable(classes(0, 1, 0, 0, 0)),
          usable(classes(0, 1, 0, 0, 0))}},
        {3, 0, {none, none, none, none, none, none, usable(classes(0, 1, 0, 0, 0))}},
        {0, 20, {none, none, none, xxx, xxx, none, usable(classes(0, 1, 0, 0, 0))}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.minDepth) + " " + std::to_string(c.minGq));
        ReaderOptions o = threeSamples(file("depths.g.vcf"));
        o.minDepth = c.minDepth;
        o.minGq = c.minGq;
        Sites expected;
        for (size_t p = 0; p < c.sites.size(); ++p) {
            expected[{"chr1", static_cast<std::int64_t>(p)}] = c.sites[p];
        }
        expectSites(expected, read(o));
    }
    // Asked of a file without the field.
    write("genotypes_only.vcf", smallHeader() + "chr1\t2\t.\tA\tG\t.\t.\t.\tGT\t1/1\t0/0\t0/0\n");
    ReaderOptions o = threeSamples(file("genotypes_only.vcf"));
    o.minDepth = 5;
    EXPECT_NE(failure(o).find("--min-depth"), std::string::npos) << failure(o);
    o.minDepth = 0;
    o.minGq = 5;
    EXPECT_NE(failure(o).find("no genotype quality"), std::string::npos) << failure(o);
}

TEST_F(VariantCallsTest, SamplesTheCallsLackMatterOnlyForTheThreeSpecies) {
    // zz (species C) and d9 (species D, not among the taxa) are not in the calls.
    write("extra.tsv", "a1\tA\nb1\tB\nzz\tC\nc1\tC\nd9\tD\n");
    write("other_species.tsv", "a1\tA\nb1\tB\nc1\tC\nd9\tD\n");
    ReaderOptions o = options("calls.vcf");
    o.samples = file("other_species.tsv");
    EXPECT_FALSE(read(o).empty());
    o.samples = file("extra.tsv");
    const std::string message = failure(o);
    for (const char *part :
         {"'zz'", "species 'C'", "a1, a2, b1, b2, c1, x1, y1", "--force-samples"}) {
        EXPECT_NE(message.find(part), std::string::npos) << message << " lacks " << part;
    }
    o.forceSamples = true;
    std::string notice;
    o.samples = file("extra.tsv");
    const Sites forced = read(o, &notice);
    o.samples = file("other_species.tsv");
    EXPECT_EQ(forced.size(), read(o).size());
    EXPECT_NE(notice.find("--force-samples: zz"), std::string::npos) << notice;
    // A species none of whose samples the calls hold is an error still.
    write("none_of_c.tsv", "a1\tA\nb1\tB\nzz\tC\n");
    o.samples = file("none_of_c.tsv");
    EXPECT_NE(failure(o).find("species 'C' has no sample in"), std::string::npos) << failure(o);
}

// Sheets as people keep them: a header line, further columns and commas
// read as the plain sheet does.
TEST_F(VariantCallsTest, SampleSheetsAsPeopleKeepThemReadAlike) {
    const std::string rows[] = {"a1 A", "a2 A", "b1 B", "b2 B", "c1 C"};
    std::string headed = "sample\tspecies\tsex\n";
    std::string csv = "Sample,Population\n";
    for (const std::string &row : rows) {
        const std::string sample = row.substr(0, 2);
        const std::string species = row.substr(3);
        headed += sample + "\t" + species + "\tf\n";
        csv += sample + "," + species + "\r\n";
    }
    write("headed.tsv", headed);
    write("sheet.csv", csv);
    const Sites plain = read(options("calls.vcf"));
    for (const char *sheet : {"headed.tsv", "sheet.csv"}) {
        SCOPED_TRACE(sheet);
        ReaderOptions o = options("calls.vcf");
        o.samples = file(sheet);
        expectSites(plain, read(o));
        // Without --taxa, the first three species of the sheet: its column
        // names are none of them.
        o.taxa.clear();
        expectSites(plain, read(o));
    }
    ReaderOptions o = options("calls.vcf");
    // A missing species is named with those the sheet has.
    o.taxa = {"A", "B", "E"};
    EXPECT_NE(failure(o).find("whose species are A, B, C, D"), std::string::npos) << failure(o);
}

TEST_F(VariantCallsTest, TellsVariantCallsByContent) {
    EXPECT_TRUE(isVariantCalls(file("calls.vcf")));
    EXPECT_TRUE(isVariantCalls(file("calls.vcf.gz")));
    EXPECT_TRUE(isVariantCalls(file("calls.bcf")));
    // Plain text that is not a VCF has to be turned down, for the sequences here and for the
    // sample table alike.
    write("alignment.fa", ">A\nACGT\n>B\nACGT\n>C\nACGT\n");
    EXPECT_FALSE(isVariantCalls(file("alignment.fa")));
    EXPECT_FALSE(isVariantCalls(file("samples.tsv")));
    // The ending alone does not decide, and a file that does not exist gives false instead of an
    // exception.
    EXPECT_FALSE(isVariantCalls(file("absent.vcf")));
}

// The classes from allele counts against the sum over every draw of one
// allele per species.
TEST(ExpectedClasses, EqualTheMeanOverEveryDrawOfOneAllelePerSpecies) {
    // Each case has one count vector per species, indexed by allele. The first is chr1:2 of the
    // fixture again: 3*4*2 = 24 draws with 4 xxx, 6 xxy, 2 yxx and 12 xyx. The others bring in
    // three and four alleles, alleles that a species lacks, and a single allele, where only xxx is
    // possible.
    const std::vector<std::array<std::vector<std::int64_t>, 3>> cases{
        {{{1, 2}, {3, 1}, {0, 2}}},
        {{{0, 1, 1}, {1, 0, 1}, {1, 1, 0}}},
        {{{5, 0, 0, 2}, {1, 1, 1, 1}, {0, 3, 0, 7}}},
        {{{1}, {1}, {1}}},
    };
    for (const auto &counts : cases) {
        // Taken from the first species and used to index all three, so the vectors of a case must
        // have the same length.
        const int alleles = static_cast<int>(counts[0].size());
        Classes brute{};
        double draws = 0;
        for (int a = 0; a < alleles; ++a) {
            for (int b = 0; b < alleles; ++b) {
                for (int c = 0; c < alleles; ++c) {
                    // The number of draws that pick exactly these alleles; it is 0 when a species
                    // lacks its allele, so such combinations add nothing.
                    const double weight =
                        static_cast<double>(counts[0][a] * counts[1][b] * counts[2][c]);
                    // Sorts a draw by which species agree, in the order of the classes. For
                    // (1,0,1) a differs from b and b from c, but a equals c, which gives 3, xyx.
                    const int k = a == b ? (b == c ? 0 : 1) : (b == c ? 2 : (a == c ? 3 : 4));
                    brute[k] += weight;
                    draws += weight;
                }
            }
        }
        // The counts go in as bare pointers, so the number of alleles is what tells how far they
        // may be read.
        const Classes got =
            expectedClasses({counts[0].data(), counts[1].data(), counts[2].data()}, alleles);
        for (int k = 0; k < 5; ++k) {
            // The sums are whole numbers that a double holds exactly, so the expected value is
            // rounded just once, in the division, and a comparison within a few units in the last
            // place is enough.
            EXPECT_DOUBLE_EQ(got[k], brute[k] / draws) << "class " << k;
        }
    }
}

}  // namespace
}  // namespace tarnwick_inference
