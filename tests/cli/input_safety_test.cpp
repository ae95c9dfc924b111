// What no input may do to the process or to the files beside it: an output
// path that is an input is refused before anything is written, an output
// that cannot be written fails before the scan starts, many loci or contigs
// give their blocks without a fault, and a system that starts fewer threads
// than asked for still scans.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "host.hpp"

namespace tarnwick_test {
namespace {

const std::string kExamples = TARNWICK_SOURCE_DIR "/docs/examples/";

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARNWICK_SHADOW_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TARNWICK_SHADOW_MEMORY 1
#endif
#endif
// The most memory a refused input may take (more under a sanitizer).
#if defined(TARNWICK_SHADOW_MEMORY)
constexpr long kBoundedKb = 1L << 30;
#else
constexpr long kBoundedKb = 40L << 10;
#endif

std::string copyOf(const std::string &from, const std::string &to) {
    writeWhole(to, readWhole(from));
    return to;
}

// Every file a scan reads, by every name it may be given, stays as it was.
TEST(OutputPaths, AnOutputThatIsAnInputIsRefusedAndTheInputKept) {
    const std::string directory = temporaryPath("outputs");
    std::remove(directory.c_str());
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
    const std::string maf = copyOf(kExamples + "apes.maf.gz", directory + "/v.maf.gz");
    const std::string vcf = copyOf(kExamples + "apes.vcf.gz", directory + "/c.vcf.gz");
    const std::string index = copyOf(kExamples + "apes.vcf.gz.tbi", directory + "/c.vcf.gz.tbi");
    const std::string samples = copyOf(kExamples + "apes_samples.tsv", directory + "/s.tsv");
    const std::string callable = copyOf(kExamples + "apes_callable.bed", directory + "/c.bed");
    const std::string hard = directory + "/hard.maf.gz";
    const std::string soft = directory + "/soft.maf.gz";
    ASSERT_EQ(link(maf.c_str(), hard.c_str()), 0);
    ASSERT_EQ(symlink(maf.c_str(), soft.c_str()), 0);
    const std::vector<std::string> mafScan = {"scan", maf, "--window", "20kb", "--genome"};
    const std::vector<std::string> vcfScan = {
        "scan",       vcf,      "--samples", samples, "--taxa",  "pan,homo,gorilla",
        "--callable", callable, "--window",  "20kb",  "--genome"};
    const struct {
        std::vector<std::string> scan;
        std::string genome;
        std::string mentions;
    } cases[] = {
        {mafScan, maf, "is the input"},
        {mafScan, hard, "is the input"},
        {mafScan, soft, "is the input"},
        {mafScan, directory + "/./v.maf.gz", "is the input"},
        {vcfScan, index, "is the input's index"},
        {vcfScan, samples, "is --samples"},
        {vcfScan, callable, "is --callable"},
    };
    const std::vector<std::string> originals = {readWhole(maf), readWhole(index),
                                                readWhole(samples), readWhole(callable)};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.genome);
        std::vector<std::string> args = c.scan;
        args.push_back(c.genome);
        expectRejected(runHost(args), "--genome '" + c.genome + "' " + c.mentions);
        EXPECT_EQ((std::vector<std::string>{readWhole(maf), readWhole(index), readWhole(samples),
                                            readWhole(callable)}),
                  originals);
    }
    // Standard output appended to the input.
    HostCall appended;
    appended.args = {"scan", maf, "--window", "20kb"};
    appended.outputPath = maf;
    const HostRun run = runHost(appended);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("the standard output is the input"), std::string::npos) << run.err;
    EXPECT_EQ(readWhole(maf), originals[0]);
    for (const std::string &file : {maf, vcf, index, samples, callable, hard, soft}) {
        std::remove(file.c_str());
    }
    rmdir(directory.c_str());
}

// The genome-wide output is opened before the input is read: a path that
// cannot be written fails with status 1 and no row.
TEST(OutputPaths, AnOutputThatCannotBeWrittenFailsBeforeTheScan) {
    for (const std::string &genome :
         {std::string("/nonexistent-directory/g.tsv"), std::string("/tmp")}) {
        SCOPED_TRACE(genome);
        const HostRun run =
            runHost({"scan", kExamples + "apes.maf.gz", "--window", "20kb", "--genome", genome});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("cannot write '" + genome + "'"), std::string::npos) << run.err;
    }
}

