// The scan's engine on runs held in memory: windows hold exactly the sites
// of their span (sub-blocks likewise), never cross chromosomes, end short at
// a chromosome's end; rows are the fits of their counts, the same for every
// number of threads; on simulated genomes a planted region of low tau is
// found and a genome without one yields no false discovery.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "coalescent_simulator.hpp"
#include "common/report.hpp"
#include "fit/fit_values.hpp"
#include "fit/fitting.hpp"
#include "math/normal.hpp"
#include "math/student_t.hpp"
#include "scan/context.hpp"
#include "scan/memory_genome.hpp"
#include "scan/progress.hpp"
#include "scan/reference.hpp"
#include "scan/scan.hpp"
#include "scan/table.hpp"
#include "scan/window_fit.hpp"
#include "scan/windows.hpp"
#include "tarnwick_inference.h"

namespace {

using tarnwick_inference::ClassCounts;
using tarnwick_inference::RunBatch;
using tarnwick_inference::RunReader;
using tarnwick_inference::ScanSettings;
using tarnwick_inference::SiteRun;
using tarnwick_inference::SkipReason;
using tarnwick_inference::WindowCounts;
using tarnwick_inference::WindowLayout;
using tarnwick_inference::WindowRow;
using tarnwick_test::Chromosome;
using tarnwick_test::MemoryReader;

// Random codes: mostly xxx in long stretches, skipped stretches, and
// columns without a reference position here and there.
Chromosome randomChromosome(const std::string &name, std::int64_t length, std::mt19937_64 &rng) {
    // Both vectors have the chromosome's length, so MemoryReader looks up the insertions at each
    // position; an empty second vector would mean that there are none.
    Chromosome c{name, std::vector<int>(static_cast<size_t>(length)),
                 std::vector<int>(static_cast<size_t>(length))};
    // The code lives outside the loop, so a position that draws nothing repeats the one before it.
    // That is what makes runs of equal neighbours for MemoryReader to merge.
    int code = 0;
    for (std::int64_t p = 0; p < length; ++p) {
        // Mostly short runs, now and then one longer than a window.
        const bool varied = p % 5000 < 2000;
        // Positions 2000 to 4999 of each 5000 keep the last code drawn, so a run there can span
        // three whole windows of 1000. The generator is asked only where varied holds; changing
        // the number or order of the draws changes the genomes of the seeded tests.
        if (varied && rng() % 5 == 0) {
            const int draw = static_cast<int>(rng() % 7);
            // Of the seven draws, 0 and 5 both give class 0 (5 % 5 = 0), 1 to 4 give their own
            // class and 6 gives a skipped position, so class 0 comes up twice as often as another
            // class.
            code = draw == 6 ? -1 : draw % 5;
        }
        c.codes[static_cast<size_t>(p)] = code;
        c.insertions[static_cast<size_t>(p)] =
            varied && rng() % 97 == 0 ? 1 + static_cast<int>(rng() % 3) : 0;
    }
    return c;
}

// Runs a genome through the builder alone, without fits. The seed decides only where MemoryReader
// cuts its batches, so the windows returned should not depend on it.
std::vector<WindowCounts> windowsOf(const std::vector<Chromosome> &genome, const WindowLayout &l,
                                    std::uint64_t seed) {
    MemoryReader reader(genome, seed);
    std::vector<WindowCounts> out;
    // The callback writes into `out` by reference, and the builder may call it as late as
    // finish(), so `out` has to be declared before the builder and outlive it.
    tarnwick_inference::WindowBuilder builder(l, [&](WindowCounts &&w) { out.push_back(w); });
    RunBatch batch;
    while (reader.next(batch)) {
        builder.add(batch);
    }
    // The reader's end is not visible to the builder, so finish() is what tells it that the last
    // chromosome is over. Without it the windows still open there, the short ones at the end among
    // them, could not be closed.
    builder.finish();
    return out;
}

// The counts of positions [from, to) of a chromosome, one at a time.
ClassCounts directCounts(const Chromosome &c, std::int64_t from, std::int64_t to) {
    // The braces set the counts to zero before they are added to. This plain loop is the yardstick
    // for the builder: it knows nothing of runs, batches or windows, and it ignores the insertions
    // because they hold no reference position.
    ClassCounts n{};
    for (std::int64_t p = from; p < to; ++p) {
        const int code = c.codes[static_cast<size_t>(p)];
        if (code >= 0) {
            n[static_cast<size_t>(code)] += 1.0;
        }
    }
    return n;
}

// Returns a reference into `genome`, which must outlive its use. The first match wins, so this
// serves genomes with distinct names and not one in which two loci share a name.
const Chromosome &named(const std::vector<Chromosome> &genome, const std::string &name) {
    for (const Chromosome &c : genome) {
        if (c.name == name) {
            return c;
        }
    }
    throw std::runtime_error("no chromosome " + name);
}

// One layout to test; the label goes into the trace, so a failed check tells which layout it came
// from.
struct LayoutCase {
    const char *label;
    WindowLayout layout;
};

// The layouts are chosen for awkward borders. 1000 is not a multiple of the step 300, so tiles and
// windows end at different places, and 1000 / 7 is not whole, so the sub-blocks cannot all have
// the same width.
std::vector<LayoutCase> layoutCases() {
    WindowLayout tiled;
    tiled.width = tiled.step = 1000;
    WindowLayout overlapping;
    overlapping.width = 1000;
    overlapping.step = 300;
    overlapping.subBlocks = 7;
    WindowLayout withBlocks = tiled;
    withBlocks.subBlocks = 10;
    WindowLayout bySites;
    // Here a window is closed by its usable sites and not by its span, so its width in bases
    // varies with the skipped positions in it. The test below tells the two kinds of layout apart
    // by `sites` being above 0.
    bySites.sites = 850;
    WindowLayout bySitesBlocks = bySites;
    bySitesBlocks.subBlocks = 6;
    WindowLayout inRegion = overlapping;
    // The region lies inside chr2, which has 4800 positions, and neither end is on a multiple of
    // the step. The windows start at 1234, 1534, 1834 and so on, and the first to be cut by the
    // limit is the one at 3334: it holds 987 bases, up to 4321.
    inRegion.originChromosome = "chr2";
    inRegion.origin = 1234;
    inRegion.limit = 4321;
    return {{"tiled", tiled},
            {"overlapping with sub-blocks", overlapping},
            {"tiled with sub-blocks", withBlocks},
            {"by sites", bySites},
            {"by sites with sub-blocks", bySitesBlocks},
            {"in a region", inRegion}};
}

// Compares what the builder hands out with counts taken position by position, for each layout. The
// lengths matter: 5321 and 4800 leave a remainder at the end, and chr3 with 999 positions is
// shorter than one window of 1000.
TEST(ScanWindows, HoldExactlyTheSitesOfTheirSpanAndNeverCrossChromosomes) {
    std::mt19937_64 rng(17);
    const std::vector<Chromosome> genome = {randomChromosome("chr1", 5321, rng),
                                            randomChromosome("chr2", 4800, rng),
                                            randomChromosome("chr3", 999, rng)};
    for (const LayoutCase &c : layoutCases()) {
        SCOPED_TRACE(c.label);
        const WindowLayout &l = c.layout;
        const std::vector<WindowCounts> windows = windowsOf(genome, l, 5);
        ASSERT_FALSE(windows.empty());
        // The index runs on from one chromosome to the next, without a gap and without starting
        // again at 0.
        std::int64_t index = 0;
        for (size_t i = 0; i < windows.size(); ++i) {
            const WindowCounts &w = windows[i];
            const Chromosome &chromosome = named(genome, w.chromosome);
            EXPECT_EQ(w.index, index++);
            ASSERT_LE(w.end, static_cast<std::int64_t>(chromosome.codes.size()));
            ASSERT_LT(w.start, w.end);
            const ClassCounts expected = directCounts(chromosome, w.start, w.end);
            // The counts are doubles but hold whole numbers, which a double represents exactly at
            // this size, so they can be compared for equality without a tolerance.
            EXPECT_EQ(w.counts, expected) << w.chromosome << ":" << w.start << "-" << w.end;
            double sites = 0.0;
            for (const double n : expected) {
                sites += n;
            }
            EXPECT_EQ(w.sites, sites);
            if (!l.originChromosome.empty()) {
                EXPECT_EQ(w.chromosome, l.originChromosome);
                EXPECT_GE(w.start, l.origin);
                EXPECT_LE(w.end, l.limit);
            }
            // The last window of a chromosome is recognised by the name of the next one, which
            // works because the names in this genome differ.
            const bool lastOfChromosome =
                i + 1 == windows.size() || windows[i + 1].chromosome != w.chromosome;
            // The limit applies to the layouts without a region too, so their default limit must
            // not lie below the length of a chromosome.
            const std::int64_t chromosomeEnd =
                std::min<std::int64_t>(static_cast<std::int64_t>(chromosome.codes.size()), l.limit);
            if (l.sites > 0) {
                // Windows of sites tile the chromosome; only the last one is short.
                EXPECT_EQ(w.isShort, lastOfChromosome);
                // These two checks rely on the seed and the lengths: no chromosome may end just as
                // a window reaches its 850 sites, for such a window would be both full and the
                // last.
                EXPECT_EQ(w.sites == static_cast<double>(l.sites), !w.isShort);
                if (!lastOfChromosome) {
                    EXPECT_EQ(windows[i + 1].start, w.end);
                }
            } else {
                // Starts are counted from the region's origin, or from 0 without a region. In the
                // region 1534 - 1234 = 300 is a multiple of the step although 1534 is not.
                EXPECT_EQ((w.start - (l.originChromosome.empty() ? 0 : l.origin)) % l.step, 0);
                EXPECT_EQ(w.isShort, w.end - w.start < l.width);
                // With overlapping windows a chromosome can end in several short ones. On chr1,
                // 5321 long, the windows of 1000 starting at 4500, 4800 and 5100 all pass the end
                // and are cut there.
                EXPECT_EQ(w.isShort, w.start + l.width > chromosomeEnd);
                // A tile is the first `step` bases of its window, cut at the window's end. With a
                // step of 300 the window at 0 has the tile 0 to 300 and the last one on chr1 has
                // 5100 to 5321, so overlapping windows still have tiles that meet without
                // overlapping.
                ClassCounts tile =
                    directCounts(chromosome, w.start, std::min(w.end, w.start + l.step));
                EXPECT_EQ(w.tile, tile);
            }
            if (lastOfChromosome) {
                EXPECT_EQ(w.end, chromosomeEnd);
            }
            if (l.subBlocks > 1) {
                // A short window keeps the full number of sub-blocks; those past its end are
                // present but empty.
                ASSERT_EQ(w.subBlocks.size(), static_cast<size_t>(l.subBlocks));
                ClassCounts sum{};
                for (int j = 0; j < l.subBlocks; ++j) {
                    const ClassCounts &b = w.subBlocks[static_cast<size_t>(j)];
                    for (size_t k = 0; k < 5; ++k) {
                        sum[k] += b[k];
                    }
                    // Sub-blocks of a window of sites have no borders known beforehand, so for
                    // those only their number and their sum are checked.
                    if (l.sites == 0) {
                        // The borders follow from the full width even in a short window. The
                        // window 5100 to 5321 has sub-blocks of about 143 bases, so the third
                        // starts past its end; taking the smaller of border and window end turns
                        // it into an empty range with counts of zero.
                        const std::int64_t from =
                            w.start + tarnwick_inference::subBlockStart(l.width, l.subBlocks, j);
                        const std::int64_t to = w.start + tarnwick_inference::subBlockStart(
                                                              l.width, l.subBlocks, j + 1);
                        EXPECT_EQ(b, directCounts(chromosome, std::min(from, w.end),
                                                  std::min(to, w.end)));
                    }
                }
                EXPECT_EQ(sum, w.counts);
            }
        }
        // The tiles partition the positions scanned: their sum is the genome's count.
        ClassCounts tiles{};
        // `all` is counted straight from the codes and leaves out the chromosomes and ends outside
        // the region. A position lost between two tiles, or counted in two of them, would make the
        // sums differ, unless another error made up for it.
        ClassCounts all{};
        for (const WindowCounts &w : windows) {
            for (size_t k = 0; k < 5; ++k) {
                tiles[k] += w.tile[k];
            }
        }
        for (const Chromosome &chromosome : genome) {
            if (!l.originChromosome.empty() && chromosome.name != l.originChromosome) {
                continue;
            }
            const std::int64_t from = l.originChromosome.empty() ? 0 : l.origin;
            const std::int64_t to =
                std::min<std::int64_t>(static_cast<std::int64_t>(chromosome.codes.size()), l.limit);
            const ClassCounts n = directCounts(chromosome, from, to);
            for (size_t k = 0; k < 5; ++k) {
                all[k] += n[k];
            }
        }
        EXPECT_EQ(tiles, all);
    }
}

// The three columns stand before position 10 and the two before position 60, so they belong to the
// windows 0 to 50 and 50 to 100. They add to `skipped` and leave the 50 usable sites as they are,
// since they take up no reference position.
TEST(ScanWindows, ColumnsWithoutAReferencePositionAreSkippedInTheWindowThatHoldsThem) {
    Chromosome c{"chr1", std::vector<int>(100, 0), std::vector<int>(100, 0)};
    c.insertions[10] = 3;
    c.insertions[60] = 2;
    WindowLayout l;
    l.width = l.step = 50;
    const std::vector<WindowCounts> w = windowsOf({c}, l, 1);
    ASSERT_EQ(w.size(), 2U);
    EXPECT_EQ(w[0].skipped, 3.0);
    EXPECT_EQ(w[1].skipped, 2.0);
    EXPECT_EQ(w[0].sites, 50.0);
}

TEST(ScanWindows, ALocusThatStartsAgainIsASequenceOfItsOwn) {
    // Two loci of a multi-locus alignment, both named by their reference record.
    const Chromosome first{"human", std::vector<int>(150, 0), {}};
    const Chromosome second{"human", std::vector<int>(70, 1), {}};
    WindowLayout l;
    l.width = l.step = 100;
    // MemoryReader gives the two loci the same name but different locus numbers. The first yields
    // 0 to 100 and the short 100 to 150; the second begins again at 0 and yields 0 to 70, with
    // nothing carried over.
    const std::vector<WindowCounts> w = windowsOf({first, second}, l, 1);
    ASSERT_EQ(w.size(), 3U);
    EXPECT_EQ(w[0].sites, 100.0);
    EXPECT_EQ(w[1].end, 150);
    EXPECT_TRUE(w[1].isShort);
    EXPECT_EQ(w[2].start, 0);
    EXPECT_EQ(w[2].end, 70);
    EXPECT_EQ(w[2].counts[1], 70.0);
}

// The second batch has the chromosome and the locus number of the first, and its run starts at 8,
// inside the span 5 to 20 already taken. Accepting it would count positions twice, so the builder
// has to throw. The first add stands outside the check, so a throw there would fail the test.
TEST(ScanWindows, RunsThatGoBackAreRefused) {
    WindowLayout l;
    l.width = l.step = 10;
    tarnwick_inference::WindowBuilder builder(l, [](WindowCounts &&) {});
    RunBatch batch;
    batch.chromosome = "chr1";
    SiteRun run;
    run.start = 5;
    run.end = 20;
    run.columns = 15;
    run.classes[0] = 1.0;
    batch.runs = {run};
    builder.add(batch);
    run.start = 8;
    batch.runs = {run};
    EXPECT_THROW(builder.add(batch), tarnwick_inference::Failure);
}

// A genome drawn by the coalescent simulator, each site on its own gene
// tree; `tauAt` gives the inner branch at a position.
template <typename TauAt>
std::vector<Chromosome> simulatedGenome(const std::vector<std::int64_t> &lengths, TauAt tauAt,
                                        std::uint64_t seed) {
    std::vector<Chromosome> genome;
    // One generator hands out the seeds of all the simulators in turn, so a genome is settled by
    // its seed, its lengths and the places where tau changes.
    std::mt19937_64 seeds(seed);
    for (size_t i = 0; i < lengths.size(); ++i) {
        Chromosome c{
            "chr" + std::to_string(i + 1), std::vector<int>(static_cast<size_t>(lengths[i])), {}};
        // No tau is negative, so -1 forces a simulator to be made at the first position of each
        // chromosome.
        double current = -1.0;
        std::unique_ptr<tarnwick_test::CoalescentSimulator> simulator;
        for (std::int64_t p = 0; p < lengths[i]; ++p) {
            const double tau = tauAt(i, p);
            // A new simulator is made only where tau changes, not at each position. When tau
            // returns to an earlier value the simulator is again a new one with a fresh seed, so
            // the stretch does not repeat the sites of the earlier one.
            if (tau != current) {
                current = tau;
                simulator = std::make_unique<tarnwick_test::CoalescentSimulator>(
                    tarnwick_test::Species{tau, 0.01, 0.02, 0.02}, seeds());
            }
            c.codes[static_cast<size_t>(p)] = static_cast<int>(simulator->site());
        }
        genome.push_back(std::move(c));
    }
    return genome;
}

// Equal, or both NaN.
bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Runs the whole scan over a genome and collects its rows; the outcome is copied out only if the
// caller asks for it. The batch seed is fixed, so two calls that differ in the number of threads
// read the same batches.
std::vector<WindowRow> scanRows(const std::vector<Chromosome> &genome, const ScanSettings &s,
                                tarnwick_inference::ScanOutcome *outcome = nullptr) {
    MemoryReader reader(genome, 3);
    std::vector<WindowRow> rows;
    // The callback appends without a lock, so it relies on runScan handing over one row at a time
    // whatever the number of threads. The rows are kept in the order in which they arrive, which
    // the comparisons of tables depend on.
    const tarnwick_inference::ScanOutcome o =
        tarnwick_inference::runScan(reader, s, [&](const WindowRow &row) { rows.push_back(row); });
    if (outcome != nullptr) {
        *outcome = o;
    }
    return rows;
}

// Joins the header and the rows into one text. Comparing texts covers each printed column at once
// and lets two missing values match, which a comparison of NaN as numbers would not.
std::string tableOf(const std::vector<WindowRow> &rows) {
    const tarnwick_inference::ScanTable table(tarnwick_inference::ScanFormat::Tsv, "");
    std::string text = table.header();
    for (const WindowRow &r : rows) {
        text += table.row(r);
    }
    return text;
}

// Fits each window a second time from counts taken directly and expects the scan's numbers to
// match. Zero sub-blocks gives one block with profile intervals; eight gives sub-blocks of 1250
// bases with jackknife intervals.
TEST(ScanRows, AreTheFitsOfTheirWindowsAndTheSameForEveryNumberOfThreads) {
    const std::vector<Chromosome> genome = simulatedGenome(
        {60000, 35000}, [](size_t, std::int64_t) { return 0.01; }, 11);
    for (const int subBlocks : {0, 8}) {
        SCOPED_TRACE(subBlocks);
        ScanSettings s;
        s.layout.width = 10000;
        s.layout.step = 5000;
        s.layout.subBlocks = subBlocks;
        s.threads = 1;
        const std::vector<WindowRow> one = scanRows(genome, s);
        s.threads = 8;
        const std::vector<WindowRow> eight = scanRows(genome, s);
        EXPECT_EQ(tableOf(one), tableOf(eight));
        // A window starts at each multiple of 5000 below a chromosome's end: 60000 / 5000 = 12 and
        // 35000 / 5000 = 7, the last of each being short.
        ASSERT_EQ(one.size(), 12U + 7U);
        for (const WindowRow &r : one) {
            const Chromosome &c = named(genome, r.window.chromosome);
            std::vector<double> blocks;
            if (subBlocks > 0) {
                for (int j = 0; j < subBlocks; ++j) {
                    const std::int64_t from = r.window.start + tarnwick_inference::subBlockStart(
                                                                   s.layout.width, subBlocks, j);
                    const std::int64_t to = r.window.start + tarnwick_inference::subBlockStart(
                                                                 s.layout.width, subBlocks, j + 1);
                    // A sub-block starting past the end of a short window is left out and not
                    // passed on as a block of zeros. The window at 55000 holds 5000 bases, so four
                    // of its eight sub-blocks remain, and tau's degrees of freedom checked below
                    // are 3 and not 7.
                    if (from < r.window.end) {
                        const ClassCounts n = directCounts(c, from, std::min(to, r.window.end));
                        blocks.insert(blocks.end(), n.begin(), n.end());
                    }
                }
            } else {
                const ClassCounts n = directCounts(c, r.window.start, r.window.end);
                blocks.assign(n.begin(), n.end());
            }
            tarnwick_test::Settings window;
            // The same parts are left out as in the scan's own fits, so that the numbers can be
            // held against each other without a tolerance.
            window.omit = TARNWICK_FIT_OMIT_TAU_ZERO_TEST | TARNWICK_FIT_OMIT_REFITS;
            const tarnwick_test::Fit fit = tarnwick_test::fitFlat(blocks, window);
            EXPECT_EQ(fit.status, TARNWICK_OK) << fit.message;
            const int lower =
                subBlocks > 0 ? TARNWICK_FIT_JACKKNIFE_LOWER : TARNWICK_FIT_PROFILE_LOWER;
            const int upper =
                subBlocks > 0 ? TARNWICK_FIT_JACKKNIFE_UPPER : TARNWICK_FIT_PROFILE_UPPER;
            // The names as they stand in the notes, in the order of the parameter slots. Both
            // thetas go by one name, so a note on theta's interval covers slots 2 and 3 together.
            static const char *const names[TARNWICK_PARAMS] = {"tau", "t12", "theta", "theta",
                                                               "m12"};
            for (int j = 0; j < TARNWICK_PARAMS; ++j) {
                const auto at = static_cast<size_t>(j);
                EXPECT_TRUE(same(r.fit.estimate[at], fit[TARNWICK_FIT_ESTIMATE + j]));
                // An interval screened out is NaN, with its reason among the notes.
                const bool screened =
                    r.fit.notes.find(std::string(names[j]) + " interval: ") != std::string::npos;
                if (screened) {
                    EXPECT_TRUE(std::isnan(r.fit.lower[at]) && std::isnan(r.fit.upper[at]));
                } else {
                    EXPECT_TRUE(same(r.fit.lower[at], fit[lower + j])) << names[j];
                    EXPECT_TRUE(same(r.fit.upper[at], fit[upper + j])) << names[j];
                }
            }
            EXPECT_EQ(r.fit.d, fit[TARNWICK_FIT_SYMMETRY_D]);
            // The ILS probability is 2/3 exp(-2 tau / theta), with slot 0 for tau and slot 3 for
            // the inner theta. It is withheld when that theta is weak or at its boundary, or when
            // t12, slot 1, is at its boundary, and a note starting with \"ils: \" must then say
            // so.
            const bool thetaUnsure = fit[TARNWICK_FIT_AT_BOUNDARY + 3] == 1.0 ||
                                     fit[TARNWICK_FIT_WEAK + 3] == 1.0 ||
                                     fit[TARNWICK_FIT_AT_BOUNDARY + 1] == 1.0;
            EXPECT_EQ(r.fit.notes.find("ils: ") != std::string::npos, thetaUnsure);
            if (thetaUnsure) {
                EXPECT_TRUE(std::isnan(r.fit.ils));
            } else {
                EXPECT_DOUBLE_EQ(r.fit.ils, 2.0 / 3.0 * std::exp(-2.0 * fit[0] / fit[3]));
            }
            EXPECT_EQ(r.fit.interval, subBlocks > 0 ? tarnwick_inference::IntervalMethod::Jackknife
                                                    : tarnwick_inference::IntervalMethod::Profile);
            // tau's z stands on Student's t with one fewer degrees of freedom than blocks.
            EXPECT_EQ(r.fit.tauDf,
                      subBlocks > 0 ? static_cast<double>(blocks.size() / 5) - 1.0 : INFINITY);
            if (std::isfinite(r.fit.ilsLower)) {
                EXPECT_LE(r.fit.ilsLower, r.fit.ils);
                EXPECT_GE(r.fit.ilsUpper, r.fit.ils);
                EXPECT_LT(r.fit.ilsLower, r.fit.ilsUpper);
            }
        }
    }
}

// Two modes are run over two windows of 20 kb, each in four sub-blocks of 5000 bases. The windows
// are checked against fits in the same mode, and the outcome's genome fit must carry that mode
// too.
TEST(ScanRows, AFixedParameterFitsEveryWindowAndTheGenomeInItsMode) {
    const std::vector<Chromosome> genome = simulatedGenome(
        {40000}, [](size_t, std::int64_t) { return 0.01; }, 12);
    const struct {
        int mode;
        double value;
    } models[] = {{TARNWICK_FIT_FIXED_THETA, 0.02}, {TARNWICK_FIT_FIX_TAU, 0.01}};
    for (const auto &m : models) {
        SCOPED_TRACE(m.mode);
        ScanSettings s;
        s.layout.width = s.layout.step = 20000;
        s.layout.subBlocks = 4;
        s.model = {m.mode, m.value};
        tarnwick_inference::ScanOutcome outcome;
        const std::vector<WindowRow> rows = scanRows(genome, s, &outcome);
        ASSERT_EQ(rows.size(), 2U);
        // Nothing is omitted from this fit, unlike the scan's, so only the estimates are compared
        // with it.
        tarnwick_test::Settings fixed;
        fixed.mode = m.mode;
        fixed.fixed = m.value;
        for (const WindowRow &r : rows) {
            std::vector<double> blocks;
            for (int j = 0; j < 4; ++j) {
                const ClassCounts n = directCounts(genome[0], r.window.start + 5000 * j,
                                                   r.window.start + 5000 * (j + 1));
                blocks.insert(blocks.end(), n.begin(), n.end());
            }
            const tarnwick_test::Fit fit = tarnwick_test::fitFlat(blocks, fixed);
            ASSERT_EQ(fit.status, TARNWICK_OK) << fit.message;
            for (int j = 0; j < TARNWICK_PARAMS; ++j) {
                EXPECT_TRUE(
                    same(r.fit.estimate[static_cast<size_t>(j)], fit[TARNWICK_FIT_ESTIMATE + j]))
                    << j;
            }
            // With theta fixed the ILS probability has an interval; with tau fixed
            // (theta estimated) none.
            EXPECT_EQ(std::isfinite(r.fit.ilsLower), m.mode == TARNWICK_FIT_FIXED_THETA)
                << r.fit.notes;
            // A fixed parameter's interval is no interval to screen out.
            EXPECT_EQ(r.fit.notes.find(m.mode == TARNWICK_FIT_FIX_TAU ? "tau interval"
                                                                      : "theta interval"),
                      std::string::npos)
                << r.fit.notes;
        }
        EXPECT_EQ(outcome.genome[TARNWICK_FIT_MODE], m.mode);
    }
}

// 20050 bases make two full windows and one of 50 bases. That one is below the 100 sites a fit
// needs, but its row must still come out, with its counts in place and its estimates and p
// missing.
TEST(ScanRows, AWindowTooSmallKeepsItsRowWithItsCountsAndStatus) {
    const std::vector<Chromosome> genome = simulatedGenome(
        {20050}, [](size_t, std::int64_t) { return 0.01; }, 2);
    ScanSettings s;
    s.layout.width = s.layout.step = 10000;
    const std::vector<WindowRow> rows = scanRows(genome, s);
    ASSERT_EQ(rows.size(), 3U);
    const WindowRow &last = rows.back();
    EXPECT_TRUE(last.window.isShort);
    EXPECT_EQ(last.window.sites, 50.0);
    EXPECT_EQ(last.fit.status, tarnwick_inference::WindowStatus::TooFewSites);
    EXPECT_TRUE(std::isnan(last.fit.estimate[0]));
    EXPECT_TRUE(std::isnan(last.tauP));
    // The first window is only required not to be too small and to have an estimate of tau;
    // another status, such as a boundary, would be accepted.
    EXPECT_NE(rows[0].fit.status, tarnwick_inference::WindowStatus::TooFewSites);
    EXPECT_FALSE(std::isnan(rows[0].fit.estimate[0]));
}

TEST(ScanContext, APlantedRegionOfLowTauIsFoundAndNothingElse) {
    // Two chromosomes of 25 windows of 20 kb; chr2's windows 5 to 7 have a
    // tenth of the inner branch.
    const auto tauAt = [](size_t chromosome, std::int64_t p) {
        // The borders fall on window borders: 100000 / 20000 = 5 and 160000 / 20000 = 8, so
        // windows 5, 6 and 7, counted from 0, are planted throughout. This is why looking at a
        // window's start is enough to classify it below.
        return chromosome == 1 && p >= 100000 && p < 160000 ? 0.001 : 0.01;
    };
    const std::vector<Chromosome> genome = simulatedGenome({500000, 500000}, tauAt, 21);
    ScanSettings s;
    s.layout.width = s.layout.step = 20000;
    s.threads = 4;
    tarnwick_inference::ScanOutcome outcome;
    const std::vector<WindowRow> rows = scanRows(genome, s, &outcome);
    ASSERT_EQ(rows.size(), 50U);
    for (const WindowRow &r : rows) {
        const bool planted = tauAt(r.window.chromosome == "chr2" ? 1 : 0, r.window.start) < 0.005;
        EXPECT_EQ(r.tauQ < 0.05, planted) << r.window.chromosome << ":" << r.window.start;
        if (planted) {
            EXPECT_LT(r.tauZ, 0.0);
        }
    }
    // The planted stretch is 60000 of 1000000 sites, or 6 %. The genome's tau is expected near the
    // mean weighted by sites, 0.0094 + 0.00006 = 0.00946.
    EXPECT_NEAR(outcome.genome[0], 0.01 * 0.94 + 0.001 * 0.06, 0.001);
    EXPECT_EQ(outcome.sites, 1000000.0);
}

TEST(ScanContext, AGenomeWithoutPlantedRegionsHasNoFalseDiscovery) {
    // 300 windows of 10 kb with the profile's errors, 100 with the
    // jackknife's over ten sub-blocks.
    for (const int subBlocks : {0, 10}) {
        SCOPED_TRACE(subBlocks);
        const std::int64_t length = subBlocks == 0 ? 1500000 : 500000;
        const std::vector<Chromosome> genome = simulatedGenome(
            {length, length}, [](size_t, std::int64_t) { return 0.01; }, 99 + subBlocks);
        ScanSettings s;
        s.layout.width = s.layout.step = 10000;
        s.layout.subBlocks = subBlocks;
        s.threads = 8;
        const std::vector<WindowRow> rows = scanRows(genome, s);
        ASSERT_EQ(rows.size(), static_cast<size_t>(2 * length / 10000));
        // A missing q passes the two checks below, because a comparison with NaN is false.
        // Counting the finite ones keeps the test from passing on rows that were never tested:
        // more than 270 of 300 windows, or 90 of 100, must have a q.
        int tested = 0;
        for (const WindowRow &r : rows) {
            EXPECT_FALSE(r.tauQ < 0.05) << r.window.chromosome << ":" << r.window.start;
            EXPECT_FALSE(r.dQ < 0.05) << r.window.chromosome << ":" << r.window.start;
            tested += std::isfinite(r.tauQ) ? 1 : 0;
        }
        EXPECT_GT(tested, static_cast<int>(rows.size()) * 9 / 10);
    }
}

// z and q set a window against the whole genome, which is not yet known when rows are streamed.
// They have to be NaN, while the window's own estimates are there as usual.
TEST(ScanContext, StreamedRowsComeWithoutContext) {
    const std::vector<Chromosome> genome = simulatedGenome(
        {30000}, [](size_t, std::int64_t) { return 0.01; }, 4);
    ScanSettings s;
    s.layout.width = s.layout.step = 10000;
    s.stream = true;
    s.threads = 3;
    const std::vector<WindowRow> rows = scanRows(genome, s);
    ASSERT_EQ(rows.size(), 3U);
    for (const WindowRow &r : rows) {
        EXPECT_TRUE(std::isnan(r.tauZ));
        EXPECT_TRUE(std::isnan(r.tauQ));
        EXPECT_FALSE(std::isnan(r.fit.estimate[0]));
    }
}

TEST(ScanContext, FalseDiscoveryRatesAndTailsAgreeWithTheirDefinitions) {
    // R: p.adjust(c(0.01, NA, 0.04, 0.03, 0.5), "BH") = 0.04 NA 0.0533 0.0533 0.5
    const double nan = std::nan("");
    const std::vector<double> q =
        tarnwick_inference::benjaminiHochberg({0.01, nan, 0.04, 0.03, 0.5});
    // The missing value keeps its place but is not counted, so m = 4. The smallest p gives 0.01 *
    // 4 / 1 = 0.04. The second, 0.03, would give 0.06, but the third gives 0.04 * 4 / 3 = 0.0533,
    // and a smaller p may not have the larger q, so both get 0.0533.
    EXPECT_DOUBLE_EQ(q[0], 0.04);
    EXPECT_TRUE(std::isnan(q[1]));
    EXPECT_DOUBLE_EQ(q[2], 0.04 * 4 / 3);
    EXPECT_DOUBLE_EQ(q[3], 0.04 * 4 / 3);
    EXPECT_DOUBLE_EQ(q[4], 0.5);
    // R: 2 * pt(-2, 5), 2 * pt(-3.5, 9), 2 * pnorm(-2)
    EXPECT_NEAR(tarnwick_inference::studentTwoSided(2.0, 5.0), 0.1019394788, 1e-9);
    // The sign of the statistic makes no difference to a two-sided tail, and infinite degrees of
    // freedom, on the next line, stand for the normal.
    EXPECT_NEAR(tarnwick_inference::studentTwoSided(-3.5, 9.0), 0.006723515763, 1e-11);
    EXPECT_NEAR(tarnwick_inference::studentTwoSided(2.0, INFINITY), 0.0455002639, 1e-10);
}

// What a progress line drew, read back from the file it was drawn into.
std::string drawn(const std::vector<tarnwick_inference::ScanPlace> &places) {
    std::FILE *file = std::tmpfile();
    {
        // The inner block ends the life of the progress line before the file is read back, so the
        // text includes whatever its destructor writes after finish(). The count of line ends in
        // the test below would show a second one.
        tarnwick_inference::ProgressLine line(file);
        for (const auto &place : places) {
            line.update(place);
        }
        line.finish();
    }
    std::rewind(file);
    std::string text;
    // The character is kept as an int, because EOF lies outside the values of an unsigned char and
    // could be confused with a real byte if it were narrowed first.
    for (int c; (c = std::fgetc(file)) != EOF;) {
        text += static_cast<char>(c);
    }
    std::fclose(file);
    return text;
}

TEST(ScanProgress, TheLineShowsBytesOfAllOrThePlaceReachedAndEndsOnce) {
    tarnwick_inference::ScanPlace bytes;
    bytes.read = 1500000;
    bytes.total = 3000000;
    bytes.windows = 12;
    const std::string byBytes = drawn({bytes});
    // rfind with position 0 asks whether the text starts with this. Units are decimal: 1500000
    // bytes read as 1.5 MB. The closing \"\\033[K\" clears the rest of the terminal line, so
    // nothing is left over from a longer text drawn before.
    EXPECT_EQ(byBytes.rfind("\rscan: 1.5 MB of 3 MB (50%), 12 windows, ", 0), 0U) << byBytes;
    EXPECT_NE(byBytes.find(" left\033[K\n"), std::string::npos) << byBytes;

    tarnwick_inference::ScanPlace place;
    place.chromosome = "chr1";
    place.position = 2000000;
    place.windows = 3;
    tarnwick_inference::ScanPlace later = place;
    later.chromosome = "chr2";
    later.position = 250000;
    const std::string byPlace = drawn({place, later});
    // The text must begin with the later place, so the first of the two updates leaves no line of
    // its own in front of it.
    EXPECT_EQ(byPlace.rfind("\rscan: chr2 at 250 kb, 3 windows", 0), 0U) << byPlace;
    EXPECT_EQ(byPlace.back(), '\n');
    EXPECT_EQ(std::count(byPlace.begin(), byPlace.end(), '\n'), 1);

    EXPECT_EQ(tarnwick_inference::byteText(999), "999 B");
    EXPECT_EQ(tarnwick_inference::baseText(12500000), "12.5 Mb");
    EXPECT_EQ(tarnwick_inference::durationText(65), "1:05");
    // 3909 seconds are one hour, 5 minutes and 9 seconds; once there are hours, the minutes are
    // padded to two digits.
    EXPECT_EQ(tarnwick_inference::durationText(3909), "1:05:09");
}

// A fitted window row with tau, its jackknife error and degrees of freedom.
WindowRow rowWithTau(double tau, double se, double df) {
    WindowRow r;
    r.fit.status = tarnwick_inference::WindowStatus::Fitted;
    r.fit.estimate[TARNWICK_PARAM_TAU] = tau;
    r.fit.tauSe = se;
    r.fit.tauDf = df;
    return r;
}

TEST(ScanFormulas, IntervalsAndTailsAgreeWithTheirDefinitions) {
    // R: qt(0.975, 9), qt(0.975, 4), qnorm(0.975)
    EXPECT_NEAR(tarnwick_inference::studentCritical(0.95, 9.0), 2.2621571627982049, 1e-12);
    EXPECT_NEAR(tarnwick_inference::studentCritical(0.95, 4.0), 2.7764451051977934, 1e-12);
    EXPECT_NEAR(tarnwick_inference::studentCritical(0.95, INFINITY), 1.959963984540054, 1e-15);
    // An interval of level 1 would have to be infinitely wide, so there is no critical value to
    // give.
    EXPECT_TRUE(std::isnan(tarnwick_inference::studentCritical(1.0, 9.0)));
    // D's binomial error sqrt((1 - D^2) / m).
    EXPECT_DOUBLE_EQ(tarnwick_inference::binomialError(0.2, 100.0), std::sqrt(0.96 / 100.0));
    // sqrt((1 - 0.36) / 400) = 0.8 / 20 = 0.04; the sign of D drops out in the square.
    EXPECT_DOUBLE_EQ(tarnwick_inference::binomialError(-0.6, 400.0), 0.04);
    // The ILS interval, var(log r) = a^2 + b^2 - 2 rho a b; R:
    // h <- qnorm(0.975) * sqrt(0.01 + 0.04 - 2 * 0.5 * 0.1 * 0.2);
    // 2/3 * exp(-2 * 0.5 * exp(c(h, -h)))
    const tarnwick_inference::IlsInterval v =
        tarnwick_inference::ilsInterval(0.5, 0.1, 0.2, 0.5, 1.959963984540054);
    // Here the variance is 0.01 + 0.04 - 0.02 = 0.03. The probability falls as the ratio tau /
    // theta rises, so the upper end of the ratio gives the lower end of the interval.
    EXPECT_NEAR(v.lower, 0.16370711922032677, 1e-14);
    EXPECT_NEAR(v.upper, 0.32706096259849599, 1e-14);
    // Correlated errors beyond what the variance allows give no interval.
    EXPECT_TRUE(std::isnan(tarnwick_inference::ilsInterval(0.5, 0.1, 0.1, 1.5, 1.96).lower));
}

// A fit's result with tau 0.01 and theta 0.02 well determined (relative
// errors 0.1), in the one-theta mode or with theta fixed.
std::vector<double> wellDeterminedResult(bool thetaFixed) {
    // The slots not set below stay NaN, so a value that fitOfResult takes from one of them shows
    // up as missing and not as a plausible number.
    std::vector<double> r(TARNWICK_FIT_RESULT_SIZE, std::nan(""));
    const double estimates[TARNWICK_PARAMS] = {0.01, 0.02, 0.02, 0.02, 0.03};
    for (int j = 0; j < TARNWICK_PARAMS; ++j) {
        const bool theta = j == TARNWICK_PARAM_THETA_ROOT || j == TARNWICK_PARAM_THETA_INNER;
        r[TARNWICK_FIT_ESTIMATE + j] = estimates[j];
        // Fixing theta clears the free flag of both theta slots; the estimates, errors and limits
        // are the same in the two modes, so the flags and the mode slot are what sets the results
        // apart.
        r[TARNWICK_FIT_FREE + j] = theta && thetaFixed ? 0.0 : 1.0;
        r[TARNWICK_FIT_WEAK + j] = 0.0;
        r[TARNWICK_FIT_AT_BOUNDARY + j] = 0.0;
        r[TARNWICK_FIT_SE_JACKKNIFE + j] = 0.1 * estimates[j];
        r[TARNWICK_FIT_JACKKNIFE_LOWER + j] = 0.8 * estimates[j];
        r[TARNWICK_FIT_JACKKNIFE_UPPER + j] = 1.2 * estimates[j];
    }
    // The correlations lie row by row in one flat block, TARNWICK_PARAMS to a row, so this is the
    // entry in tau's row and the inner theta's column.
    r[TARNWICK_FIT_CORRELATION + TARNWICK_PARAMS * TARNWICK_PARAM_TAU +
      TARNWICK_PARAM_THETA_INNER] = 0.3;
    r[TARNWICK_FIT_MODE] = thetaFixed ? TARNWICK_FIT_FIXED_THETA : TARNWICK_FIT_ONE_THETA;
    r[TARNWICK_FIT_IDENTIFIABILITY] = 0.0;
    return r;
}

TEST(ScanFormulas, TheIlsProbabilityHasAnIntervalOnlyWithThetaFixed) {
    // The vector is a temporary that ends with this statement, so the WindowFit has to own its
    // values. The 10 is the number of blocks, which gives the 9 degrees of freedom used below.
    const tarnwick_inference::WindowFit free =
        tarnwick_inference::fitOfResult(wellDeterminedResult(false).data(), 10);
    EXPECT_DOUBLE_EQ(free.ils, 2.0 / 3.0 * std::exp(-1.0));
    EXPECT_TRUE(std::isnan(free.ilsLower));
    EXPECT_NE(free.notes.find("ils interval: none while theta is estimated"), std::string::npos)
        << free.notes;
    const tarnwick_inference::WindowFit fixed =
        tarnwick_inference::fitOfResult(wellDeterminedResult(true).data(), 10);
    // tau's error alone: 2/3 exp(-2 r exp(-/+ t9 0.1)), r = 1/2.
    const double t = tarnwick_inference::studentCritical(0.95, 9.0);
    // With tau / theta = 1/2 the factor 2 r is 1 and drops out. t is about 2.262, so the ends are
    // 2/3 exp(-1.254) = 0.190 and 2/3 exp(-0.798) = 0.300, on either side of the probability
    // 0.245.
    EXPECT_NEAR(fixed.ilsLower, 2.0 / 3.0 * std::exp(-std::exp(t * 0.1)), 1e-14);
    EXPECT_NEAR(fixed.ilsUpper, 2.0 / 3.0 * std::exp(-std::exp(-t * 0.1)), 1e-14);
    EXPECT_EQ(fixed.notes.find("ils"), std::string::npos) << fixed.notes;
}

TEST(ScanFormulas, TausPIsTheTailOfStudentsTWithOneFewerDegreesThanSubBlocks) {
    // (0.012 - 0.01) / 0.001 = 2 on 9 df; R: 2 * pt(-2, 9)
    WindowRow r = rowWithTau(0.012, 0.001, 9.0);
    tarnwick_inference::setGenomeContrast(r, 0.01);
    EXPECT_NEAR(r.tauZ, 2.0, 1e-12);
    EXPECT_NEAR(r.tauP, 0.07655282377070094, 1e-12);
}

// A window whose tau and theta both went to 0 is not identifiable, but its
// tau at 0 is read against the genome by its profile interval, as a window at
// the boundary is; one whose tau is not at 0, or without that interval, has
// no z.
TEST(ScanFormulas, ATauAtZeroOfAWindowNotIdentifiableIsReadAgainstTheGenome) {
    const struct {
        tarnwick_inference::WindowStatus status;
        double tau;
        double profileUpper;
        bool read;
    } cases[] = {
        {tarnwick_inference::WindowStatus::NotIdentifiable, 0.0, 0.00196, true},
        {tarnwick_inference::WindowStatus::Boundary, 0.0, 0.00196, true},
        {tarnwick_inference::WindowStatus::NotIdentifiable, 0.001, 0.00196, false},
        {tarnwick_inference::WindowStatus::NotIdentifiable, 0.0, NAN, false},
        {tarnwick_inference::WindowStatus::TooFewSites, 0.0, 0.00196, false},
    };
    for (const auto &c : cases) {
        // The jackknife error is NaN in each case, so a z can only come from the profile's upper
        // end. The rows marked as read have that end and a tau of exactly 0; the others lack one
        // of these or have too few sites.
        WindowRow r = rowWithTau(c.tau, NAN, 19.0);
        r.fit.status = c.status;
        r.fit.tauProfileLower = 0.0;
        r.fit.tauProfileUpper = c.profileUpper;
        tarnwick_inference::setGenomeContrast(r, 0.01);
        SCOPED_TRACE(tarnwick_inference::statusName(c.status));
        if (c.read) {
            // (0 - 0.01) / (0.00196 / 1.96) on the normal.
            EXPECT_NEAR(r.tauZ, -10.0 * 1.959963984540054 / 1.96, 1e-9);
            EXPECT_LT(r.tauP, 1e-20);
        } else {
            EXPECT_TRUE(std::isnan(r.tauZ));
        }
    }
}

TEST(ScanReference, OutlyingWindowsMoveTheEmpiricalNullByLittle) {
    // 200 windows whose z are the normal quantiles, and 30 far below them.
    std::vector<WindowRow> rows;
    for (int i = 0; i < 200; ++i) {
        WindowRow r = rowWithTau(0.0, 1.0, INFINITY);
        // The midpoints run from 0.0025 to 0.9975 and so keep clear of 0 and 1, where the normal
        // quantile is infinite.
        r.tauZ = tarnwick_inference::normalQuantile((i + 0.5) / 200.0);
        r.tauP = tarnwick_inference::studentTwoSided(r.tauZ, INFINITY);
        rows.push_back(r);
    }
    for (int i = 0; i < 30; ++i) {
        WindowRow r = rowWithTau(0.0, 1.0, INFINITY);
        r.tauZ = -8.0 - 0.1 * i;
        r.tauP = tarnwick_inference::studentTwoSided(r.tauZ, INFINITY);
        rows.push_back(r);
    }
    const tarnwick_inference::EmpiricalNull null = tarnwick_inference::setEmpiricalNull(rows);
    EXPECT_EQ(null.windows, 230);
    // The 30 outliers average -9.45, so a plain mean over the 230 windows would lie near -1.23.
    // The centre must stay within 0.2 of 0, which calls for an estimate that the tail hardly
    // moves.
    EXPECT_LT(std::fabs(null.centre), 0.2);
    EXPECT_LT(null.spread, 1.25);
    int flagged = 0;
    for (size_t i = 0; i < 200; ++i) {
        flagged += rows[i].tauP < 0.05 ? 1 : 0;
    }
    // Ten of the 200 quantiles lie beyond 1.96 on either side, five at each end; the limit of 16
    // leaves room for the small shift and spread the outliers may cause.
    EXPECT_LE(flagged, 16);
    for (size_t i = 200; i < rows.size(); ++i) {
        EXPECT_LT(rows[i].tauP, 1e-10);
    }

    // A bulk narrower than the theory keeps the theory's spread, and a
    // handful of windows keep the theoretical null.
    for (WindowRow &r : rows) {
        // p is worked out again after z is shrunk, so that each row stays consistent before the
        // null is estimated anew.
        r.tauZ = 0.3 * r.tauZ;
        r.tauP = tarnwick_inference::studentTwoSided(r.tauZ, INFINITY);
    }
    EXPECT_EQ(tarnwick_inference::setEmpiricalNull(rows).spread, 1.0);
    // These ten come from the lowest quantiles, so a centre estimated from them would lie well
    // away from 0. Getting exactly 0 back, and an unchanged z, shows that so few windows are left
    // on the theoretical null.
    std::vector<WindowRow> few(rows.begin(), rows.begin() + 10);
    const double z = few[3].tauZ;
    const tarnwick_inference::EmpiricalNull none = tarnwick_inference::setEmpiricalNull(few);
    EXPECT_EQ(none.centre, 0.0);
    EXPECT_NEAR(few[3].tauZ, z, 1e-12);
}

TEST(ScanRows, AWindowOfExactlyTheFewestSitesIsFittedAndOneFewerIsNot) {
    for (const double sites : {100.0, 99.0}) {
        WindowCounts w;
        // The other four classes add up to 30, so the five counts sum to `sites` and the two cases
        // differ by one site of the first class.
        w.counts = {sites - 30.0, 12.0, 9.0, 7.0, 2.0};
        w.sites = sites;
        const tarnwick_inference::WindowFit f = tarnwick_inference::fitWindow(w);
        EXPECT_EQ(f.status == tarnwick_inference::WindowStatus::TooFewSites, sites < 100.0)
            << sites;
        EXPECT_EQ(std::isnan(f.estimate[TARNWICK_PARAM_TAU]), sites < 100.0) << sites;
    }
}

TEST(ScanRows, TheGenomeRowHoldsEverySiteOnceWithOverlappingWindows) {
    std::mt19937_64 rng(5);
    const std::vector<Chromosome> genome = {randomChromosome("chr1", 12000, rng),
                                            randomChromosome("chr2", 7000, rng)};
    double usable = 0.0;
    for (const Chromosome &c : genome) {
        const ClassCounts n = directCounts(c, 0, static_cast<std::int64_t>(c.codes.size()));
        usable += n[0] + n[1] + n[2] + n[3] + n[4];
    }
    // With a width of 1500 the steps 1000 and 400 overlap and 1500 tiles. Summing the windows'
    // sites counts the shared positions more than once, so in the overlapping layouts that sum
    // must exceed the usable sites, while the genome's own count must equal them in all three.
    for (const std::int64_t step : {1000, 400, 1500}) {
        SCOPED_TRACE(step);
        ScanSettings s;
        s.layout.width = 1500;
        s.layout.step = step;
        s.layout.subBlocks = 3;
        tarnwick_inference::ScanOutcome outcome;
        const std::vector<WindowRow> rows = scanRows(genome, s, &outcome);
        double windowed = 0.0;
        for (const WindowRow &r : rows) {
            windowed += r.window.sites;
        }
        EXPECT_EQ(outcome.sites, usable);
        EXPECT_EQ(outcome.genome[TARNWICK_FIT_SITES], usable);
        if (step < 1500) {
            EXPECT_GT(windowed, usable);
        }
    }
}

TEST(ScanRows, ATileWithSitesBesideAnEmptyOneMakesOneBlockOfTheGenome) {
    // chr1: 20 kb of sites, then 20 kb skipped (no usable site).
    std::vector<Chromosome> genome = simulatedGenome(
        {40000}, [](size_t, std::int64_t) { return 0.01; }, 8);
    // The whole second window is skipped, so its tile has no site to offer. The genome is then one
    // block made of the first window's counts, which is why its tau must equal that window's
    // estimate exactly.
    std::fill(genome[0].codes.begin() + 20000, genome[0].codes.end(), -1);
    ScanSettings s;
    s.layout.width = s.layout.step = 20000;
    tarnwick_inference::ScanOutcome outcome;
    const std::vector<WindowRow> rows = scanRows(genome, s, &outcome);
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[1].window.sites, 0.0);
    EXPECT_EQ(rows[1].fit.status, tarnwick_inference::WindowStatus::TooFewSites);
    EXPECT_EQ(outcome.sites, 20000.0);
    EXPECT_EQ(outcome.genome[TARNWICK_FIT_BLOCKS], 1.0);
    EXPECT_EQ(outcome.genome[TARNWICK_FIT_ESTIMATE], rows[0].fit.estimate[TARNWICK_PARAM_TAU]);
}

