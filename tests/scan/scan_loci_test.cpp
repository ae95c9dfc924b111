// The scan by the full likelihood of loci: each window holds the parts of
// the fit's loci between its edges (a locus across an edge split there,
// never counted twice in a window), the genome row every locus whole; rows
// are the fits of loci of their windows, the same for every number of
// threads; windows with too few loci, and counts that are not whole, say so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/report.hpp"
#include "scan/memory_genome.hpp"
#include "scan/scan.hpp"
#include "scan/table.hpp"
#include "scan/window_fit.hpp"
#include "scan/window_loci_fit.hpp"
#include "scan/windows.hpp"
#include "tarnwick_inference.h"

namespace {

using tarnwick_inference::ClassCounts;
using tarnwick_inference::LociUnit;
using tarnwick_inference::RunBatch;
using tarnwick_inference::RunReader;
using tarnwick_inference::ScanSettings;
using tarnwick_inference::SiteRun;
using tarnwick_inference::SkipReason;
using tarnwick_inference::WindowCounts;
using tarnwick_inference::WindowLayout;
using tarnwick_inference::WindowRow;
using tarnwick_test::Chromosome;

// Mostly xxx with a variable site now and then and skipped stretches.
Chromosome randomChromosome(const std::string &name, std::int64_t length, std::mt19937_64 &rng) {
    // The braces fill the codes with zeros first, so a position the loop leaves alone would read
    // as class 0.
    Chromosome c{name, std::vector<int>(static_cast<size_t>(length)), {}};
    for (std::int64_t p = 0; p < length; ++p) {
        // A draw of 0 to 3 gives class 1 to 4 and the other 36 of the 40 values give class 0, so
        // about one site in ten is variable. The draw is made at skipped positions too, which
        // keeps one draw to a position.
        const auto draw = rng() % 40;
        c.codes[static_cast<size_t>(p)] = draw < 4 ? static_cast<int>(draw + 1) : 0;
        // The last 100 of every 3000 positions are overwritten with -1, the mark of a site that
        // counts in no class. A chromosome of 7300 positions loses 2900 to 2999 and 5900 to 5999
        // and keeps 7100 usable sites; one of 2650 loses none.
        if (p % 3000 >= 2900) {
            c.codes[static_cast<size_t>(p)] = -1;
        }
    }
    return c;
}

// Serves chromosomes as runs of one position each, in batches of loci that
// begin at `starts` (positions of every chromosome), each its own locus.
class LociReader : public RunReader {
public:
    // Builds all batches up front, one for each locus. The starts apply to every chromosome alike,
    // and a start at or beyond a chromosome's end has no effect there.
    LociReader(const std::vector<Chromosome> &genome, const std::vector<std::int64_t> &starts) {
        for (const Chromosome &c : genome) {
            const auto length = static_cast<std::int64_t>(c.codes.size());
            for (std::int64_t p = 0; p < length; ++p) {
                // Position 0 opens a batch whether or not it is among the starts, so no locus runs
                // on from one chromosome into the next and the call of back() below has a batch to
                // return. The locus number is the count of batches so far, so it goes on rising
                // across chromosomes and is never used twice.
                if (p == 0 || std::find(starts.begin(), starts.end(), p) != starts.end()) {
                    batches_.push_back({c.name, static_cast<std::int64_t>(batches_.size()), {}});
                }
                SiteRun run;
                // Runs are half open: the one at position p covers [p, p + 1), a single column.
                run.start = p;
                run.end = p + 1;
                run.columns = 1;
                const int code = c.codes[static_cast<size_t>(p)];
                if (code < 0) {
                    // A skipped site still gets a run, so the positions stay without gaps, but it
                    // carries a reason in place of a class count.
                    run.reason = SkipReason::Ambiguous;
                } else {
                    run.classes[static_cast<size_t>(code)] = 1.0;
                }
                batches_.back().runs.push_back(run);
            }
        }
    }
    bool next(RunBatch &batch) override {
        if (at_ >= batches_.size()) {
            return false;
        }
        // The batch is copied out and the place moves on. Nothing moves it back, so a reader
        // serves one pass and each build needs its own.
        batch = batches_[at_++];
        return true;
    }
    std::array<std::string, 3> names() const override { return {"a", "b", "c"}; }
    std::uint64_t bytesRead() const override { return 0; }
    std::uint64_t bytesTotal() const override { return 0; }
    bool invariantSitesKnown() const override { return true; }
    bool hasLoci() const override { return true; }

private:
    std::vector<RunBatch> batches_;
    size_t at_ = 0;
};

// Counts the classes of [from, to) straight from the codes, without the window builder, so that
// the tests have an independent answer. The sums are of whole ones, exact in a double, which is
// why they can be compared with EXPECT_EQ. The range must lie within the chromosome.
ClassCounts directCounts(const Chromosome &c, std::int64_t from, std::int64_t to) {
    ClassCounts n{};
    for (std::int64_t p = from; p < to; ++p) {
        const int code = c.codes[static_cast<size_t>(p)];
        if (code >= 0) {
            n[static_cast<size_t>(code)] += 1.0;
        }
    }
    return n;
}

// Skipped sites are in none of the five classes, so this is the number of usable sites and not the
// length of the range.
double sitesOf(const ClassCounts &n) { return n[0] + n[1] + n[2] + n[3] + n[4]; }

struct Built {
    std::vector<WindowCounts> windows;
    std::vector<ClassCounts> genome;
};

// Reads the reader to its end through a window builder. Windows arrive through the callback in the
// order the builder hands them over; the genome's loci are asked for once at the end.
Built build(RunReader &reader, const WindowLayout &layout) {
    Built out;
    tarnwick_inference::WindowBuilder builder(layout,
                                              [&](WindowCounts &&w) { out.windows.push_back(w); });
    RunBatch batch;
    while (reader.next(batch)) {
        builder.add(batch);
    }
    // Must come after the last batch and before the results are read: windows can still be handed
    // over here, as the test of sums below shows with a window that is never filled.
    builder.finish();
    out.genome = builder.genomeLoci();
    return out;
}

// The loci of [from, to) of c with usable sites: its pieces between
// consecutive `edges` (sorted, from from to to).
std::vector<ClassCounts> lociBetween(const Chromosome &c, const std::vector<std::int64_t> &edges) {
    std::vector<ClassCounts> loci;
    // Written as i + 1 < size because size() - 1 would wrap round for an empty list; fewer than
    // two edges give no loci.
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        const ClassCounts n = directCounts(c, edges[i], edges[i + 1]);
        // A piece without a usable site is no locus. One lying wholly within 2900 to 2999 of a
        // random chromosome, for example, is left out and does not appear as a row of zeros.
        if (sitesOf(n) > 0.0) {
            loci.push_back(n);
        }
    }
    return loci;
}

