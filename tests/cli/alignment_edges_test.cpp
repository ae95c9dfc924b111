// Alignments at their edges: MAF blocks in order or refused, FASTA records
// of several chromosomes, and the places where a gap column, a region's end
// or a block's end decide which count a column joins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host.hpp"

namespace tarnwick_test {
namespace {

// A block of three rows, h, p and g, of `text` on h's `chromosome` from
// `start` (forward strand, source size 100).
std::string block(const std::string &chromosome, int start, const std::string &text = "ACGT") {
    const std::string size = std::to_string(text.size());
    std::string rows = "a\n";
    for (const char *species : {"h", "p", "g"}) {
        rows += std::string("s ") + species + "." + chromosome + " " + std::to_string(start) + " " +
                size + " + 100 " + text + "\n";
    }
    return rows + "\n";
}

// Each counted site is a reference position once: blocks that overlap, go
// back, or come back to a chromosome left before are refused with the two
// blocks and the remedy, whatever the command.
TEST(MafOrder, BlocksOutOfOrderOrOverlappingAreRefusedWithTheRemedy) {
    const struct {
        const char *what;
        std::string maf;
        std::string mentions;
    } cases[] = {
        {"overlapping", block("c1", 10) + block("c1", 12),
         "line 7: block c1:13-16 overlaps block c1:11-14 of line 2"},
        {"going back", block("c1", 10) + block("c1", 2),
         "line 7: block c1:3-6 comes after block c1:11-14 of line 2"},
        {"coming back", block("c1", 10) + block("c2", 0) + block("c1", 20),
         "line 12: block c1:21-24 comes after blocks of 'c2', but its chromosome came before"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const TemporaryFile maf("##maf\n" + c.maf, "maf");
        for (const std::vector<std::string> &args :
             {std::vector<std::string>{"count", maf.path()},
              std::vector<std::string>{"fit", maf.path()},
              std::vector<std::string>{"scan", maf.path(), "--window", "10"}}) {
            SCOPED_TRACE(args.front());
            const HostRun run = runHost(args);
            expectRejected(run, c.mentions);
            EXPECT_NE(run.err.find("sorted by the coordinates of taxon 1, 'h'"), std::string::npos)
                << run.err;
        }
    }
    // Blocks that touch, and chromosomes in any order, are in order.
    const TemporaryFile sorted("##maf\n" + block("c2", 0) + block("c1", 10) + block("c1", 14),
                               "maf");
    const HostRun run = runHost({"count", sorted.path()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(fields(run.outLines().back()).at(15), "12");
}

// A file aligned on h, read with p as taxon 1: p's coordinates repeat, and
// the refusal says which species the file is aligned on.
TEST(MafOrder, AnotherSpeciesAsTaxonOneIsToldTheFilesOwnReference) {
    std::string maf = "##maf\n";
    for (int b = 0; b < 2; ++b) {
        maf += "a\ns h.c1 " + std::to_string(4 * b) +
               " 4 + 100 ACGT\ns p.c1 0 4 + 100 ACGT\ns g.c1 0 4 + 100 ACGT\n\n";
    }
    const TemporaryFile file(maf, "maf");
    const HostRun run = runHost({"count", file.path(), "--taxa", "p,h,g"});
    expectRejected(run, "block c1:1-4 overlaps block c1:1-4 of line 2");
    EXPECT_NE(run.err.find("open with 'h', likely the species it is aligned on: give it first in "
                           "--taxa"),
              std::string::npos)
        << run.err;
}

// Three chromosomes of three species as FASTA records, in the spellings a
// genome pipeline writes: each record's chromosome, never two loci on one
// chromosome from position 0.
std::string threeChromosomes(const std::string &separator, const std::string &extra = "") {
    const char *const lengths[] = {"ACGTACGT", "ACGTAC", "ACGTA"};
    std::string fasta;
    for (int c = 0; c < 3; ++c) {
        for (const char *species : {"human", "chimp", "gorilla"}) {
            fasta += std::string(">") + species + separator + "chr" + std::to_string(c + 1) + "\n" +
                     lengths[c] + "\n";
        }
        fasta += extra.empty() ? ""
                               : ">" + extra + separator + "chr" + std::to_string(c + 1) + "\n" +
                                     lengths[c] + "\n";
    }
    return fasta;
}

TEST(FastaChromosomes, EachRecordGivesItsChromosomeAsMafDoes) {
    const std::vector<std::string> byChromosome = {"1 chr1 0 8 8", "2 chr2 0 6 6", "3 chr3 0 5 5",
                                                   "total . . . 19"};
    const struct {
        std::string what;
        std::string fasta;
        std::vector<std::string> taxa;
        std::vector<std::string> rows;  // block, chrom, start, end, usable
        std::string warning;
    } cases[] = {
        {"species.chromosome", threeChromosomes("."), {}, byChromosome, ""},
        {"species.chromosome named",
         threeChromosomes("."),
         {"--taxa", "human,chimp,gorilla"},
         byChromosome,
         ""},
        {"a fourth species",
         threeChromosomes(".", "orang"),
         {},
         byChromosome,
         "3 of the 12 records are not used: the species read are the first three"},
        {"species chromosome", threeChromosomes(" "), {}, byChromosome, ""},
        {"one name per locus",
         ">a\nACGT\n>b\nACGT\n>c\nACGA\n>a\nAC\n>b\nAC\n>c\nAC\n",
         {},
         {"1 a_locus1 0 4 4", "2 a_locus2 0 2 2", "total . . . 6"},
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const TemporaryFile fasta(c.fasta, "fa");
        std::vector<std::string> args = {"count", fasta.path(), "--loci"};
        args.insert(args.end(), c.taxa.begin(), c.taxa.end());
        const HostRun run = runHost(args);
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> rows;
        for (size_t i = 1; i < run.outLines().size(); ++i) {
            const std::vector<std::string> f = fields(run.outLines()[i]);
            rows.push_back(f[3] + " " + f[12] + " " + f[13] + " " + f[14] + " " + f[15]);
        }
        EXPECT_EQ(rows, c.rows);
        if (c.warning.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_NE(run.err.find("warning: '" + fasta.path() + "': " + c.warning),
                      std::string::npos)
                << run.err;
        }
    }
    // A chromosome without one of the species, or a species named that the
    // records lack, is refused naming it.
    std::string lacking = threeChromosomes(".");
    lacking.erase(lacking.find(">gorilla.chr3"));
    const TemporaryFile partial(lacking, "fa");
    expectRejected(runHost({"count", partial.path()}),
                   "chromosome 'chr3' has no record of 'gorilla' (no 'gorilla.chr3')");
    const TemporaryFile whole(threeChromosomes("."), "fa");
    expectRejected(runHost({"count", whole.path(), "--taxa", "human,chimp,orang"}),
                   "none is of 'orang' (the species: 'human', 'chimp', 'gorilla')");
}

// The scan of chromosomes given as '>human chr1' records: windows of each
// chromosome together, in the file's order.
TEST(FastaChromosomes, AScanKeepsEachChromosomesWindowsTogether) {
    const TemporaryFile fasta(threeChromosomes(" "), "fa");
    const HostRun run = runHost({"scan", fasta.path(), "--window", "4"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> windows;
    for (size_t i = 1; i < run.outLines().size(); ++i) {
        const std::vector<std::string> f = fields(run.outLines()[i]);
        windows.push_back(f[0] + ":" + f[1] + "-" + f[2]);
    }
    EXPECT_EQ(windows, (std::vector<std::string>{"chr1:0-4", "chr1:4-8", "chr2:0-4", "chr2:4-6",
                                                 "chr3:0-4", "chr3:4-5"}));
}

}  // namespace
}  // namespace tarnwick_test