// Loci of one chromosome on a grid of windows of 1000 bases every 250: the
// first at the chromosome's start, two starting exactly where a tile starts
// (a window's first base; the second with a column without a position at
// its end) and one at 1950 that carries the chromosome to 2000.
struct BoundaryLocus {
    std::int64_t start;
    ClassCounts classes;
    bool unplacedColumn;
};

// The classes sum to 40, 32, 34 and 50 positions, so the loci cover 0 to 40, 500 to 532, 750 to
// 784 and 1950 to 2000. None crosses a border of a window, a tile or one of the five sub-blocks of
// 200 bases; keep to that when changing them.
const BoundaryLocus kBoundaryLoci[] = {{0, {30, 4, 3, 2, 1}, false},
                                       {500, {20, 6, 5, 1, 0}, false},
                                       {750, {25, 2, 1, 4, 2}, true},
                                       {1950, {40, 5, 3, 2, 0}, false}};

std::int64_t positionsOf(const ClassCounts &classes) {
    return static_cast<std::int64_t>(classes[0] + classes[1] + classes[2] + classes[3] +
                                     classes[4]);
}

// The loci's windows, each locus given by its sums or as its runs.
std::vector<WindowCounts> boundaryWindows(bool bySums, int subBlocks) {
    // Feeds the same loci to the builder in one of two ways, so that the test can hold both
    // against the same expected counts. Locus numbers go up by one in either case.
    WindowLayout l;
    l.width = 1000;
    l.step = 250;
    l.subBlocks = subBlocks;
    std::vector<WindowCounts> out;
    tarnwick_inference::WindowBuilder builder(l, [&](WindowCounts &&w) { out.push_back(w); });
    std::int64_t locus = 0;
    for (const BoundaryLocus &b : kBoundaryLoci) {
        const std::int64_t end = b.start + positionsOf(b.classes);
        if (bySums) {
            tarnwick_inference::LocusSums sums;
            sums.chromosome = "chr1";
            sums.locus = locus;
            sums.start = b.start;
            sums.end = end;
            // The column without a position counts as a column and as a skipped one but does not
            // move `end`, which depends on the positions alone.
            sums.columns = end - b.start + (b.unplacedColumn ? 1 : 0);
            sums.classes = b.classes;
            sums.skipped[static_cast<size_t>(SkipReason::Gap)] = b.unplacedColumn ? 1.0 : 0.0;
            EXPECT_TRUE(builder.takeSums(sums)) << "the locus at " << b.start;
        } else {
            RunBatch batch;
            batch.chromosome = "chr1";
            batch.locus = locus;
            std::int64_t at = b.start;
            // The classes are laid out one after another, one run each: the locus at 500 becomes
            // 500 to 520, 520 to 526, 526 to 531 and 531 to 532.
            for (size_t k = 0; k < b.classes.size(); ++k) {
                SiteRun run;
                run.start = at;
                run.end = at + static_cast<std::int64_t>(b.classes[k]);
                run.columns = run.end - run.start;
                run.classes[k] = 1.0;
                // A class with a count of 0 would give a run whose start equals its end, the form
                // that stands for columns without a position, so it is left out.
                if (run.end > run.start) {
                    batch.runs.push_back(run);
                }
                at = run.end;
            }
            if (b.unplacedColumn) {
                SiteRun gap;
                gap.start = gap.end = end;
                gap.columns = 1;
                gap.reason = SkipReason::Gap;
                batch.runs.push_back(gap);
            }
            builder.add(batch);
        }
        ++locus;
    }
    builder.finish();
    return out;
}