// The edges of segments of `length` bases within [from, to).
std::vector<std::int64_t> segmentEdges(std::int64_t from, std::int64_t to, std::int64_t length) {
    std::vector<std::int64_t> edges = {from};
    // Starts at the first multiple of length strictly above from, so segments are laid out from
    // the chromosome's start and not the window's, and from is not listed twice. For [1000, 2000)
    // and a length of 300, 1000 / 300 is 3, so the edges are 1000, 1200, 1500, 1800 and 2000. For
    // [500, 1000) and 1300 the first multiple is already past the end, which leaves one piece.
    // Stopping below to keeps the end from being listed twice.
    for (std::int64_t e = (from / length + 1) * length; e < to; e += length) {
        edges.push_back(e);
    }
    edges.push_back(to);
    return edges;
}

// Compares the builder's loci with loci cut directly from the codes, for segments shorter and
// longer than the windows, for windows that overlap and for windows with and without sub-blocks.
TEST(ScanLoci, WindowsHoldThePartsOfSegmentsBetweenTheirEdgesAndTheGenomeTheWholeSegments) {
    std::mt19937_64 rng(5);
    const std::vector<Chromosome> genome = {randomChromosome("chr1", 7300, rng),
                                            randomChromosome("chr2", 2650, rng)};
    struct Case {
        const char *label;
        std::int64_t width;
        std::int64_t step;
        int subBlocks;
        std::int64_t locusLength;
    } cases[] = {{"segments across window edges", 1000, 1000, 0, 300},
                 {"overlapping windows with sub-blocks", 1000, 400, 4, 250},
                 {"segments within windows", 1200, 1200, 3, 400},
                 {"segments longer than windows", 500, 500, 0, 1300},
                 {"segments longer than chromosomes", 1000, 1000, 2, 8000}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.label);
        WindowLayout layout;
        layout.width = k.width;
        layout.step = k.step;
        layout.subBlocks = k.subBlocks;
        layout.loci = LociUnit::Bases;
        layout.locusLength = k.locusLength;
        // The build reads a reader to its end, so each case makes a new one over the same
        // chromosomes.
        tarnwick_test::MemoryReader reader(genome, 9);
        const Built b = build(reader, layout);
        for (const WindowCounts &w : b.windows) {
            const Chromosome &c = w.chromosome == "chr1" ? genome[0] : genome[1];
            // The window's loci: the segments cut at its edges, in order.
            const std::vector<ClassCounts> expected =
                lociBetween(c, segmentEdges(w.start, w.end, k.locusLength));
            // An assertion that ends the test, since the loop below indexes both lists by the
            // length of the expected one.
            ASSERT_EQ(w.loci.size(), expected.size()) << w.chromosome << ":" << w.start;
            ClassCounts sum{};
            for (size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(w.loci[i], expected[i]) << w.chromosome << ":" << w.start << " " << i;
                for (size_t j = 0; j < 5; ++j) {
                    sum[j] += w.loci[i][j];
                }
            }
            // The loci must add up to the window's own counts: a site lost at an edge, or counted
            // in two parts, would show here even if the number of loci were right.
            EXPECT_EQ(sum, w.counts);
            // Each part is in the sub-block of its first usable site.
            ASSERT_EQ(w.locusBlock.size(), w.loci.size());
            // Loci are in order of position, so their sub-blocks can repeat or rise but not fall.
            EXPECT_TRUE(std::is_sorted(w.locusBlock.begin(), w.locusBlock.end()));
            // Without sub-blocks every locus carries block 0.
            if (k.subBlocks == 0) {
                EXPECT_EQ(std::count(w.locusBlock.begin(), w.locusBlock.end(), 0),
                          static_cast<long>(w.locusBlock.size()));
            }
        }
        // The genome's loci are cut at segment edges and chromosome ends only. Window edges must
        // leave no trace, and overlapping windows must not enter a segment twice. With a length of
        // 8000, longer than both chromosomes, two loci are expected, of 7100 and 2650 usable
        // sites.
        std::vector<ClassCounts> whole;
        for (const Chromosome &c : genome) {
            const std::vector<ClassCounts> loci = lociBetween(
                c, segmentEdges(0, static_cast<std::int64_t>(c.codes.size()), k.locusLength));
            whole.insert(whole.end(), loci.begin(), loci.end());
        }
        EXPECT_EQ(b.genome, whole);
    }
}

