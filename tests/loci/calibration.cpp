// The calibration of the fit of loci (docs/full-likelihood.md): replicates
// of loci simulated with one gene tree each by the independent coalescent
// simulator, fitted by the full likelihood (one theta, two thetas) and by
// the site-pattern likelihood of their totals (the loci as its blocks).
// Prints, for each parameter, the coverage of the trusted interval and the
// root mean squared error relative to the truth. Built, not run by CTest:
//   loci_calibration REPLICATES LOCI SITES MODE(one|two) THREADS
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "coalescent_simulator.hpp"
#include "tarnwick_inference.h"

int main(int argc, char **argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: loci_calibration REPLICATES LOCI SITES one|two THREADS\n");
        return 2;
    }
    const int replicates = std::atoi(argv[1]);
    int loci = std::atoi(argv[2]);
    const int sites = std::atoi(argv[3]);
    const bool two = std::string(argv[4]) == "two";
    const int threads = std::atoi(argv[5]);
    const tarnwick_test::Species truth = two ? tarnwick_test::Species{0.004, 0.006, 0.012, 0.006}
                                             : tarnwick_test::Species{0.004, 0.006, 0.01, 0.01};
    const double values[4] = {truth.tau, truth.t12, truth.thetaRoot, truth.thetaInner};
    const char *names[4] = {"tau", "t12", "thetaRoot", "thetaInner"};
    int covered[2][4] = {};
    int counted[2][4] = {};
    double squared[2][4] = {};
    for (int r = 0; r < replicates; ++r) {
        tarnwick_test::CoalescentSimulator simulator(truth, 1000 + static_cast<unsigned>(r));
        std::vector<double> counts;
        for (int i = 0; i < loci; ++i) {
            const tarnwick_test::GeneTree tree = simulator.tree();
            double n[5] = {0, 0, 0, 0, 0};
            for (int s = 0; s < sites; ++s) {
                n[simulator.site(tree)] += 1.0;
            }
            counts.insert(counts.end(), n, n + 5);
        }
        std::vector<double> result(TARNWICK_FIT_RESULT_SIZE);
        int status = 0;
        char message[TARNWICK_MESSAGE_SIZE];
        const int size = sizeof message;
        const double fixed = 0.0, seed = 0.0, level = 0.95;
        const int bootstrap = 0, trace = 0;
        for (int which = 0; which < 2; ++which) {
            int mode = TARNWICK_FIT_ONE_THETA;
            if (which == 0) {
                mode = two ? TARNWICK_FIT_ALL_FREE : TARNWICK_FIT_ONE_THETA;
                tarnwick_fit_loci(&loci, counts.data(), nullptr, &mode, &fixed, &bootstrap, &seed,
                                  &level, &threads, result.data(), &status, message, &size);
            } else {
                tarnwick_fit(&loci, counts.data(), &mode, &fixed, &bootstrap, &seed, &level, &trace,
                             result.data(), &status, message, &size);
            }
            if (status != TARNWICK_OK) {
                continue;
            }
            for (int k = 0; k < 4; ++k) {
                const double e = result[TARNWICK_FIT_ESTIMATE + k];
                squared[which][k] += (e - values[k]) * (e - values[k]);
                const double lo = result[TARNWICK_FIT_TRUSTED_LOWER + k];
                const double hi = result[TARNWICK_FIT_TRUSTED_UPPER + k];
                ++counted[which][k];
                if (lo <= values[k] && values[k] <= hi) {
                    ++covered[which][k];
                }
            }
        }
        std::fprintf(stderr, "replicate %d done\n", r + 1);
    }
    std::printf(
        "%d replicates of %d loci of %d sites, %s; truth tau %g t12 %g thetaRoot %g "
        "thetaInner %g\n",
        replicates, loci, sites, two ? "two thetas (loci), one theta (sites)" : "one theta",
        truth.tau, truth.t12, truth.thetaRoot, truth.thetaInner);
    std::printf(
        "parameter\tloci coverage\tloci relative RMSE\tsites coverage\tsites relative RMSE\n");
    for (int k = 0; k < 4; ++k) {
        std::printf("%s\t%.3f\t%.3f\t%.3f\t%.3f\n", names[k],
                    counted[0][k] ? static_cast<double>(covered[0][k]) / counted[0][k] : NAN,
                    counted[0][k] ? std::sqrt(squared[0][k] / counted[0][k]) / values[k] : NAN,
                    counted[1][k] ? static_cast<double>(covered[1][k]) / counted[1][k] : NAN,
                    counted[1][k] ? std::sqrt(squared[1][k] / counted[1][k]) / values[k] : NAN);
    }
    return 0;
}