TEST(ScanWindows, ALocusStartingWhereATileStartsCountsOnceInTheTilesWithOverlappingWindows) {
    ClassCounts all{};
    for (const BoundaryLocus &b : kBoundaryLoci) {
        for (size_t k = 0; k < all.size(); ++k) {
            all[k] += b.classes[k];
        }
    }
    for (const bool bySums : {true, false}) {
        for (const int subBlocks : {0, 5}) {
            SCOPED_TRACE(std::string(bySums ? "by sums" : "as runs") + ", sub-blocks " +
                         std::to_string(subBlocks));
            const std::vector<WindowCounts> windows = boundaryWindows(bySums, subBlocks);
            // The last locus reaches 2000, and a window starts every 250 bases below that: 2000 /
            // 250 = 8.
            ASSERT_EQ(windows.size(), 8U);
            ClassCounts tiles{};
            for (const WindowCounts &w : windows) {
                for (size_t k = 0; k < tiles.size(); ++k) {
                    tiles[k] += w.tile[k];
                }
                // A window holds a locus whole where the locus starts in it.
                ClassCounts held{};
                for (const BoundaryLocus &b : kBoundaryLoci) {
                    // The start alone decides, which is enough because no locus crosses the end of
                    // a window. The locus at 500 is held by the windows at 0, 250 and 500.
                    if (w.start <= b.start && b.start < w.end) {
                        for (size_t k = 0; k < held.size(); ++k) {
                            held[k] += b.classes[k];
                        }
                    }
                }
                EXPECT_EQ(w.counts, held) << "window at " << w.start;
                // A locus starting at a window's start is in that window's tile only.
                for (const BoundaryLocus &b : {kBoundaryLoci[1], kBoundaryLoci[2]}) {
                    if (w.start == b.start) {
                        EXPECT_EQ(w.tile, b.classes) << "window at " << w.start;
                    }
                }
            }
            // Although that locus is in three windows, it must be in one tile, that of the window
            // at 500. Counting it also in the tile that ends at 500 would make this sum too large.
            EXPECT_EQ(tiles, all);
        }
    }
}

