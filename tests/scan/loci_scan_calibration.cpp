// The calibration of the scan by the full likelihood of loci on linked
// genomes (docs/scan.md): not a CTest, a measuring program, rerun with
//   build/ci/loci_scan_calibration [--mean-run SITES] [--locus-length BASES]
//       [--window BASES] [--length BASES] [--threads N] [genomes] [sub-blocks]
// It prints one row of the table: the windows fitted, the coverage of
// their intervals for tau, t12, theta and the ILS probability, and the
// correlation of the windows' ILS probability with the simulated share of
// discordant gene trees (by loci, by the sites' totals, and the truth's).
#include "scan/loci_scan_calibration.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv) {
    tarnwick_test::LociScanSettings c;
    while (argc > 2 && std::string(argv[1]).rfind("--", 0) == 0) {
        const std::string option = argv[1];
        const char *value = argv[2];
        if (option == "--mean-run") {
            c.meanRun = std::atof(value);
        } else if (option == "--locus-length") {
            c.locusLength = std::atoll(value);
        } else if (option == "--window") {
            c.window = std::atoll(value);
        } else if (option == "--length") {
            c.chromosomeLength = std::atoll(value);
        } else if (option == "--threads") {
            c.threads = std::atoi(value);
        } else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
        argv += 2;
        argc -= 2;
    }
    if (argc > 1) {
        c.genomes = std::atoi(argv[1]);
    }
    if (argc > 2) {
        c.subBlocks = std::atoi(argv[2]);
    }
    const tarnwick_test::LociScanTally t = tarnwick_test::calibrateLociScan(c);
    const auto rate = [](const tarnwick_test::Coverage &v) {
        return v.replicates > 0 ? 100.0 * v.rate() : 0.0;
    };
    std::printf(
        "<!-- %d genomes of %d x %lld bases, windows %lld, loci %lld, mean run %g sites, %d "
        "sub-blocks -->\n",
        c.genomes, c.chromosomes, static_cast<long long>(c.chromosomeLength),
        static_cast<long long>(c.window), static_cast<long long>(c.locusLength), c.meanRun,
        c.subBlocks);
    std::printf(
        "| windows fitted | tau coverage (given) | t12 | theta | ILS given, interval coverage "
        "(given) | r(ILS, discordant share): loci | sites (given) | truth |\n"
        "|---|---|---|---|---|---|---|---|\n");
    std::printf(
        "| %d of %d | %.1f %% (%d) | %.1f %% (%d) | %.1f %% (%d) | %d, %.1f %% (%d) | %.2f | %.2f "
        "(%d) | %.2f |\n",
        t.fitted, t.windows, rate(t.tau), t.tau.replicates, rate(t.t12), t.t12.replicates,
        rate(t.theta), t.theta.replicates, t.ilsGiven, rate(t.ils), t.ils.replicates, t.lociIls.r(),
        t.sitesIls.n > 2 ? t.sitesIls.r() : NAN, t.sitesIlsGiven, t.truthShare.r());
    std::printf("<!-- mean estimates: t12 %.5f (truth 0.008), theta %.5f (truth 0.006) -->\n",
                t.t12.replicates > 0 ? t.t12.mean() : NAN,
                t.theta.replicates > 0 ? t.theta.mean() : NAN);
    return 0;
}