TEST(ScanLoci, TheInputsOwnLociAreSplitAtWindowEdgesAndWholeInTheGenome) {
    std::mt19937_64 rng(8);
    const std::vector<Chromosome> genome = {randomChromosome("chr1", 5000, rng)};
    // The start at 2000 falls exactly on a window edge; the others fall inside windows, and the
    // locus from 2850 to 4100 reaches over three of them.
    const std::vector<std::int64_t> starts = {640, 1900, 2000, 2850, 4100};
    WindowLayout layout;
    layout.width = layout.step = 1000;
    layout.subBlocks = 5;
    layout.loci = LociUnit::Input;
    LociReader reader(genome, starts);
    const Built b = build(reader, layout);
    // The starts with both chromosome ends added, so that consecutive entries bound the six whole
    // loci.
    std::vector<std::int64_t> all = {0, 640, 1900, 2000, 2850, 4100, 5000};
    ASSERT_EQ(b.windows.size(), 5U);
    for (const WindowCounts &w : b.windows) {
        std::vector<std::int64_t> edges = {w.start};
        for (const std::int64_t e : all) {
            // Both comparisons are strict because the window's own edges are already in the list;
            // 2000 would otherwise be entered twice. The window [1000, 2000) gets the edges 1000,
            // 1900 and 2000, so two loci, while [3000, 4000) has no start inside it and holds one
            // part of the locus from 2850.
            if (e > w.start && e < w.end) {
                edges.push_back(e);
            }
        }
        edges.push_back(w.end);
        EXPECT_EQ(w.loci, lociBetween(genome[0], edges)) << w.start;
    }
    // The locus from 1900 to 2000 lies in the last sub-block of the window
    // [1000, 2000), the one from 2850 in the last of [2000, 3000).
    EXPECT_EQ(b.windows[1].locusBlock.back(), 4);
    EXPECT_EQ(b.windows[2].locusBlock.back(), 4);
    EXPECT_EQ(b.genome, lociBetween(genome[0], all));
}