// The table's topology columns of a window, by name.
std::map<std::string, std::string> topologyColumns(const WindowCounts &w) {
    WindowRow row;
    row.window = w;
    row.fit = tarnwick_inference::fitWindow(w);
    const tarnwick_inference::ScanTable table(tarnwick_inference::ScanFormat::Tsv, "");
    const auto fields = [](std::string line) {
        std::vector<std::string> out;
        // The line end is cut off first, or it would become part of the last field.
        line.erase(line.find_last_not_of('\n') + 1);
        for (size_t from = 0;;) {
            const size_t tab = line.find('\t', from);
            // Without a further tab, `tab` is npos and the length reaches past the end, so substr
            // takes the rest of the line. Empty fields are kept, which holds the values in step
            // with the names.
            out.push_back(line.substr(from, tab - from));
            if (tab == std::string::npos) {
                return out;
            }
            from = tab + 1;
        }
    };
    const std::vector<std::string> names = fields(table.header());
    const std::vector<std::string> values = fields(table.row(row));
    std::map<std::string, std::string> columns;
    for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
        columns[names[i]] = values[i];
    }
    return columns;
}

TEST(ScanRows, TheTopologyColumnsAreTheFitsRootingsWhicheverTreeTheCountsFavour) {
    // Counts over four sub-blocks in which the pair's class of each rooting
    // is the largest: xxy for ((1,2),3), xyx for ((1,3),2), yxx for ((2,3),1).
    const struct {
        const char *tree;
        ClassCounts quarter;
    } cases[] = {{"((1,2),3)", {2250, 150, 75, 70, 10}},
                 {"((1,3),2)", {2250, 70, 75, 150, 10}},
                 {"((2,3),1)", {2250, 75, 150, 70, 10}}};
    // Each column of the jitter adds up to 0, so the totals are four times the quarter, for
    // instance 600 of the pair's class. The sub-blocks differ from one another, which gives the
    // jackknife something to measure, while the one-block case keeps the same totals.
    const double jitter[4][5] = {
        {5, 6, -3, 2, -1}, {-5, -2, 4, -3, 2}, {3, -4, -2, 4, -1}, {-3, 0, 1, -3, 0}};
    static const char *const logliks[3] = {"loglik_12", "loglik_13", "loglik_23"};
    static const char *const kRootingNames[3] = {TARNWICK_ROOTING_NAMES};
    for (const auto &c : cases) {
        for (const bool subBlocks : {true, false}) {
            SCOPED_TRACE(std::string(c.tree) + (subBlocks ? ", sub-blocks" : ", one block"));
            WindowCounts w;
            w.chromosome = "chr1";
            w.end = 10000;
            std::vector<double> blocks;
            for (const auto &d : jitter) {
                ClassCounts b;
                for (size_t k = 0; k < b.size(); ++k) {
                    b[k] = c.quarter[k] + d[k];
                    w.counts[k] += b[k];
                }
                w.subBlocks.push_back(b);
                blocks.insert(blocks.end(), b.begin(), b.end());
            }
            w.sites = positionsOf(w.counts);
            // Without sub-blocks the same totals are given as a single block, both to the window
            // and to the fit it is compared with.
            if (!subBlocks) {
                w.subBlocks.clear();
                blocks.assign(w.counts.begin(), w.counts.end());
            }
            tarnwick_test::Settings window;
            window.omit = TARNWICK_FIT_OMIT_TAU_ZERO_TEST | TARNWICK_FIT_OMIT_REFITS;
            const tarnwick_test::Fit fit = tarnwick_test::fitFlat(blocks, window);
            ASSERT_EQ(fit.status, TARNWICK_OK) << fit.message;
            std::map<std::string, std::string> row = topologyColumns(w);
            EXPECT_EQ(row["tree"], c.tree);
            int best = 0;
            for (int k = 0; k < 3; ++k) {
                const double loglik = std::stod(row[logliks[k]]);
                EXPECT_DOUBLE_EQ(loglik, fit[TARNWICK_FIT_TREE_LOGLIK + k]) << logliks[k];
                // The comparison is strict, so the first rooting is kept on a tie. A column
                // missing from the table would read as an empty text, on which std::stod throws,
                // so a renamed column cannot pass unnoticed.
                if (loglik > std::stod(row[logliks[best]])) {
                    best = k;
                }
            }
            EXPECT_EQ(best, static_cast<int>(fit[TARNWICK_FIT_TREE_FAVOURED]));
            EXPECT_EQ(row["tree"], std::string(kRootingNames[best]));
            // With sub-blocks the table must show the adjusted p; a single block gives the plain
            // one.
            const double p = fit[subBlocks ? TARNWICK_FIT_TREE_P_ADJUSTED : TARNWICK_FIT_TREE_P];
            EXPECT_DOUBLE_EQ(std::stod(row["tree_p"]), p);
            // Another rooting favoured by this much is no accident.
            if (best != 0) {
                EXPECT_LT(p, 0.01);
            }
        }
    }
}

