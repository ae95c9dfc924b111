// The coverage of the interval the fit trusts, measured on alignments drawn
// by the independent coalescent simulator: independent sites (one block)
// and linked sites (loci of 500 sites sharing one gene tree, one block per
// locus), at a realistic and at a large scale. Not a CTest: a measuring
// program, rerun with `build/ci/fit_calibration [replicates]`; it prints
// the table of docs/inference-calibration.md.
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
    struct Scenario {
        const char *name;
        Species truth;
        int loci;
    } scenarios[] = {{"realistic", {0.004, 0.01, 0.006, 0.006}, 200},
                     {"large", {0.01, 0.02, 0.01, 0.01}, 2000}};
    const char *names[] = {"tau", "t12", "theta", "thetaInner", "m12"};
    std::printf("| scale | sites | parameter | trusted | covered | none |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const Scenario &s : scenarios) {
        const double truth[] = {s.truth.tau, s.truth.t12, s.truth.thetaRoot, s.truth.thetaInner,
                                s.truth.t12 + s.truth.thetaRoot / 2.0};
        for (const bool linked : {false, true}) {
            tarnwick_test::CoalescentSimulator simulator(s.truth, linked ? 77 : 78);
            int trusted[5] = {};
            int covered[5] = {};
            int none[5] = {};
            for (int r = 0; r < replicates; ++r) {
                const tarnwick_test::Fit f =
                    tarnwick_test::fitBlocks(simulate(simulator, s.loci, 500, linked));
                if (f.status != TARNWICK_OK) {
                    continue;
                }
                for (int j = 0; j < 5; ++j) {
                    if (f[TARNWICK_FIT_TRUSTED_METHOD + j] == TARNWICK_INTERVAL_NONE) {
                        ++none[j];
                        continue;
                    }
                    ++trusted[j];
                    covered[j] += f[TARNWICK_FIT_TRUSTED_LOWER + j] <= truth[j] &&
                                  truth[j] <= f[TARNWICK_FIT_TRUSTED_UPPER + j];
                }
            }
            for (const int j : {0, 4, 1, 2}) {
                std::printf("| %s (%d loci) | %s | %s | %d | %.1f %% | %d |\n", s.name, s.loci,
                            linked ? "linked" : "independent", names[j], trusted[j],
                            trusted[j] > 0 ? 100.0 * covered[j] / trusted[j] : 0.0, none[j]);
            }
        }
    }
    return 0;
}