// Past 2,000 loci or contigs every stretch keeps a bin of its own: the
// default blocks are one per locus (FASTA) or per contig (MAF, VCF), with
// no fault however many there are.
TEST(DefaultBlocks, ThousandsOfLociOrContigsGiveOneBlockEach) {
    const int n = 2100;
    std::string fasta;
    std::string maf = "##maf version=1\n";
    std::string vcf =
        "##fileformat=VCFv4.2\n##FORMAT=<ID=GT,Number=1,Type=String,Description=\"GT\">\n";
    std::string bed;
    for (int i = 0; i < n; ++i) {
        const std::string c = "c" + std::to_string(i);
        fasta += ">a\nACGT\n>b\nACGA\n>c\n" + std::string(i % 2 == 0 ? "ACTT" : "TCGT") + "\n";
        maf += "a\ns h." + c + " 0 4 + 4 ACGT\ns p." + c + " 0 4 + 4 ACGA\ns g." + c + " 0 4 + 4 " +
               (i % 2 == 0 ? "ACTT" : "TCGT") + "\n\n";
        vcf += "##contig=<ID=" + c + ",length=10>\n";
        bed += c + "\t0\t10\n";
    }
    vcf += "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\ta\tb\tc\n";
    for (int i = 0; i < n; ++i) {
        vcf += "c" + std::to_string(i) + "\t5\t.\tA\tG\t.\tPASS\t.\tGT\t0\t1\t" +
               (i % 2 == 0 ? "1" : "0") + "\n";
    }
    const TemporaryFile fastaFile(fasta, "fa");
    const TemporaryFile mafFile(maf, "maf");
    const TemporaryFile vcfFile(vcf, "vcf");
    const TemporaryFile bedFile(bed, "bed");
    const std::vector<std::vector<std::string>> inputs = {
        {fastaFile.path()},
        {mafFile.path(), "--taxa", "h,p,g"},
        {vcfFile.path(), "--taxa", "a,b,c", "--callable", bedFile.path()},
    };
    for (const auto &input : inputs) {
        SCOPED_TRACE(input.front());
        std::vector<std::string> fit = {"fit"};
        fit.insert(fit.end(), input.begin(), input.end());
        const HostRun fitted = runHost(fit);
        ASSERT_EQ(fitted.status, 0) << fitted.err;
        EXPECT_NE(fitted.out.find("in " + std::to_string(n) + " blocks"), std::string::npos)
            << fitted.out;
    }
}

// A header or a size field promises more than the file holds: the reader
// stops where what it read breaks the promise, with memory bounded by what
// it read, not by the promise.
TEST(DeclaredSizes, AreCheckedAgainstWhatIsReadBeforeMemoryFollowsThem) {
    const std::string rows = "s p.c 0 10 + 99 ACGTACGTAC\ns g.c 0 10 + 99 ACGTACGTAC\n";
    const struct {
        std::string before;
        char filling;  // 48 MB of it after `before`
        std::string after;
        std::string mentions;  // "": counted
    } cases[] = {
        {"2147483648 10\na ACGTACGTAC\nb ACGTACGTAC\nc ACGTACGTAC\n", 0, "",
         "the file ends after 3 of its 2147483648 records"},
        {"3 9007199254740992\na ACGTACGTAC\nb ACGTACGTAC\nc ACGTACGTAC\n", 0, "",
         "the header declares 9007199254740992"},
        {"##maf\na\ns h.c 0 10 + 99 ", 'A', "\n" + rows,
         "line 3: row 'h.c' holds more than the 10 bases its size field says"},
        {"##maf\na\ns h.c 0 10 + 99 ACGTACGTAC\ns p.c 0 10 + 99 AC", '-', "\n" + rows,
         "line 4: row 'p.c' has more than the 10 columns of the block's first row"},
        // A quality line, never counted, is passed over without being held.
        {"##maf\na\ns h.c 0 10 + 99 ACGTACGTAC\nq p.c ", '9', "\n" + rows, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before.substr(0, 40));
        const std::string path = temporaryPath("declared");
        {
            std::ofstream out(path, std::ios::binary);
            out << c.before;
            if (c.filling != 0) {
                out << std::string(std::size_t{48} << 20, c.filling);
            }
            out << c.after;
        }
        const HostRun run = runHost({"count", path});
        std::remove(path.c_str());
        if (c.mentions.empty()) {
            EXPECT_EQ(run.status, 0) << run.err;
        } else {
            expectRejected(run, c.mentions);
        }
        EXPECT_LT(run.maxResidentKb, kBoundedKb);
    }
}

// With 200 MB of address space a process starts about a hundred threads of
// the library's 1 MiB stacks, not 300: the scan runs on those it has, with
// the rows of one thread, and says so.
TEST(ScanThreads, FewerThreadsThanAskedForStillScanAndSaySo) {
#if defined(TARNWICK_SHADOW_MEMORY)
    GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than the limit";
#endif
    const std::vector<std::string> scan = {"scan", kExamples + "apes.maf.gz", "--window", "20kb",
                                           "--threads"};
    std::vector<std::string> one = scan;
    one.push_back("1");
    const HostRun alone = runHost(one);
    ASSERT_EQ(alone.status, 0) << alone.err;
    HostCall many;
    many.args = scan;
    many.args.push_back("300");
    many.addressSpaceBytes = 200L << 20;
    const HostRun limited = runHost(many);
    ASSERT_EQ(limited.status, 0) << limited.err;
    EXPECT_EQ(limited.out, alone.out);
    ASSERT_EQ(limited.errLines().size(), 1U) << limited.err;
    EXPECT_NE(limited.err.find("warning: --threads 300: only "), std::string::npos) << limited.err;
}

}  // namespace
}  // namespace tarnwick_test