// A window is fitted by the fit's stages themselves: what they give is,
// bit for bit, what the public entry gives the same blocks in the scan's
// model, at its level, without the test of tau = 0 and with the jackknife
// by one scoring step, in every mode.
TEST(ScanRows, AWindowsFitIsThePublicEntrysFitOfItsBlocks) {
    // Four blocks of five class counts, laid end to end; `count` below has to agree with their
    // number.
    const std::vector<double> blocks = {9000, 300, 120, 100, 20, 8800, 320, 110, 105, 22,
                                        9100, 290, 130, 95,  18, 8900, 310, 118, 99,  25};
    const int count = 4;
    const int bootstrap = 0;
    const double seed = 0.0;
    const double level = tarnwick_inference::kScanLevel;
    const int trace = 0;
    const int omit = TARNWICK_FIT_OMIT_TAU_ZERO_TEST | TARNWICK_FIT_OMIT_REFITS;
    for (const tarnwick_inference::ScanModel model :
         {tarnwick_inference::ScanModel{TARNWICK_FIT_ONE_THETA, 0.0},
          tarnwick_inference::ScanModel{TARNWICK_FIT_FIXED_THETA, 0.02},
          tarnwick_inference::ScanModel{TARNWICK_FIT_FIX_TAU, 0.01}}) {
        std::vector<double> entry(TARNWICK_FIT_RESULT_SIZE, 0.0);
        int status = -1;
        char message[TARNWICK_MESSAGE_SIZE];
        const int messageSize = sizeof message;
        // The public entry takes its arguments by address, which is why the settings above are
        // named constants and not literals.
        tarnwick_fit_omitting(&count, blocks.data(), &model.mode, &model.fixedValue, &bootstrap,
                              &seed, &level, &trace, &omit, entry.data(), &status, message,
                              &messageSize);
        ASSERT_EQ(status, TARNWICK_OK) << message;
        std::vector<double> direct(TARNWICK_FIT_RESULT_SIZE, 0.0);
        ASSERT_EQ(tarnwick_inference::callFit(blocks, model, direct.data()), TARNWICK_OK);
        for (int i = 0; i < TARNWICK_FIT_RESULT_SIZE; ++i) {
            // Slots that do not apply are NaN in both results, so two NaN count as equal; other
            // values must match without a tolerance.
            EXPECT_TRUE(direct[i] == entry[i] || (std::isnan(direct[i]) && std::isnan(entry[i])))
                << "mode " << model.mode << " slot " << i << ": " << direct[i] << " against "
                << entry[i];
        }
    }
    // A model the fit refuses is refused with the fit's status.
    std::vector<double> result(TARNWICK_FIT_RESULT_SIZE);
    EXPECT_EQ(tarnwick_inference::callFit(blocks, {TARNWICK_FIT_FIXED_THETA, -1.0}, result.data()),
              TARNWICK_STATUS_BAD_ARGUMENT);
}

