// The calibration of the fit of loci (docs/full-likelihood.md): replicates
// of a chromosome drawn by the independent coalescent simulator and cut into
// loci, fitted by the full likelihood (one theta, or two thetas) and, from
// the same loci as blocks, by the site-pattern likelihood of their totals
// (one theta). Prints one line per replicate and then, for each parameter
// and the probability of incomplete lineage sorting, the coverage of the
// interval each fit trusts, the mean relative bias with its Monte Carlo
// error and the relative root mean squared error. Built, not run by CTest:
//   loci_calibration REPLICATES LOCI SITES one|two WORKERS BLOCK LINKAGE [VALUE]
// BLOCK is the number of consecutive loci in each jackknife block of the fit
// of loci (0: the library's default blocks).
// LINKAGE says how gene trees change along the chromosome
// (linkedLociCounts): `independent` (a new tree at every locus), `linked K`
// (at a locus boundary with probability 1 / K, so that runs of K loci on
// average share one tree, and never within a locus) or `recombining RHO` (a
// new tree at every locus, and inside a locus at every site boundary with
// probability RHO: loci independent of each other, each recombining).
// WORKERS replicates are fitted at once, each fit on one thread.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loci/linked_loci.hpp"
#include "math/student_t.hpp"
#include "scan/window_fit.hpp"
#include "tarnwick_inference.h"