TEST(ScanLoci, WindowsBySitesHoldTheirSitesInLoci) {
    std::mt19937_64 rng(3);
    const std::vector<Chromosome> genome = {randomChromosome("chr1", 6100, rng)};
    WindowLayout layout;
    // Windows are closed by a number of sites here, so where they start and end is read from each
    // window below and not worked out from a width.
    layout.sites = 850;
    layout.subBlocks = 4;
    layout.loci = LociUnit::Bases;
    layout.locusLength = 200;
    tarnwick_test::MemoryReader reader(genome, 4);
    const Built b = build(reader, layout);
    // Of the 6100 positions 200 are skipped, which leaves 5900 usable sites, enough for six
    // windows of 850. The check also keeps the loop below from passing on an empty list.
    ASSERT_GT(b.windows.size(), 5U);
    for (const WindowCounts &w : b.windows) {
        // The loci are still segments of 200 bases counted from the chromosome's start, whatever
        // the number of usable sites in them.
        EXPECT_EQ(w.loci, lociBetween(genome[0], segmentEdges(w.start, w.end, 200))) << w.start;
        EXPECT_TRUE(std::is_sorted(w.locusBlock.begin(), w.locusBlock.end()));
        EXPECT_LT(w.locusBlock.back(), 4);
    }
}

TEST(ScanLoci, ALocusTakenByItsSumsIsOneLocusAndOneAcrossASegmentEdgeIsNotTaken) {
    WindowLayout layout;
    layout.width = layout.step = 1000;
    layout.loci = LociUnit::Bases;
    layout.locusLength = 100;
    std::vector<WindowCounts> windows;
    tarnwick_inference::WindowBuilder builder(layout,
                                              [&](WindowCounts &&w) { windows.push_back(w); });
    tarnwick_inference::LocusSums sums;
    sums.chromosome = "chr1";
    // The range [120, 180) lies within the segment [100, 200), so its sums can stand for the
    // sites. The five classes add up to the 60 columns.
    sums.start = 120;
    sums.end = 180;
    sums.columns = 60;
    sums.classes = {50.0, 4.0, 3.0, 2.0, 1.0};
    EXPECT_TRUE(builder.takeSums(sums));
    sums.locus = 1;
    // The range [180, 230) crosses the edge at 200. Sums do not tell which sites lie on which
    // side, so they cannot be split and the builder has to refuse them.
    sums.start = 180;
    sums.end = 230;
    sums.columns = 50;
    EXPECT_FALSE(builder.takeSums(sums));
    // The range [230, 290) lies within [200, 300) and is taken, which shows that a refusal does
    // not stop the builder from going on. The classes are unchanged since the first call, so the
    // comparison with the first locus below still holds.
    sums.start = 230;
    sums.end = 290;
    sums.columns = 60;
    EXPECT_TRUE(builder.takeSums(sums));
    // The sums end at 290, well short of the window's 1000 bases; finishing hands the window over
    // all the same.
    builder.finish();
    ASSERT_EQ(windows.size(), 1U);
    // Two loci: [120, 180) and [230, 290) lie in segments 1 and 2.
    ASSERT_EQ(windows[0].loci.size(), 2U);
    EXPECT_EQ(windows[0].loci[0], sums.classes);
    EXPECT_EQ(builder.genomeLoci().size(), 2U);
}

// A genome of gene trees shared by runs of about 300 sites.
std::vector<Chromosome> linkedGenome(std::int64_t length, std::uint64_t seed) {
    // The function ignores the position it is given, so the same parameters hold along the whole
    // chromosome, and the seed fixes the genome from one call to the next.
    return {tarnwick_test::linkedChromosome(
        "chr1", length, 300.0,
        [](std::int64_t) {
            return tarnwick_test::Stretch{tarnwick_test::Species{0.004, 0.008, 0.01, 0.01}, 0.0};
        },
        seed)};
}

// Puts the rows into the text of the scan's table, so that one comparison covers all the columns
// it writes. As doubles two NaNs are never equal, but here they match when they print alike.
std::string tableOf(const std::vector<WindowRow> &rows) {
    const tarnwick_inference::ScanTable table(tarnwick_inference::ScanFormat::Tsv, "");
    std::string text = table.header();
    for (const WindowRow &r : rows) {
        text += table.row(r);
    }
    return text;
}

