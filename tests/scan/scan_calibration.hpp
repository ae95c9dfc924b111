// The scan's calibration on linked genomes drawn by the coalescent
// simulator: null genomes (one species tree throughout) and genomes with
// 13 % planted (a stretch of a tenth of tau, a stretch of gene flow), each
// scanned in 100 kb windows as a user would, and tallied: false outliers,
// planted windows found, interval coverage.
#ifndef TARNWICK_TESTS_SCAN_SCAN_CALIBRATION_HPP
#define TARNWICK_TESTS_SCAN_SCAN_CALIBRATION_HPP

#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "coverage.hpp"
#include "scan/memory_genome.hpp"
#include "scan/scan.hpp"

namespace tarnwick_test {

struct CalibrationSettings {
    int nullGenomes = 200;
    int plantedGenomes = 50;
    int subBlocks = 10;  // 0: profile intervals
    int chromosomes = 3;
    std::int64_t chromosomeLength = 2000000;
    std::int64_t window = 100000;
    double meanRun = 100.0;   // sites per gene tree
    double fixedTheta = 0.0;  // > 0: every window fitted with theta fixed there
    std::uint64_t seed = 1;
    int threads = 4;
};

struct CalibrationTally {
    // Null genomes.
    int genomes = 0;
    int genomesWithTauOutlier = 0;
    int genomesWithDOutlier = 0;
    int genomesWithAnyOutlier = 0;
    int windows = 0;
    int windowsTauP = 0;  // tau_p < 0.05
    int windowsDP = 0;    // D_p < 0.05
    Coverage tau;
    Coverage m12;
    int ilsGiven = 0;
    Coverage ils;
    // Planted genomes.
    int lowTauWindows = 0;
    int lowTauFound = 0;  // tau_q < 0.05
    int flowWindows = 0;
    int flowFound = 0;  // D_q < 0.05 or tau_q < 0.05
    int flowFoundByD = 0;
    int plantedNullWindows = 0;
    int plantedNullFlagged = 0;  // tau_q or D_q < 0.05
};

inline constexpr Species kCalibrationSpecies{0.004, 0.008, 0.006, 0.006};

// The stretch at position p of chromosome `chromosome` of a planted genome:
// chr1 500-900 kb a tenth of tau, chr2 1-1.4 Mb gene flow of 0.3 between
// taxa 2 and 3 (8 of 60 windows of 100 kb: 13 %).
inline Stretch plantedStretch(int chromosome, std::int64_t p) {
    Stretch s{kCalibrationSpecies, 0.0};
    if (chromosome == 0 && p >= 500000 && p < 900000) {
        s.species.tau /= 10.0;
    }
    if (chromosome == 1 && p >= 1000000 && p < 1400000) {
        s.flow = 0.3;
    }
    return s;
}

inline void tallyGenome(const CalibrationSettings &c, bool planted, std::uint64_t seed,
                        CalibrationTally &t, std::mutex &lock) {
    std::vector<Chromosome> genome;
    for (int i = 0; i < c.chromosomes; ++i) {
        genome.push_back(linkedChromosome(
            "chr" + std::to_string(i + 1), c.chromosomeLength, c.meanRun,
            [&](std::int64_t p) {
                return planted ? plantedStretch(i, p) : Stretch{kCalibrationSpecies, 0.0};
            },
            seed * 1000 + static_cast<std::uint64_t>(i)));
    }
    MemoryReader reader(genome, seed);
    tarnwick_inference::ScanSettings s;
    s.layout.width = s.layout.step = c.window;
    s.layout.subBlocks = c.subBlocks;
    if (c.fixedTheta > 0.0) {
        s.model = {TARNWICK_FIT_FIXED_THETA, c.fixedTheta};
    }
    s.threads = 1;
    std::vector<tarnwick_inference::WindowRow> rows;
    tarnwick_inference::runScan(reader, s,
                                [&](const tarnwick_inference::WindowRow &r) { rows.push_back(r); });
    const Species &truth = kCalibrationSpecies;
    const double m12 = truth.t12 + truth.thetaInner / 2.0;
    const double ils = 2.0 / 3.0 * std::exp(-2.0 * truth.tau / truth.thetaInner);
    const std::lock_guard<std::mutex> guard(lock);
    if (!planted) {
        ++t.genomes;
        bool tauOutlier = false;
        bool dOutlier = false;
        for (const auto &r : rows) {
            ++t.windows;
            tauOutlier = tauOutlier || r.tauQ < 0.05;
            dOutlier = dOutlier || r.dQ < 0.05;
            t.windowsTauP += r.tauP < 0.05 ? 1 : 0;
            t.windowsDP += r.fit.dP < 0.05 ? 1 : 0;
            const auto &f = r.fit;
            if (std::isfinite(f.lower[TARNWICK_PARAM_TAU])) {
                t.tau.add(f.estimate[TARNWICK_PARAM_TAU], f.lower[TARNWICK_PARAM_TAU],
                          f.upper[TARNWICK_PARAM_TAU], truth.tau);
            }
            if (std::isfinite(f.lower[TARNWICK_PARAM_M12])) {
                t.m12.add(f.estimate[TARNWICK_PARAM_M12], f.lower[TARNWICK_PARAM_M12],
                          f.upper[TARNWICK_PARAM_M12], m12);
            }
            if (std::isfinite(f.ils)) {
                ++t.ilsGiven;
                if (std::isfinite(f.ilsLower)) {
                    t.ils.add(f.ils, f.ilsLower, f.ilsUpper, ils);
                }
            }
        }
        t.genomesWithTauOutlier += tauOutlier ? 1 : 0;
        t.genomesWithDOutlier += dOutlier ? 1 : 0;
        t.genomesWithAnyOutlier += tauOutlier || dOutlier ? 1 : 0;
        return;
    }
    for (const auto &r : rows) {
        const int chromosome = r.window.chromosome == "chr1"   ? 0
                               : r.window.chromosome == "chr2" ? 1
                                                               : 2;
        const Stretch s = plantedStretch(chromosome, r.window.start);
        const bool flagged = r.tauQ < 0.05 || r.dQ < 0.05;
        if (s.species.tau < truth.tau) {
            ++t.lowTauWindows;
            t.lowTauFound += r.tauQ < 0.05 ? 1 : 0;
        } else if (s.flow > 0.0) {
            ++t.flowWindows;
            t.flowFound += flagged ? 1 : 0;
            t.flowFoundByD += r.dQ < 0.05 ? 1 : 0;
        } else {
            ++t.plantedNullWindows;
            t.plantedNullFlagged += flagged ? 1 : 0;
        }
    }
}

// Scans c.nullGenomes null and c.plantedGenomes planted genomes, genomes
// spread over c.threads threads (each scan on one), and tallies them.
inline CalibrationTally calibrate(const CalibrationSettings &c) {
    CalibrationTally t;
    std::mutex lock;
    std::atomic<int> next{0};
    const int total = c.nullGenomes + c.plantedGenomes;
    std::vector<std::thread> workers;
    for (int w = 0; w < c.threads; ++w) {
        workers.emplace_back([&] {
            for (int g = next++; g < total; g = next++) {
                const bool planted = g >= c.nullGenomes;
                tallyGenome(c, planted, c.seed * 100003 + static_cast<std::uint64_t>(g), t, lock);
            }
        });
    }
    for (std::thread &w : workers) {
        w.join();
    }
    return t;
}

}  // namespace tarnwick_test

#endif