namespace {

constexpr int kReported = 5;  // tau, t12, thetaRoot, thetaInner, the ILS probability
const char *const kNames[kReported] = {"tau", "t12", "thetaRoot", "thetaInner", "ILS"};

struct Row {
    bool ok = false;
    double estimate[kReported];
    double lower[kReported];
    double upper[kReported];
    // The goodness of fit's p (the site fit's deviance test for sites) and
    // its p adjusted for linked loci (sites).
    double gofP = 0.0;
    double gofAdjusted = 0.0;
};

// The ILS probability 2/3 exp(-2 tau / thetaInner) of a fit and its interval
// by the scan's rule (ilsInterval: Wald on log(tau / thetaInner) with the
// jackknife's relative errors and t's critical value on blocks - 1 degrees
// of freedom where there are blocks, else Wald's and the normal's, and
// their correlation); with one theta the fit writes the correlation under
// thetaRoot.
void ilsOf(const std::vector<double> &r, bool oneTheta, Row &row) {
    const double tau = r[TARNWICK_FIT_ESTIMATE + TARNWICK_PARAM_TAU];
    const double theta = r[TARNWICK_FIT_ESTIMATE + TARNWICK_PARAM_THETA_INNER];
    row.estimate[4] = 2.0 / 3.0 * std::exp(-2.0 * tau / theta);
    const double blocks = r[TARNWICK_FIT_BLOCKS];
    const int se = blocks >= 2 ? TARNWICK_FIT_SE_JACKKNIFE : TARNWICK_FIT_SE_WALD;
    const int thetaIndex = oneTheta ? TARNWICK_PARAM_THETA_ROOT : TARNWICK_PARAM_THETA_INNER;
    const double rho =
        r[TARNWICK_FIT_CORRELATION + TARNWICK_PARAMS * TARNWICK_PARAM_TAU + thetaIndex];
    const tarnwick_inference::IlsInterval v = tarnwick_inference::ilsInterval(
        tau / theta, r[se + TARNWICK_PARAM_TAU] / tau, r[se + TARNWICK_PARAM_THETA_INNER] / theta,
        rho,
        blocks >= 2
            ? tarnwick_inference::studentCritical(tarnwick_inference::kScanLevel, blocks - 1.0)
            : tarnwick_inference::kScanCritical);
    row.lower[4] = v.lower;
    row.upper[4] = v.upper;
}

Row rowOf(const std::vector<double> &r, bool oneTheta) {
    Row row;
    row.ok = true;
    for (int k = 0; k < 4; ++k) {
        row.estimate[k] = r[TARNWICK_FIT_ESTIMATE + k];
        row.lower[k] = r[TARNWICK_FIT_TRUSTED_LOWER + k];
        row.upper[k] = r[TARNWICK_FIT_TRUSTED_UPPER + k];
    }
    ilsOf(r, oneTheta, row);
    row.gofP = r[TARNWICK_FIT_GOF_P];
    row.gofAdjusted = r[TARNWICK_FIT_GOF_P_ADJUSTED];
    return row;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 8 && argc != 9) {
        std::fprintf(stderr,
                     "usage: loci_calibration REPLICATES LOCI SITES one|two WORKERS BLOCK "
                     "independent|linked K|recombining RHO\n");
        return 2;
    }
    const int replicates = std::atoi(argv[1]);
    const int loci = std::atoi(argv[2]);
    const int sites = std::atoi(argv[3]);
    const bool two = std::string(argv[4]) == "two";
    const int workers = std::atoi(argv[5]);
    const int lociPerBlock = std::atoi(argv[6]);
    const std::string linkage = argv[7];
    const double value = argc == 9 ? std::atof(argv[8]) : 0.0;
    std::vector<int> blocks;
    for (int i = 0; lociPerBlock > 0 && i < loci; ++i) {
        blocks.push_back(i / lociPerBlock);
    }
    tarnwick_test::Linkage link;
    if (linkage == "linked" && value >= 1.0) {
        link.atLocus = 1.0 / value;
    } else if (linkage == "recombining" && value > 0.0 && value <= 1.0) {
        link.atSite = value;
    } else if (linkage != "independent") {
        std::fprintf(stderr, "linkage must be independent, linked K (K >= 1) or recombining RHO\n");
        return 2;
    }
    const tarnwick_test::Species truth = two ? tarnwick_test::Species{0.004, 0.006, 0.012, 0.006}
                                             : tarnwick_test::Species{0.004, 0.006, 0.01, 0.01};
    const double values[kReported] = {truth.tau, truth.t12, truth.thetaRoot, truth.thetaInner,
                                      2.0 / 3.0 * std::exp(-2.0 * truth.tau / truth.thetaInner)};
    std::vector<Row> rows[2];
    rows[0].resize(static_cast<std::size_t>(replicates));
    rows[1].resize(static_cast<std::size_t>(replicates));
    std::atomic<int> next{0};
    std::mutex lock;
    auto work = [&]() {
        for (int r = next++; r < replicates; r = next++) {
            const std::vector<double> counts =
                tarnwick_test::linkedLociCounts(truth, loci, sites, link, 1000 + r);
            for (int which = 0; which < 2; ++which) {
                std::vector<double> result(TARNWICK_FIT_RESULT_SIZE);
                int status = 0;
                char message[TARNWICK_MESSAGE_SIZE];
                const int size = sizeof message;
                const double fixed = 0.0, seed = 0.0, level = 0.95;
                const int bootstrap = 0, trace = 0, threads = 1;
                int mode = TARNWICK_FIT_ONE_THETA;
                if (which == 0) {
                    mode = two ? TARNWICK_FIT_ALL_FREE : TARNWICK_FIT_ONE_THETA;
                    tarnwick_fit_loci(&loci, counts.data(),
                                      blocks.empty() ? nullptr : blocks.data(), &mode, &fixed,
                                      &bootstrap, &seed, &level, &threads, result.data(), &status,
                                      message, &size);
                } else {
                    // The site-pattern fit's blocks: the same runs of loci.
                    std::vector<double> summed;
                    for (int i = 0; i < loci; ++i) {
                        if (lociPerBlock <= 1 || i % lociPerBlock == 0) {
                            summed.insert(summed.end(), 5, 0.0);
                        }
                        for (int k = 0; k < 5; ++k) {
                            summed[summed.size() - 5 + static_cast<std::size_t>(k)] +=
                                counts[static_cast<std::size_t>(5 * i + k)];
                        }
                    }
                    const int blockCount = static_cast<int>(summed.size() / 5);
                    tarnwick_fit(&blockCount, summed.data(), &mode, &fixed, &bootstrap, &seed,
                                 &level, &trace, result.data(), &status, message, &size);
                }
                if (status == TARNWICK_OK) {
                    rows[which][static_cast<std::size_t>(r)] =
                        rowOf(result, mode == TARNWICK_FIT_ONE_THETA);
                }
            }
            const std::lock_guard<std::mutex> guard(lock);
            for (int which = 0; which < 2; ++which) {
                const Row &row = rows[which][static_cast<std::size_t>(r)];
                std::printf("replicate %d %s %d", r, which == 0 ? "loci" : "sites", row.ok ? 1 : 0);
                for (int k = 0; k < kReported && row.ok; ++k) {
                    std::printf(" %.6g %.6g %.6g", row.estimate[k], row.lower[k], row.upper[k]);
                }
                if (row.ok) {
                    std::printf(" %.6g %.6g", row.gofP, row.gofAdjusted);
                }
                std::printf("\n");
            }
            std::fflush(stdout);
        }
    };
    std::vector<std::thread> pool;
    for (int w = 0; w < workers; ++w) {
        pool.emplace_back(work);
    }
    for (std::thread &t : pool) {
        t.join();
    }
    std::printf(
        "%d replicates of %d loci of %d sites, %s, %s %g, jackknife blocks of %d loci (0: "
        "default); truth tau %g t12 %g thetaRoot %g thetaInner %g ILS %.4f\n",
        replicates, loci, sites, two ? "two thetas (loci), one theta (sites)" : "one theta",
        linkage.c_str(), value, lociPerBlock, truth.tau, truth.t12, truth.thetaRoot,
        truth.thetaInner, values[4]);
    std::printf(
        "parameter\tfit\tfitted\tcoverage\trelative bias\tMonte Carlo error\trelative RMSE\n");
    for (int k = 0; k < kReported; ++k) {
        for (int which = 0; which < 2; ++which) {
            int fitted = 0, covered = 0;
            double sum = 0.0, squares = 0.0, errors = 0.0;
            for (const Row &row : rows[which]) {
                if (!row.ok) {
                    continue;
                }
                ++fitted;
                const double e = row.estimate[k] / values[k] - 1.0;
                sum += e;
                squares += e * e;
                errors += (row.estimate[k] - values[k]) * (row.estimate[k] - values[k]);
                covered += row.lower[k] <= values[k] && values[k] <= row.upper[k] ? 1 : 0;
            }
            const double bias = sum / fitted;
            std::printf("%s\t%s\t%d\t%.3f\t%.3f\t%.3f\t%.3f\n", kNames[k],
                        which == 0 ? "loci" : "sites", fitted,
                        static_cast<double>(covered) / fitted, bias,
                        std::sqrt((squares / fitted - bias * bias) / fitted),
                        std::sqrt(errors / fitted) / values[k]);
        }
    }
    for (int which = 0; which < 2; ++which) {
        int fitted = 0, plain = 0, adjusted = 0;
        for (const Row &row : rows[which]) {
            fitted += row.ok ? 1 : 0;
            plain += row.ok && row.gofP < 0.05 ? 1 : 0;
            adjusted += row.ok && row.gofAdjusted < 0.05 ? 1 : 0;
        }
        std::printf("goodness of fit, %s: p < 0.05 in %.3f, adjusted p < 0.05 in %.3f\n",
                    which == 0 ? "loci" : "sites", static_cast<double>(plain) / fitted,
                    static_cast<double>(adjusted) / fitted);
    }
    return 0;
}
