// The calibration of the scan by the full likelihood of loci on linked
// genomes: gene trees shared by runs of sites of random length (geometric),
// tau changing from one stretch of the genome to the next so that the
// probability of incomplete lineage sorting varies along it; each genome
// scanned with --likelihood loci (and, for comparison, by the sites' totals)
// and tallied: the coverage of the windows' intervals for tau, t12, theta
// and the ILS probability against their stretch's truth, and the
// correlation of the windows' ILS probability with the share of their sites
// whose simulated gene tree disagrees with the species tree.
#ifndef TARNWICK_TESTS_SCAN_LOCI_SCAN_CALIBRATION_HPP
#define TARNWICK_TESTS_SCAN_LOCI_SCAN_CALIBRATION_HPP

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "coverage.hpp"
#include "scan/memory_genome.hpp"
#include "scan/table.hpp"
#include "scan/window_fit.hpp"
#include "scan/window_loci_fit.hpp"
#include "scan/windows.hpp"

namespace tarnwick_test {

struct LociScanSettings {
    int genomes = 4;
    int chromosomes = 2;
    std::int64_t chromosomeLength = 2000000;
    std::int64_t window = 100000;
    std::int64_t stretch = 500000;  // tau is constant over each stretch
    double meanRun = 2000.0;        // sites per gene tree
    std::int64_t locusLength = 500;
    int subBlocks = TARNWICK_SCAN_LOCI_SUB_BLOCKS;
    bool sites = true;  // also scan by the sites' totals
    std::uint64_t seed = 1;
    int threads = 3;
};

// The species trees of the stretches: t12 0.008, theta 0.006 and tau from
// 0.001 to 0.008 (ILS probability 0.48 to 0.05).
inline constexpr double kStretchTaus[] = {0.001, 0.002, 0.004, 0.008};
inline Species stretchSpecies(std::size_t stretch) {
    return {kStretchTaus[stretch % 4], 0.008, 0.006, 0.006};
}

// Pearson's correlation of pairs.
struct Correlation {
    double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0;
    void add(double x, double y) {
        n += 1.0;
        sx += x;
        sy += y;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
    }
    double r() const {
        const double cxy = sxy - sx * sy / n;
        return cxy / std::sqrt((sxx - sx * sx / n) * (syy - sy * sy / n));
    }
};

struct LociScanTally {
    int windows = 0;
    int fitted = 0;  // with an estimate of tau
    Coverage tau, t12, theta, ils;
    int ilsGiven = 0;
    int ilsIntervals = 0;
    Correlation lociIls;   // window's ILS (loci) against its discordant share
    Correlation sitesIls;  // the same for the sites' scan, where it gives one
    int sitesIlsGiven = 0;
    Correlation truthShare;  // the stretch's true ILS probability against the share
};

// A chromosome whose runs of sites share a gene tree, and for each position
// whether its gene tree's first pair is not (1, 2).
inline Chromosome lociChromosome(const std::string &name, const LociScanSettings &c,
                                 std::size_t firstStretch, std::uint64_t seed,
                                 std::vector<char> &discordant) {
    Chromosome chromosome{name, std::vector<int>(static_cast<size_t>(c.chromosomeLength)), {}};
    discordant.assign(static_cast<size_t>(c.chromosomeLength), 0);
    std::mt19937_64 rng(seed);
    std::geometric_distribution<std::int64_t> runLength(1.0 / c.meanRun);
    std::unique_ptr<CoalescentSimulator> simulator;
    std::int64_t stretch = -1;
    for (std::int64_t p = 0; p < c.chromosomeLength;) {
        if (p / c.stretch != stretch) {
            stretch = p / c.stretch;
            simulator = std::make_unique<CoalescentSimulator>(
                stretchSpecies(firstStretch + static_cast<std::size_t>(stretch)), rng());
        }
        const GeneTree tree = simulator->tree();
        const bool away = !((tree.a == 0 && tree.b == 1) || (tree.a == 1 && tree.b == 0));
        const std::int64_t end =
            std::min({c.chromosomeLength, p + 1 + runLength(rng), (stretch + 1) * c.stretch});
        for (; p < end; ++p) {
            chromosome.codes[static_cast<size_t>(p)] = static_cast<int>(simulator->site(tree));
            discordant[static_cast<size_t>(p)] = away ? 1 : 0;
        }
    }
    return chromosome;
}

inline void tallyLociGenome(const LociScanSettings &c, std::uint64_t seed, LociScanTally &t,
                            std::mutex &lock) {
    std::vector<Chromosome> genome;
    std::vector<std::vector<char>> discordant(static_cast<size_t>(c.chromosomes));
    const std::size_t perChromosome = static_cast<std::size_t>(c.chromosomeLength / c.stretch);
    // The genome's first stretch turns with the seed, so that every tau
    // falls on every place.
    const std::size_t first = static_cast<std::size_t>(seed % 4);
    for (int i = 0; i < c.chromosomes; ++i) {
        genome.push_back(lociChromosome(
            "chr" + std::to_string(i + 1), c, first + perChromosome * static_cast<size_t>(i),
            seed * 1000 + static_cast<std::uint64_t>(i), discordant[static_cast<size_t>(i)]));
    }
    // The windows' own fits (the genome-wide context is not measured here).
    tarnwick_inference::WindowLayout layout;
    layout.width = layout.step = c.window;
    layout.subBlocks = c.subBlocks;
    layout.loci = tarnwick_inference::LociUnit::Bases;
    layout.locusLength = c.locusLength;
    tarnwick_inference::ScanModel model;
    model.likelihood = TARNWICK_LIKELIHOOD_LOCI;
    std::vector<tarnwick_inference::WindowRow> rows;
    std::vector<tarnwick_inference::WindowFit> sitesFits;
    {
        MemoryReader reader(genome, seed);
        tarnwick_inference::WindowBuilder builder(
            layout, [&](tarnwick_inference::WindowCounts &&w) {
                tarnwick_inference::WindowRow row;
                row.fit = tarnwick_inference::fitWindowLoci(w, model);
                if (c.sites) {
                    sitesFits.push_back(tarnwick_inference::fitWindow(w));
                }
                w.loci.clear();
                row.window = std::move(w);
                rows.push_back(std::move(row));
            });
        tarnwick_inference::RunBatch batch;
        while (reader.next(batch)) {
            builder.add(batch);
        }
        builder.finish();
    }
    const std::lock_guard<std::mutex> guard(lock);
    for (std::size_t w = 0; w < rows.size(); ++w) {
        const auto &r = rows[w];
        const std::size_t chromosome =
            static_cast<std::size_t>(std::stoi(r.window.chromosome.substr(3)) - 1);
        const Species truth = stretchSpecies(first + perChromosome * chromosome +
                                             static_cast<std::size_t>(r.window.start / c.stretch));
        const double ils = 2.0 / 3.0 * std::exp(-2.0 * truth.tau / truth.thetaInner);
        double share = 0.0;
        for (std::int64_t p = r.window.start; p < r.window.end; ++p) {
            share += discordant[chromosome][static_cast<size_t>(p)];
        }
        share /= static_cast<double>(r.window.end - r.window.start);
        ++t.windows;
        t.truthShare.add(ils, share);
        const auto &f = r.fit;
        if (std::isnan(f.estimate[TARNWICK_PARAM_TAU])) {
            continue;
        }
        ++t.fitted;
        const auto add = [&](Coverage &cover, int j, double value) {
            if (std::isfinite(f.lower[static_cast<size_t>(j)])) {
                cover.add(f.estimate[static_cast<size_t>(j)], f.lower[static_cast<size_t>(j)],
                          f.upper[static_cast<size_t>(j)], value);
            }
        };
        add(t.tau, TARNWICK_PARAM_TAU, truth.tau);
        add(t.t12, TARNWICK_PARAM_T12, truth.t12);
        add(t.theta, TARNWICK_PARAM_THETA_INNER, truth.thetaInner);
        if (std::isfinite(f.ils)) {
            ++t.ilsGiven;
            t.lociIls.add(f.ils, share);
            if (std::isfinite(f.ilsLower)) {
                ++t.ilsIntervals;
                t.ils.add(f.ils, f.ilsLower, f.ilsUpper, ils);
            }
        }
        if (w < sitesFits.size() && std::isfinite(sitesFits[w].ils)) {
            ++t.sitesIlsGiven;
            t.sitesIls.add(sitesFits[w].ils, share);
        }
    }
}

// Scans c.genomes genomes spread over c.threads threads (each scan on one).
inline LociScanTally calibrateLociScan(const LociScanSettings &c) {
    LociScanTally t;
    std::mutex lock;
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < c.threads; ++w) {
        workers.emplace_back([&] {
            for (int g = next++; g < c.genomes; g = next++) {
                tallyLociGenome(c, c.seed * 100003 + static_cast<std::uint64_t>(g), t, lock);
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
