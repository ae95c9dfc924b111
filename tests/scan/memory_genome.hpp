// A genome held in memory as one pattern class per position, served to the
// scan as runs the way the readers serve them, and genomes drawn by the
// coalescent simulator with linked sites.
#ifndef TARNWICK_TESTS_SCAN_MEMORY_GENOME_HPP
#define TARNWICK_TESTS_SCAN_MEMORY_GENOME_HPP

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "coalescent_simulator.hpp"
#include "readers/site_runs.hpp"

namespace tarnwick_test {

using tarnwick_inference::RunBatch;
using tarnwick_inference::RunReader;
using tarnwick_inference::SiteRun;
using tarnwick_inference::SkipReason;

// A chromosome as one code per position: a class 0..4, or -1 for a skipped
// position; `insertions[p]` columns without a reference position precede p.
struct Chromosome {
    std::string name;
    std::vector<int> codes;
    std::vector<int> insertions;
};

// Serves chromosomes as runs (equal neighbours merged, as readers do),
// cut into batches at random places; each chromosome is a locus.
class MemoryReader : public RunReader {
public:
    MemoryReader(const std::vector<Chromosome> &genome, std::uint64_t seed) {
        std::mt19937_64 rng(seed);
        for (const Chromosome &c : genome) {
            RunBatch batch;
            batch.chromosome = c.name;
            batch.locus = static_cast<std::int64_t>(batches_.size());
            for (std::int64_t p = 0; p < static_cast<std::int64_t>(c.codes.size());) {
                if (!c.insertions.empty() && c.insertions[static_cast<size_t>(p)] > 0) {
                    SiteRun gap;
                    gap.start = gap.end = p;
                    gap.reason = SkipReason::Gap;
                    gap.columns = c.insertions[static_cast<size_t>(p)];
                    batch.runs.push_back(gap);
                }
                const int code = c.codes[static_cast<size_t>(p)];
                std::int64_t end = p + 1;
                while (end < static_cast<std::int64_t>(c.codes.size()) &&
                       c.codes[static_cast<size_t>(end)] == code &&
                       (c.insertions.empty() || c.insertions[static_cast<size_t>(end)] == 0)) {
                    ++end;
                }
                SiteRun run;
                run.start = p;
                run.end = end;
                run.columns = end - p;
                if (code < 0) {
                    run.reason = SkipReason::Ambiguous;
                } else {
                    run.classes[static_cast<size_t>(code)] = 1.0;
                }
                batch.runs.push_back(run);
                p = end;
                if (rng() % 50 == 0) {
                    batches_.push_back(batch);
                    batch.runs.clear();
                }
            }
            batches_.push_back(batch);
        }
    }
    bool next(RunBatch &batch) override {
        if (at_ >= batches_.size()) {
            return false;
        }
        batch = batches_[at_++];
        return true;
    }
    std::array<std::string, 3> names() const override { return {"a", "b", "c"}; }
    std::uint64_t bytesRead() const override { return at_; }
    std::uint64_t bytesTotal() const override { return batches_.size(); }
    bool invariantSitesKnown() const override { return true; }

private:
    std::vector<RunBatch> batches_;
    size_t at_ = 0;
};

// What a stretch of a linked genome is drawn from: the species tree, and
// the share of gene trees in which taxa 2 and 3 join first after a recent
// migration (at age t12 / 2; 0 for none).
struct Stretch {
    Species species;
    double flow = 0.0;
};

// A gene tree of a stretch: with probability `flow` taxa 2 and 3 join at
// t12 / 2 plus an exponential wait of rate 2 / theta and taxon 1 joins them
// above t12 + tau at rate 2 / theta; else the simulator's tree.
inline GeneTree stretchTree(CoalescentSimulator &simulator, const Stretch &s,
                            std::mt19937_64 &rng) {
    if (s.flow > 0.0 && std::uniform_real_distribution<double>(0.0, 1.0)(rng) < s.flow) {
        const double rate = 2.0 / s.species.thetaInner;
        const double first = s.species.t12 / 2.0 + std::exponential_distribution<double>(rate)(rng);
        const double above = std::max(first, s.species.t12 + s.species.tau);
        return {1, 2, 0, first, above + std::exponential_distribution<double>(rate)(rng)};
    }
    return simulator.tree();
}

// A chromosome of `length` positions with linked sites: gene trees shared by
// runs of sites whose lengths are geometric with mean `meanRun`, each run in
// the stretch `stretchAt(p)` gives for its first position p.
template <typename StretchAt>
Chromosome linkedChromosome(const std::string &name, std::int64_t length, double meanRun,
                            StretchAt stretchAt, std::uint64_t seed) {
    Chromosome c{name, std::vector<int>(static_cast<size_t>(length)), {}};
    std::mt19937_64 rng(seed);
    std::geometric_distribution<std::int64_t> runLength(1.0 / meanRun);
    std::unique_ptr<CoalescentSimulator> simulator;
    Stretch current{{-1.0, 0.0, 0.0, 0.0}, 0.0};
    for (std::int64_t p = 0; p < length;) {
        const Stretch s = stretchAt(p);
        if (simulator == nullptr || s.species.tau != current.species.tau ||
            s.species.t12 != current.species.t12 ||
            s.species.thetaInner != current.species.thetaInner || s.flow != current.flow) {
            simulator = std::make_unique<CoalescentSimulator>(s.species, rng());
            current = s;
        }
        const GeneTree tree = stretchTree(*simulator, s, rng);
        const std::int64_t end = std::min(length, p + 1 + runLength(rng));
        for (; p < end; ++p) {
            c.codes[static_cast<size_t>(p)] = static_cast<int>(simulator->site(tree));
        }
    }
    return c;
}

}  // namespace tarnwick_test

#endif