// A window's fit leaves out what its row does not read (m12's profile and
// every interval to trust but tau's): its row is, to the byte, the row of the
// fit that computes them all, for windows well determined, with a weak t12,
// with tau near 0, or of one block, in every mode.
TEST(ScanRows, AWindowsRowIsTheSameWithoutTheIntervalsItDoesNotRead) {
    // The third window has nearly equal counts in classes 1, 2 and 3, and the last is a single
    // block, so it has no blocks to leave out for a jackknife.
    const std::vector<std::vector<double>> windows = {
        {9000, 300, 120, 100, 20, 8800, 320, 110, 105, 22,
         9100, 290, 130, 95,  18, 8900, 310, 118, 99,  25},
        {9000, 300, 12, 10, 2, 8800, 320, 11, 15, 1, 9100, 290, 13, 9, 3, 8900, 310, 8, 12, 2},
        {9000, 150, 140, 130, 20, 8800, 145, 150, 128, 22, 9100, 135, 130, 150, 18},
        {9000, 300, 120, 100, 20}};
    const tarnwick_inference::ScanTable table(tarnwick_inference::ScanFormat::Tsv, "");
    for (const tarnwick_inference::ScanModel model :
         {tarnwick_inference::ScanModel{TARNWICK_FIT_ONE_THETA, 0.0},
          tarnwick_inference::ScanModel{TARNWICK_FIT_FIXED_THETA, 0.02},
          tarnwick_inference::ScanModel{TARNWICK_FIT_FIX_T12, 0.005},
          tarnwick_inference::ScanModel{TARNWICK_FIT_FIX_TAU, 0.01}}) {
        for (size_t k = 0; k < windows.size(); ++k) {
            SCOPED_TRACE("mode " + std::to_string(model.mode) + ", window " + std::to_string(k));
            const int blocks = static_cast<int>(windows[k].size() / TARNWICK_CLASSES);
            std::string rows[2];
            // The first pass computes all the intervals and the second leaves out those a window
            // does not read. Comparing the finished table rows, and not the results, allows the
            // unread slots to differ while any change that shows in a row fails.
            for (const bool window : {false, true}) {
                tarnwick_inference::FitValues fit;
                ASSERT_EQ(tarnwick_inference::fitOfBlocks(windows[k], model, window, fit),
                          TARNWICK_OK);
                WindowRow row;
                row.fit = tarnwick_inference::fitOf(fit, blocks);
                rows[window ? 1 : 0] = table.row(row);
            }
            EXPECT_EQ(rows[1], rows[0]);
        }
    }
}

}  // namespace
