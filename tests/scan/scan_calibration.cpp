// The scan's calibration on linked genomes (docs/scan.md): not a CTest, a
// measuring program, rerun with
//   build/ci/scan_calibration [--mean-run SITES] [--theta X] [--window BASES]
//                             [null genomes] [planted genomes] [sub-blocks...]
// It prints one row of the table per number of sub-blocks (0: profile);
// --mean-run sets the mean number of sites a gene tree spans (100), --theta
// fits every window with theta fixed at X (the truth is 0.006), --window
// sets the windows' width (100000).
#include "scan/scan_calibration.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv) {
    tarnwick_test::CalibrationSettings c;
    while (argc > 2 && std::string(argv[1]).rfind("--", 0) == 0) {
        const std::string option = argv[1];
        if (option == "--window") {
            c.window = std::atoll(argv[2]);
        } else {
            (option == "--theta" ? c.fixedTheta : c.meanRun) = std::atof(argv[2]);
        }
        argv += 2;
        argc -= 2;
    }
    if (argc > 1) {
        c.nullGenomes = std::atoi(argv[1]);
    }
    if (argc > 2) {
        c.plantedGenomes = std::atoi(argv[2]);
    }
    std::vector<int> subBlocks;
    for (int i = 3; i < argc; ++i) {
        subBlocks.push_back(std::atoi(argv[i]));
    }
    if (subBlocks.empty()) {
        subBlocks = {10};
    }
    std::printf(
        "| sub-blocks | null genomes with an outlier (tau, D, either) | null windows tau_p, D_p "
        "< 0.05 | tau, m12 coverage | ILS given, covered | low tau found | gene flow found (by "
        "D) | null windows flagged, 13 %% planted |\n|---|---|---|---|---|---|---|---|\n");
    for (const int k : subBlocks) {
        c.subBlocks = k;
        const tarnwick_test::CalibrationTally t = tarnwick_test::calibrate(c);
        std::printf("<!-- mean run %g sites, theta %s -->\n", c.meanRun,
                    c.fixedTheta > 0.0 ? "fixed" : "free");
        const auto share = [](int n, int of) { return of > 0 ? 100.0 * n / of : 0.0; };
        std::printf(
            "| %d | %.1f %%, %.1f %%, %.1f %% of %d | %.1f %%, %.1f %% | %.1f %%, %.1f %% | %.1f "
            "%%, %.1f %% | %.1f %% | %.1f %% (%.1f %%) | %.2f %% of %d |\n",
            k, share(t.genomesWithTauOutlier, t.genomes), share(t.genomesWithDOutlier, t.genomes),
            share(t.genomesWithAnyOutlier, t.genomes), t.genomes, share(t.windowsTauP, t.windows),
            share(t.windowsDP, t.windows), 100.0 * t.tau.rate(), 100.0 * t.m12.rate(),
            share(t.ilsGiven, t.windows), t.ils.replicates > 0 ? 100.0 * t.ils.rate() : 0.0,
            share(t.lowTauFound, t.lowTauWindows), share(t.flowFound, t.flowWindows),
            share(t.flowFoundByD, t.flowWindows), share(t.plantedNullFlagged, t.plantedNullWindows),
            t.plantedNullWindows);
        std::fflush(stdout);
    }
    return 0;
}
