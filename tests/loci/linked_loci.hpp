// Loci cut from a chromosome drawn by the independent coalescent simulator
// with linked sites: the gene tree changes at a locus boundary with one
// probability and at a site boundary inside a locus with another, each new
// tree drawn afresh from the coalescent. A new independent tree after a run
// of geometric length stands in for the sequentially Markov change of trees
// along a recombining chromosome (where the next tree shares part of the
// last): it keeps the length of the runs and drops the correlation of
// successive trees.
#ifndef TARNWICK_TESTS_LOCI_LINKED_LOCI_HPP
#define TARNWICK_TESTS_LOCI_LINKED_LOCI_HPP

#include <cstdint>
#include <random>
#include <vector>

#include "coalescent_simulator.hpp"

namespace tarnwick_test {

// The probability that the gene tree changes at a boundary between loci,
// and at one between sites inside a locus. {1, 0}: one independent tree per
// locus; {1 / K, 0}: trees shared by runs of K loci on average; {1, rho}:
// independent loci, each recombining at rate rho per site; {rho, rho}: a
// chromosome recombining at rate rho per site, cut into loci.
struct Linkage {
    double atLocus = 1.0;
    double atSite = 0.0;
};

// The five class counts of each of `loci` consecutive loci of `sites` sites,
// locus after locus.
inline std::vector<double> linkedLociCounts(const Species &p, int loci, int sites,
                                            const Linkage &link, std::uint64_t seed) {
    CoalescentSimulator simulator(p, seed);
    std::mt19937_64 rng(seed ^ 0x9e3779b97f4a7c15ULL);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<double> counts;
    counts.reserve(static_cast<std::size_t>(loci) * 5);
    GeneTree tree = simulator.tree();
    for (int i = 0; i < loci; ++i) {
        double n[5] = {0, 0, 0, 0, 0};
        for (int s = 0; s < sites; ++s) {
            const double change = s == 0 ? (i == 0 ? 0.0 : link.atLocus) : link.atSite;
            if (change > 0.0 && uniform(rng) < change) {
                tree = simulator.tree();
            }
            n[simulator.site(tree)] += 1.0;
        }
        counts.insert(counts.end(), n, n + 5);
    }
    return counts;
}

}  // namespace tarnwick_test

#endif
