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

}  // namespace
}  // namespace tarnwick_test
