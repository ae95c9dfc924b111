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
    // Records by species, not by chromosome: the first three are one
    // species' chromosomes, and the warning says the rest is left out.
    const TemporaryFile bySpecies(
        ">human.chr1\nACGT\n>human.chr2\nACGT\n>human.chr3\nACGT\n"
        ">chimp.chr1\nACGT\n",
        "fa");
    const HostRun first = runHost({"count", bySpecies.path()});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.err.find("1 of the 4 records are not used: taxa 1, 2 and 3 are the first "
                             "three records, 'human.chr1', 'human.chr2' and 'human.chr3'"),
              std::string::npos)
        << first.err;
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

// Columns 5 to 16 of count's last row (or of each row): nXXX ... nXYZ,
// skippedGap, skippedAmbiguous, skippedOther, chrom, start, end, usable,
// and skippedMissingSpecies.
std::vector<std::string> countRows(const HostRun &run, bool all = false) {
    std::vector<std::string> rows;
    const std::vector<std::string> lines = run.outLines();
    for (size_t i = all ? 1 : lines.size() - 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = fields(lines[i]);
        std::string row = f.at(3);
        for (size_t c = 4; c <= 16; ++c) {
            row += " " + f.at(c);
        }
        rows.push_back(row);
    }
    return rows;
}