// Runs one scan over a new reader, so calls with the same genome and different settings can be
// compared. The outcome, which carries the genome row, is copied out only when a place for it is
// given.
std::vector<WindowRow> scanRows(const std::vector<Chromosome> &genome, const ScanSettings &s,
                                tarnwick_inference::ScanOutcome *outcome = nullptr) {
    tarnwick_test::MemoryReader reader(genome, 3);
    std::vector<WindowRow> rows;
    const tarnwick_inference::ScanOutcome o =
        tarnwick_inference::runScan(reader, s, [&](const WindowRow &row) { rows.push_back(row); });
    if (outcome != nullptr) {
        *outcome = o;
    }
    return rows;
}

TEST(ScanLoci, RowsAreTheFitsOfTheirLociTheSameForEveryNumberOfThreads) {
    const std::vector<Chromosome> genome = linkedGenome(8000, 21);
    ScanSettings s;
    // The 8000 bases make two windows of 4000. Loci of 400 bases give 10 to a window and 20 to the
    // genome, and the five sub-blocks of 800 bases hold two loci each.
    s.layout.width = s.layout.step = 4000;
    s.layout.subBlocks = 5;
    s.layout.loci = LociUnit::Bases;
    s.layout.locusLength = 400;
    s.model.likelihood = TARNWICK_LIKELIHOOD_LOCI;
    s.threads = 1;
    tarnwick_inference::ScanOutcome outcome;
    const std::vector<WindowRow> one = scanRows(genome, s, &outcome);
    // Nothing but the number of threads changes between the two scans, so any difference in rows
    // or genome comes from how the work was shared out.
    s.threads = 3;
    tarnwick_inference::ScanOutcome outcome3;
    const std::vector<WindowRow> three = scanRows(genome, s, &outcome3);
    EXPECT_EQ(tableOf(one), tableOf(three));
    ASSERT_EQ(one.size(), 2U);
    for (int k = 0; k < TARNWICK_FIT_RESULT_SIZE; ++k) {
        const double a = outcome.genome[static_cast<size_t>(k)];
        const double b = outcome3.genome[static_cast<size_t>(k)];
        // A NaN is unequal to itself, so an entry that is NaN in both outcomes has to be let
        // through by its own test.
        EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << k;
    }
    // The genome row: every locus of 400 bases, whole.
    EXPECT_EQ(outcome.genome[TARNWICK_FIT_LIKELIHOOD], TARNWICK_LIKELIHOOD_LOCI);
    EXPECT_EQ(outcome.genome[TARNWICK_FIT_LOCI], 20.0);
    for (const WindowRow &r : one) {
        SCOPED_TRACE(r.window.start);
        // The window's fit: its 10 loci, two to a sub-block, at t's quantile.
        std::vector<double> counts;
        std::vector<int> block;
        // Rebuilds the fit's input from the codes: five counts for each locus, one locus after
        // another, and block i / 2, which runs 0, 0, 1, 1 up to 4, 4.
        for (int i = 0; i < 10; ++i) {
            const ClassCounts n =
                directCounts(genome[0], r.window.start + 400 * i, r.window.start + 400 * (i + 1));
            counts.insert(counts.end(), n.begin(), n.end());
            block.push_back(i / 2);
        }
        const int loci = 10;
        const int mode = TARNWICK_FIT_ONE_THETA;
        const double fixed = 0.0;
        const int bootstrap = 0;
        const double seed = 0.0;
        // Five blocks leave four degrees of freedom, and a two-sided level of 0.95 leaves 0.025 in
        // each tail, hence the quantile at 0.975.
        const double critical = 2.7764451051977987;  // t with 4 df at 0.975
        const double level = 0.95;
        const int threads = 1;
        double result[TARNWICK_FIT_RESULT_SIZE];
        int status = TARNWICK_OK;
        char message[TARNWICK_MESSAGE_SIZE];
        const int messageSize = sizeof message;
        // The same parts of the fit have to be left out as for a window's row; the entries left
        // out are expected to be NaN further down.
        const int omit = TARNWICK_FIT_OMIT_TAU_ZERO_TEST | TARNWICK_FIT_OMIT_PROFILES;
        tarnwick_fit_loci_omitting(&loci, counts.data(), block.data(), &mode, &fixed, &bootstrap,
                                   &seed, &level, &threads, &omit, result, &status, message,
                                   &messageSize);
        ASSERT_EQ(status, TARNWICK_OK) << message;
        EXPECT_EQ(r.fit.interval, tarnwick_inference::IntervalMethod::Loci);
        for (int j = 0; j < TARNWICK_PARAMS; ++j) {
            EXPECT_DOUBLE_EQ(r.fit.estimate[static_cast<size_t>(j)],
                             result[TARNWICK_FIT_ESTIMATE + j]);
            // On the log scale with the larger of the jackknife's and Wald's
            // errors at t's quantile, or NaN with the reason.
            if (std::isfinite(r.fit.lower[static_cast<size_t>(j)])) {
                const double value = result[TARNWICK_FIT_ESTIMATE + j];
                const double se = std::max(result[TARNWICK_FIT_SE_JACKKNIFE + j],
                                           result[TARNWICK_FIT_SE_WALD + j]);
                // The error of a logarithm is about se / value, so the bounds are the estimate
                // divided and multiplied by one factor, and they stay above zero. An estimate of
                // 0.01 with an error of 0.002 gives exp(2.776 * 0.2), about 1.74, and so bounds of
                // about 0.0057 and 0.0174.
                const double lower = value * std::exp(-critical * se / value);
                const double upper = value * std::exp(critical * se / value);
                // The tolerance is relative to the bound, since the estimates are small numbers
                // for which a fixed one would say little.
                EXPECT_NEAR(r.fit.lower[static_cast<size_t>(j)], lower, 1e-12 * lower);
                EXPECT_NEAR(r.fit.upper[static_cast<size_t>(j)], upper, 1e-12 * upper);
            } else if (j != TARNWICK_PARAM_THETA_ROOT) {
                EXPECT_NE(r.fit.notes.find(" interval: "), std::string::npos);
            }
            EXPECT_TRUE(std::isnan(result[TARNWICK_FIT_PROFILE_LOWER + j]));
            EXPECT_TRUE(std::isnan(result[TARNWICK_FIT_TAU0_P]));
        }
        // The error reported for tau is the jackknife's alone, not the larger of two as in the
        // interval above. Its degrees of freedom are the five blocks less one.
        EXPECT_DOUBLE_EQ(r.fit.tauSe, result[TARNWICK_FIT_SE_JACKKNIFE + TARNWICK_PARAM_TAU]);
        EXPECT_EQ(r.fit.tauDf, 4.0);
        // Two thirds of exp(-2 * first / fourth estimate), the chance under the coalescent that a
        // gene tree of three species differs from the species tree. A first estimate half the size
        // of the fourth gives 2 / 3 * exp(-1), about 0.245.
        EXPECT_DOUBLE_EQ(r.fit.ils, 2.0 / 3.0 *
                                        std::exp(-2.0 * result[TARNWICK_FIT_ESTIMATE] /
                                                 result[TARNWICK_FIT_ESTIMATE + 3]));
        // The interval may be missing, so its bounds are compared only when there is a lower one.
        if (std::isfinite(r.fit.ilsLower)) {
            EXPECT_LT(r.fit.ilsLower, r.fit.ils);
            EXPECT_GT(r.fit.ilsUpper, r.fit.ils);
        }
        // The rootings are not the fit of loci's.
        EXPECT_TRUE(std::isnan(r.fit.rootingLoglik[0]));
        EXPECT_NE(r.fit.notes.find("rootings: "), std::string::npos);
        // D is the symmetry test of the window's counts, whichever likelihood.
        EXPECT_TRUE(std::isfinite(r.fit.d));
    }
}

