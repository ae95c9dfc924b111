// The coverage of the interval the fit trusts, measured on alignments drawn
// by the independent coalescent simulator: independent sites (one block)
// and linked sites (loci of 500 sites sharing one gene tree, one block per
// locus), at a realistic and at a large scale. Not a CTest: a measuring
// program, rerun with `build/ci/fit_calibration [replicates]`; it prints
// the table of docs/inference-calibration.md.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "coalescent_simulator.hpp"
#include "fitting.hpp"

namespace {

using tarnwick_test::Counts;
using tarnwick_test::Species;

std::vector<Counts> simulate(tarnwick_test::CoalescentSimulator &simulator, int loci, int sites,
                             bool linked) {
    std::vector<Counts> out(linked ? loci : 1, Counts{});
    for (int l = 0; l < loci; ++l) {
        tarnwick_test::GeneTree tree = simulator.tree();
        Counts &block = out[linked ? l : 0];
        for (int i = 0; i < sites; ++i) {
            if (!linked) {
                tree = simulator.tree();
            }
            block[simulator.site(tree)] += 1.0;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char **argv) {
    const int replicates = argc > 1 ? std::atoi(argv[1]) : 200;
    struct Tree {
        const char *name;
        Species truth;
    } trees[] = {{"tau 0.002, t12 0.005, theta 0.002", {0.002, 0.005, 0.002, 0.002}},
                 {"tau 0.004, t12 0.01, theta 0.006", {0.004, 0.01, 0.006, 0.006}},
                 {"tau 0.01, t12 0.02, theta 0.01", {0.01, 0.02, 0.01, 0.01}}};
    const int sizes[] = {200, 2000};  // loci of 500 sites: the realistic and the large scale
    const char *names[] = {"tau", "t12", "theta", "thetaInner", "m12"};
    const char *methods[] = {"none", "Wald", "jackknife", "profile", "bootstrap", "inflated"};
    std::printf("| tree | loci | sites | parameter | trusted | covered | methods |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    std::uint64_t seed = 20261224;
    for (const Tree &t : trees) {
        const double truth[] = {t.truth.tau, t.truth.t12, t.truth.thetaRoot, t.truth.thetaInner,
                                t.truth.t12 + t.truth.thetaRoot / 2.0};
        for (const int loci : sizes) {
            for (const bool linked : {false, true}) {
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