// Two blocks on c1, [10,20) with a trailing gap of h (between positions 19
// and 20) and [20,30) with a gap of h between 28 and 29. A column without a
// reference position belongs, for a region, with the position after it:
// the regions [0,20) and [20,30) share the blocks' columns out between them,
// each once.
TEST(RegionEdges, AGapColumnAtARegionsEdgeBelongsToThePositionAfterIt) {
    const TemporaryFile maf(
        "##maf\n"
        "a\ns h.c1 10 10 + 100 ACGTACGTAC-\ns p.c1 0 11 + 100 ACGTACGTACA\n"
        "s g.c1 0 11 + 100 ACGTACGTACA\n\n"
        "a\ns h.c1 20 10 + 100 ACGTACGTA-C\ns p.c1 0 11 + 100 ACGTACGTAAC\n"
        "s g.c1 0 11 + 100 ACGTACGTAAC\n\n",
        "maf");
    const struct {
        const char *region;
        const char *row;
    } cases[] = {
        {"c1:1-20", "total 10 0 0 0 0 0 0 0 c1 10 20 10 0"},
        {"c1:21-30", "total 10 0 0 0 0 2 0 0 c1 20 30 10 0"},  // both gaps
        {"c1:21-29", "total 9 0 0 0 0 1 0 0 c1 20 29 9 0"},    // not the one before 29
        {"c1:30-30", "total 1 0 0 0 0 1 0 0 c1 29 30 1 0"},    // one site, and its gap
        {"c1:11-11", "total 1 0 0 0 0 0 0 0 c1 10 11 1 0"},
        {"c1", "total 20 0 0 0 0 2 0 0 c1 10 30 20 0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.region);
        const HostRun run = runHost({"count", maf.path(), "--region", c.region});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(countRows(run), std::vector<std::string>{c.row});
    }
}

// A '-' strand reference row whose last column is a gap: on the forward
// strand the gap comes first, before position 10, and a block of bases
// holds it with position 9. Counted by the blocks' sums (one row per
// species) and through runs (the same rows as samples), alike.
TEST(BlockEdges, AMinusStrandGapAtABlockBoundaryJoinsThePositionBeforeIt) {
    const TemporaryFile maf(
        "##maf\n"
        "a\ns h.c1 0 10 + 100 ACGTACGTAC\ns p.c1 0 10 + 100 ACGTACGTAC\n"
        "s g.c1 0 10 + 100 ACGTACGTAT\n\n"
        "a\ns h.c1 80 10 - 100 ACGTACGTAC-\ns p.c1 0 11 + 100 ACGTACGTACA\n"
        "s g.c1 0 11 + 100 ACGTTCGTACA\n\n",
        "maf");
    const TemporaryFile samples("h h\np p\ng g\n", "tsv");
    const struct {
        const char *size;
        std::vector<std::string> rows;
    } cases[] = {
        {"10bp",
         {"1 9 1 0 0 0 1 0 0 c1 0 10 10 0", "2 9 1 0 0 0 0 0 0 c1 10 20 10 0",
          "total 18 2 0 0 0 1 0 0 c1 0 20 20 0"}},
        {"5bp",
         {"1 5 0 0 0 0 0 0 0 c1 0 5 5 0", "2 4 1 0 0 0 1 0 0 c1 5 10 5 0",
          "3 5 0 0 0 0 0 0 0 c1 10 15 5 0", "4 4 1 0 0 0 0 0 0 c1 15 20 5 0",
          "total 18 2 0 0 0 1 0 0 c1 0 20 20 0"}},
        {"20bp", {"1 18 2 0 0 0 1 0 0 c1 0 20 20 0", "total 18 2 0 0 0 1 0 0 c1 0 20 20 0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        const HostRun sums = runHost({"count", maf.path(), "--block-size", c.size});
        ASSERT_EQ(sums.status, 0) << sums.err;
        EXPECT_EQ(countRows(sums, true), c.rows);
        const HostRun runs = runHost({"count", maf.path(), "--block-size", c.size, "--samples",
                                      samples.path(), "--taxa", "h,p,g"});
        ASSERT_EQ(runs.status, 0) << runs.err;
        EXPECT_EQ(countRows(runs, true), c.rows);
    }
}

// A block without the reference has no position: its columns are skipped
// once, with the next block that has one, whichever way that is counted.
TEST(BlockEdges, ABlockWithoutTheReferenceIsSkippedOnce) {
    const TemporaryFile maf(
        "##maf\n"
        "a\ns p.c1 0 3 + 100 ACG\ns g.c1 0 3 + 100 ACG\n\n"
        "a\ns h.c1 0 4 + 100 ACGT\ns p.c1 3 4 + 100 ACGT\n"
        "s g.c1 3 4 + 100 ACGT\n\n"
        "a\ns h.c1 4 4 + 100 ACGT\ns p.c1 7 4 + 100 ACGT\n"
        "s g.c1 7 4 + 100 ACGT\n\n",
        "maf");
    for (const std::vector<std::string> &blocks :
         {std::vector<std::string>{}, std::vector<std::string>{"--loci"},
          std::vector<std::string>{"--block-size", "4bp"}}) {
        std::vector<std::string> args = {"count", maf.path(), "--taxa", "h,p,g"};
        args.insert(args.end(), blocks.begin(), blocks.end());
        SCOPED_TRACE(args.size());
        const HostRun run = runHost(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(countRows(run), std::vector<std::string>{"total 8 0 0 0 0 0 0 0 c1 0 8 8 3"});
    }
}

// With samples, positions are those of the reference species' first
// sample: where it has a gap, a2's C makes a usable column without a
// position (it joins the block of position 1, before it), and after it the
// positions go on, G at 2 and the T/T/A of xxy at 3.
TEST(SamplesEdges, PositionsAfterAGapOfTheReferenceSampleGoOn) {
    const TemporaryFile fasta(">a1\nAC-GT\n>a2\nACCGT\n>b1\nACCGT\n>c1\nACCGA\n", "fa");
    const TemporaryFile samples("a1 A\na2 A\nb1 B\nc1 C\n", "tsv");
    const HostRun run = runHost({"count", fasta.path(), "--samples", samples.path(), "--taxa",
                                 "A,B,C", "--block-size", "2bp"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(countRows(run, true), (std::vector<std::string>{
                                        "1 3 0 0 0 0 0 0 0 a1 0 2 3 0",
                                        "2 1 1 0 0 0 0 0 0 a1 2 4 2 0",
                                        "total 4 1 0 0 0 0 0 0 a1 0 4 5 0",
                                    }));
    const HostRun last = runHost({"count", fasta.path(), "--samples", samples.path(), "--taxa",
                                  "A,B,C", "--region", "a1:4-4"});
    ASSERT_EQ(last.status, 0) << last.err;
    EXPECT_EQ(countRows(last), std::vector<std::string>{"total 0 1 0 0 0 0 0 0 a1 3 4 1 0"});
}

// The default blocks of a MAF too short for 5 Mb blocks: 20 in all, shared
// in proportion to each chromosome's extent, each share rounded.
TEST(BlockEdges, DefaultBlocksShareTwentyAmongUnevenChromosomes) {
    std::string maf = "##maf\n";
    const struct {
        const char *chromosome;
        int length;
    } chromosomes[] = {{"c1", 155}, {"c2", 45}};
    for (const auto &c : chromosomes) {
        const std::string bases = std::string(static_cast<size_t>(c.length), 'A');
        const std::string row = " 0 " + std::to_string(c.length) + " + 1000 " + bases + "\n";
        maf += std::string("a\ns h.") + c.chromosome + row + "s p." + c.chromosome + row + "s g." +
               c.chromosome + row + "\n";
    }
    const TemporaryFile file(maf, "maf");
    const HostRun run = runHost({"fit", file.path(), "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    // 155 of 200 positions: 15.5 blocks, 16; 45: 4.5, 5.
    EXPECT_NE(run.out.find("\"blocks\": 21"), std::string::npos) << run.out;
}

// Files that do not hold what they declare are refused, naming the place.
TEST(AlignmentRefusals, RowsAndRecordsBeyondTheirBoundsAreRefused) {
    const struct {
        const char *what;
        std::string text;
        std::string mentions;
    } cases[] = {
        {"a row past its source's end",
         "##maf\na\ns h.c1 95 10 + 100 ACGTACGTAC\ns p.c1 0 10 + 100 ACGTACGTAC\n"
         "s g.c1 0 10 + 100 ACGTACGTAC\n",
         "line 3: row 'h.c1' has no valid start, size, strand (+ or -) and srcSize"},
        {"a last record longer than the others", ">a\nACGT\n>b\nACGT\n>c\nACGTA\n",
         "record 'c' has 5 bases, record 'a' 4"},
        {"a region's text, 1-based", ">a\nACGT\n>b\nACGT\n>c\nACGT\n", "--region 'z:5-9': "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const TemporaryFile file(c.text, "input");
        std::vector<std::string> args = {"count", file.path()};
        if (c.mentions.rfind("--region", 0) == 0) {
            args.insert(args.end(), {"--region", "z:5-9"});
        }
        expectRejected(runHost(args), c.mentions);
    }
}

}  // namespace
}  // namespace tarnwick_test
