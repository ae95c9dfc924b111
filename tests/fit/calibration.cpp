// The coverage of the interval the fit trusts, measured on alignments drawn
// by the independent coalescent simulator: independent sites (one block)
// and linked sites (loci of 500 sites sharing one gene tree, one block per
// locus), at a realistic and at a large scale. Not a CTest: a measuring
// program, rerun with `build/ci/fit_calibration [replicates]`; it prints
// the table of docs/inference-calibration.md. With a second argument
// (thetaRoot, thetaInner, t12 or tau) it fits two thetas with that parameter
// fixed at its truth instead, on one tree at the large scale, and prints the
// two-theta table; a third argument seeds the simulator. With `corners` as
// the second argument it prints the table of the corners and the few blocks.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "coalescent_simulator.hpp"
#include "fitting.hpp"

namespace {

using tarnwick_test::Counts;
using tarnwick_test::Species;

// Draws loci * sites columns and tallies their site patterns. Linked, each locus keeps one gene
// tree and fills a block of its own; otherwise each site gets a tree of its own and all go into a
// single block. The simulator is taken by reference, so successive calls continue one random
// stream and give different replicates.
std::vector<Counts> simulate(tarnwick_test::CoalescentSimulator &simulator, int loci, int sites,
                             bool linked) {
    // Blocks start from zero counts, as the loop below only adds to them.
    std::vector<Counts> out(linked ? loci : 1, Counts{});
    for (int l = 0; l < loci; ++l) {
        // Without linkage the first site replaces this tree, yet drawing it still advances the
        // generator: skipping it would change the numbers that follow for a given seed.
        tarnwick_test::GeneTree tree = simulator.tree();
        Counts &block = out[linked ? l : 0];
        for (int i = 0; i < sites; ++i) {
            if (!linked) {
                tree = simulator.tree();
            }
            // The pattern class doubles as the index into the block, so the counts stand in the
            // order of PatternClass.
            block[simulator.site(tree)] += 1.0;
        }
    }
    return out;
}

// Indexed by the method code a fit reports for its trusted interval, so the order must follow
// those codes, and a code must lie in 0 to 5 to fit the byMethod tallies as well.
const char *kMethods[] = {"none", "Wald", "jackknife", "profile", "bootstrap", "inflated"};

// Two thetas, one parameter fixed at its truth: the coverage of each free
// parameter's trusted interval, 2000 loci of 500 sites.
int twoThetas(int replicates, const char *fixedName, std::uint64_t seed) {
    // In the order tau, t12, thetaRoot, thetaInner. The two thetas differ.
    const Species truth{0.004, 0.01, 0.008, 0.004};
    const struct {
        const char *name;
        int mode;
        double value;
    } modes[] = {{"thetaRoot", TARNWICK_FIT_FIX_THETA_ROOT, truth.thetaRoot},
                 {"thetaInner", TARNWICK_FIT_FIX_THETA_INNER, truth.thetaInner},
                 {"t12", TARNWICK_FIT_FIX_T12, truth.t12},
                 {"tau", TARNWICK_FIT_FIX_TAU, truth.tau}};
    // m12 = t12 + (1 - q) thetaInner / 2 + q thetaRoot / 2, q = exp(-2 tau / thetaInner)
    const double q = std::exp(-2.0 * truth.tau / truth.thetaInner);
    // The truths stand in the order of the fit's trusted slots, and names below must keep the same
    // order, since one index j reads all of them. The last is the mean age at which lineages 1 and
    // 2 join: here q = exp(-2) = 0.135, so m12 = 0.01 + 0.865 * 0.002 + 0.135 * 0.004 = 0.01227.
    const double values[] = {
        truth.tau, truth.t12, truth.thetaRoot, truth.thetaInner,
        truth.t12 + (1.0 - q) * truth.thetaInner / 2.0 + q * truth.thetaRoot / 2.0};
    const char *names[] = {"tau", "t12", "thetaRoot", "thetaInner", "m12"};
    // Looks for the mode with the requested name; the match runs both designs and returns from
    // inside the loop, so the error below is reached only when no name fits.
    for (const auto &m : modes) {
        if (std::strcmp(m.name, fixedName) != 0) {
            continue;
        }
        tarnwick_test::Settings s;
        s.mode = m.mode;
        s.fixed = m.value;
        for (const bool linked : {false, true}) {
            // One simulator serves all replicates of a design; the linked design takes the next
            // seed, so the two don't replay the same stream.
            tarnwick_test::CoalescentSimulator simulator(truth, seed + (linked ? 1 : 0));
            int trusted[5] = {};
            int covered[5] = {};
            int byMethod[5][6] = {};
            for (int r = 0; r < replicates; ++r) {
                const tarnwick_test::Fit f =
                    tarnwick_test::fitBlocks(simulate(simulator, 2000, 500, linked), s);
                // A failed fit enters no tally, so a row's method counts can add up to less than
                // the number of replicates.
                if (f.status != TARNWICK_OK) {
                    continue;
                }
                for (int j = 0; j < 5; ++j) {
                    const int method = static_cast<int>(f[TARNWICK_FIT_TRUSTED_METHOD + j]);
                    ++byMethod[j][method];
                    // Coverage is measured among the trusted intervals alone: a fit giving none is
                    // counted under its method but neither as covered nor as missed. With 190
                    // trusted and 181 covered the row reads 95.3 %.
                    if (method != TARNWICK_INTERVAL_NONE) {
                        ++trusted[j];
                        covered[j] += f[TARNWICK_FIT_TRUSTED_LOWER + j] <= values[j] &&
                                      values[j] <= f[TARNWICK_FIT_TRUSTED_UPPER + j];
                    }
                }
            }
            for (int j = 0; j < 5; ++j) {
                // The fixed parameter has no coverage to report; m12 is never the fixed one, so
                // its row is always printed.
                if (std::strcmp(names[j], m.name) == 0) {
                    continue;
                }
                // With no trusted interval the percentage is printed as 0.0, which avoids dividing
                // by zero; the trusted column tells that case from a true zero.
                std::printf("| %s | %s | %s | %d | %.1f %% |", m.name,
                            linked ? "linked" : "independent", names[j], trusted[j],
                            trusted[j] > 0 ? 100.0 * covered[j] / trusted[j] : 0.0);
                for (int k = 0; k < 6; ++k) {
                    if (byMethod[j][k] > 0) {
                        std::printf(" %s %d", kMethods[k], byMethod[j][k]);
                    }
                }
                std::printf(" |\n");
                // Flushed row by row, so that finished rows show while later designs are still
                // running.
                std::fflush(stdout);
            }
        }
        return 0;
    }
    std::fprintf(stderr, "fit_calibration: no parameter %s to fix\n", fixedName);
    return 2;
}

// Loci of `sites` linked sites gathered in `blocks` blocks of consecutive
// loci (as equal as they divide); one block of independent sites for 1.
std::vector<Counts> simulateBlocks(tarnwick_test::CoalescentSimulator &simulator, int loci,
                                   int sites, int blocks) {
    // One block means a different design, not one large block of linked loci: each site then has
    // its own gene tree.
    if (blocks == 1) {
        return simulate(simulator, loci, sites, false);
    }
    const std::vector<Counts> each = simulate(simulator, loci, sites, true);
    std::vector<Counts> out(static_cast<std::size_t>(blocks), Counts{});
    for (int l = 0; l < loci; ++l) {
        // Rounds l * blocks / loci down, which keeps consecutive loci together. With 2000 loci in
        // 20 blocks, loci 0 to 99 go to block 0 and locus 100 opens block 1; with 5 loci in 2
        // blocks the split is 3 and 2. The result stays below blocks because l is below loci.
        Counts &block = out[static_cast<std::size_t>(l) * blocks / loci];
        for (int k = 0; k < 5; ++k) {
            block[k] += each[l][k];
        }
    }
    return out;
}

// The corners and the few blocks: rows of a mode on one tree with 2000 loci
// of 500 sites in a given number of blocks, each free parameter's coverage.
int cornerRows(int replicates, std::uint64_t seed) {
    // One line of the table: the tree to simulate, the mode to fit and the value held fixed. That
    // value must equal the tree's own parameter, or coverage would be measured under a false
    // constraint; it is 0.0 where the mode takes none.
    struct Row {
        const char *name;
        Species truth;
        int mode;
        double fixed;
        int blocks;
    };
    const Species realistic{0.004, 0.01, 0.006, 0.006};
    const Species twoThetas{0.004, 0.01, 0.008, 0.004};
    // The trees fitted with a single theta have equal thetas, so the tied model is true of their
    // data.
    const Species smallT12{0.004, 2e-5, 0.006, 0.006};
    const Species corner{0.002, 0.0003, 0.017, 0.0012};
    const Row rows[] = {
        {"one theta, VCF's default 20 blocks", realistic, TARNWICK_FIT_ONE_THETA, 0.0, 20},
        {"thetaInner fixed, 20 blocks", twoThetas, TARNWICK_FIT_FIX_THETA_INNER, 0.004, 20},
        {"theta fixed, t12 2e-5, independent", smallT12, TARNWICK_FIT_FIXED_THETA, 0.006, 1},
        {"theta fixed, t12 2e-5, 100 blocks", smallT12, TARNWICK_FIT_FIXED_THETA, 0.006, 100},
        {"corner, tau fixed, independent", corner, TARNWICK_FIT_FIX_TAU, 0.002, 1},
        {"corner, tau fixed, 100 blocks", corner, TARNWICK_FIT_FIX_TAU, 0.002, 100},
        {"corner, thetaInner fixed, independent", corner, TARNWICK_FIT_FIX_THETA_INNER, 0.0012, 1},
        {"corner, thetaInner fixed, 100 blocks", corner, TARNWICK_FIT_FIX_THETA_INNER, 0.0012, 100},
    };
    const char *names[] = {"tau", "t12", "thetaRoot", "thetaInner", "m12"};
    std::printf("| setting | parameter | trusted | covered | methods |\n|---|---|---|---|---|\n");
    for (const Row &row : rows) {
        const Species &x = row.truth;
        // For the corner tree q = exp(-0.004 / 0.0012) = 0.036, so m12 = 0.0003 + 0.964 * 0.0006 +
        // 0.036 * 0.0085 = 0.00118.
        const double q = std::exp(-2.0 * x.tau / x.thetaInner);
        const double values[] = {x.tau, x.t12, x.thetaRoot, x.thetaInner,
                                 x.t12 + (1.0 - q) * x.thetaInner / 2.0 + q * x.thetaRoot / 2.0};
        tarnwick_test::Settings s;
        s.mode = row.mode;
        s.fixed = row.fixed;
        // Raised before use, so the first row runs on seed + 1 and each row has its own stream;
        // inserting a row shifts the seeds of those after it.
        tarnwick_test::CoalescentSimulator simulator(x, ++seed);
        int trusted[5] = {};
        int covered[5] = {};
        int byMethod[5][6] = {};
        for (int r = 0; r < replicates; ++r) {
            const tarnwick_test::Fit f =
                tarnwick_test::fitBlocks(simulateBlocks(simulator, 2000, 500, row.blocks), s);
            if (f.status != TARNWICK_OK) {
                continue;
            }
            for (int j = 0; j < 5; ++j) {
                const int method = static_cast<int>(f[TARNWICK_FIT_TRUSTED_METHOD + j]);
                ++byMethod[j][method];
                if (method != TARNWICK_INTERVAL_NONE) {
                    ++trusted[j];
                    covered[j] += f[TARNWICK_FIT_TRUSTED_LOWER + j] <= values[j] &&
                                  values[j] <= f[TARNWICK_FIT_TRUSTED_UPPER + j];
                }
            }
        }
        const bool tied =
            row.mode == TARNWICK_FIT_ONE_THETA || row.mode == TARNWICK_FIT_FIXED_THETA;
        // Prints m12 straight after tau; the indices still refer to the fit's slots.
        for (const int j : {0, 4, 1, 2, 3}) {
            if (byMethod[j][TARNWICK_INTERVAL_NONE] == replicates || (tied && j == 3)) {
                continue;  // fixed, or the tied theta's second copy
            }
            std::printf("| %s | %s | %d | %.1f %% |", row.name, tied && j == 2 ? "theta" : names[j],
                        trusted[j], trusted[j] > 0 ? 100.0 * covered[j] / trusted[j] : 0.0);
            for (int k = 0; k < 6; ++k) {
                if (byMethod[j][k] > 0) {
                    std::printf(" %s %d", kMethods[k], byMethod[j][k]);
                }
            }
            std::printf(" |\n");
            std::fflush(stdout);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    // With 200 replicates a coverage near 95 % carries a Monte Carlo error of about 1.5 points,
    // sqrt(0.95 * 0.05 / 200).
    const int replicates = argc > 1 ? std::atoi(argv[1]) : 200;
    // Tested before the general case, which would take the word for the name of a parameter to
    // fix.
    if (argc > 2 && std::strcmp(argv[2], "corners") == 0) {
        return cornerRows(replicates, argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 20270103);
    }
    if (argc > 2) {
        return twoThetas(replicates, argv[2],
                         argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 20261224);
    }
    struct Tree {
        const char *name;
        Species truth;
    } trees[] = {{"tau 0.002, t12 0.005, theta 0.002", {0.002, 0.005, 0.002, 0.002}},
                 {"tau 0.004, t12 0.01, theta 0.006", {0.004, 0.01, 0.006, 0.006}},
                 {"tau 0.01, t12 0.02, theta 0.01", {0.01, 0.02, 0.01, 0.01}}};
    // That makes 100,000 and 1,000,000 sites per alignment.
    const int sizes[] = {200, 2000};  // loci of 500 sites: the realistic and the large scale
    const char *names[] = {"tau", "t12", "theta", "thetaInner", "m12"};
    const char *const *methods = kMethods;
    std::printf("| tree | loci | sites | parameter | trusted | covered | methods |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    std::uint64_t seed = 20261224;
    for (const Tree &t : trees) {
        // Both thetas are equal in each of these trees, so q cancels from m12 and leaves t12 +
        // theta / 2: 0.01 + 0.003 = 0.013 for the second tree.
        const double truth[] = {t.truth.tau, t.truth.t12, t.truth.thetaRoot, t.truth.thetaInner,
                                t.truth.t12 + t.truth.thetaRoot / 2.0};
        for (const int loci : sizes) {
            for (const bool linked : {false, true}) {
                // Each of the twelve combinations of tree, size and linkage gets the next seed, so
                // reordering the loops changes the simulated data.
                tarnwick_test::CoalescentSimulator simulator(t.truth, ++seed);
                int trusted[5] = {};
                int covered[5] = {};
                int byMethod[5][6] = {};
                for (int r = 0; r < replicates; ++r) {
                    const tarnwick_test::Fit f =
                        tarnwick_test::fitBlocks(simulate(simulator, loci, 500, linked));
                    if (f.status != TARNWICK_OK) {
                        continue;
                    }
                    for (int j = 0; j < 5; ++j) {
                        const int method = static_cast<int>(f[TARNWICK_FIT_TRUSTED_METHOD + j]);
                        ++byMethod[j][method];
                        if (method == TARNWICK_INTERVAL_NONE) {
                            continue;
                        }
                        ++trusted[j];
                        covered[j] += f[TARNWICK_FIT_TRUSTED_LOWER + j] <= truth[j] &&
                                      truth[j] <= f[TARNWICK_FIT_TRUSTED_UPPER + j];
                    }
                }
                // Index 3 is left out: thetaInner equals thetaRoot in these trees, and index 2 is
                // printed as theta.
                for (const int j : {0, 4, 1, 2}) {
                    std::printf("| %s | %d | %s | %s | %d | %.1f %% |", t.name, loci,
                                linked ? "linked" : "independent", names[j], trusted[j],
                                trusted[j] > 0 ? 100.0 * covered[j] / trusted[j] : 0.0);
                    for (int m = 0; m < 6; ++m) {
                        if (byMethod[j][m] > 0) {
                            std::printf(" %s %d", methods[m], byMethod[j][m]);
                        }
                    }
                    std::printf(" |\n");
                    std::fflush(stdout);
                }
            }
        }
    }
    return 0;
}