TEST(ScanLoci, AWindowOfFewerLociThanTheFewestIsNotFittedAndSaysWhy) {
    const std::vector<Chromosome> genome = linkedGenome(4000, 2);
    ScanSettings s;
    s.layout.width = s.layout.step = 4000;
    s.layout.loci = LociUnit::Bases;
    s.model.likelihood = TARNWICK_LIKELIHOOD_LOCI;
    // 445 is the shortest whole length that makes nine segments of 4000 bases: nine of 444 cover
    // only 3996 and would leave a tenth, nine of 445 reach 4005.
    for (const std::int64_t length : {400, 445}) {
        SCOPED_TRACE(length);
        s.layout.locusLength = length;
        const std::vector<WindowRow> rows = scanRows(genome, s);
        ASSERT_EQ(rows.size(), 1U);
        // 4000 bases in 10 loci of 400, or 9 of 445.
        const bool enough = length == 400;
        // Checked in both directions: ten loci must be fitted and carry no such note, nine must
        // have a NaN estimate and the note.
        EXPECT_EQ(std::isnan(rows[0].fit.estimate[0]), !enough);
        EXPECT_EQ(rows[0].fit.notes.find("fewer than 10 loci") != std::string::npos, !enough);
    }
}

TEST(ScanLoci, CountsThatAreNotWholeAreRefusedWithTheReason) {
    WindowCounts w;
    w.sites = 1000.0;
    for (int i = 0; i < 10; ++i) {
        // Each locus adds up to 100 sites and the ten together to the window's 1000 sites and its
        // counts of 955, 20, 10, 10 and 5. There are enough loci and the totals agree, so the
        // fractions are left as the reason to refuse.
        w.loci.push_back({95.5, 2.0, 1.0, 1.0, 0.5});
        w.locusBlock.push_back(0);
    }
    w.counts = {955.0, 20.0, 10.0, 10.0, 5.0};
    tarnwick_inference::ScanModel model;
    model.likelihood = TARNWICK_LIKELIHOOD_LOCI;
    try {
        tarnwick_inference::fitWindowLoci(w, model);
        // Reached only if the fit returns; without this line a fit that threw nothing would pass
        // the test.
        ADD_FAILURE() << "averaged counts were fitted";
    } catch (const tarnwick_inference::Failure &e) {
        EXPECT_EQ(e.status(), TARNWICK_STATUS_BAD_DATA);
        EXPECT_NE(std::string(e.what()).find("one sequence per species"), std::string::npos);
    }
}

TEST(ScanLoci, TheFitOfLociRefusesAnOmissionItDoesNotKnow) {
    // Ten loci of five classes, each count 10, as one flat list. The counts are whole and the loci
    // enough, so the refusal must come from the omission.
    const std::vector<double> counts(50, 10.0);
    const int loci = 10;
    const int mode = TARNWICK_FIT_ONE_THETA;
    const double fixed = 0.0;
    const int bootstrap = 0;
    const double seed = 0.0;
    const double level = 0.95;
    const int threads = 1;
    const int omit = 16;
    double result[TARNWICK_FIT_RESULT_SIZE];
    int status = TARNWICK_OK;
    char message[TARNWICK_MESSAGE_SIZE];
    const int messageSize = sizeof message;
    tarnwick_fit_loci_omitting(&loci, counts.data(), nullptr, &mode, &fixed, &bootstrap, &seed,
                               &level, &threads, &omit, result, &status, message, &messageSize);
    EXPECT_EQ(status, TARNWICK_STATUS_BAD_ARGUMENT);
    // The message has to name the argument, as the status alone would not tell which one was
    // refused.
    EXPECT_NE(std::string(message).find("omit"), std::string::npos);
}

TEST(ScanLoci, TheEntryRefusesALikelihoodItDoesNotKnowAndALocusLengthWithSites) {
    // The refusals rest on the arguments alone, so the test writes no genome for the scan to read.
    const char *path = "no-such-file.fa";
    const char *empty = "";
    const char *window = "10kb";
    const char *length = "1kb";
    const char *output = "-";
    const double windowSites = 0.0;
    const int zero = 0;
    const int one = 1;
    const double fixed = 0.0;
    struct Case {
        const char *label;
        int likelihood;
        // A pointer to the string's pointer, so that null can mean that no length was given, as
        // apart from a length that is given.
        const char *const *locusLength;
        int mode;
    } cases[] = {{"a likelihood of neither", 2, nullptr, 0},
                 {"a locus length with the sites' totals", TARNWICK_LIKELIHOOD_SITES, &length, 0},
                 {"a mode out of range", TARNWICK_LIKELIHOOD_LOCI, nullptr, 9}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.label);
        int status = TARNWICK_OK;
        // Starts as an empty string, so that printing it on a failed check is well defined even
        // when the call wrote no message.
        char message[TARNWICK_MESSAGE_SIZE] = "";
        const int messageSize = sizeof message;
        tarnwick_scan_likelihood(&path, &empty, &empty, &empty, &empty, &zero, nullptr, nullptr,
                                 nullptr, nullptr, &window, &empty, &windowSites, nullptr, &k.mode,
                                 &fixed, &k.likelihood, k.locusLength, nullptr, nullptr, &one,
                                 &zero, &empty, &zero, &zero, &output, &empty, nullptr, nullptr,
                                 &status, message, &messageSize);
        EXPECT_EQ(status, TARNWICK_STATUS_BAD_ARGUMENT) << message;
    }
}

}  // namespace
