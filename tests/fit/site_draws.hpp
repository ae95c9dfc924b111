// Class counts drawn quickly for studies of many data sets: independent
// sites as one multinomial draw from the module's five probabilities, and
// linked loci as gene trees of the independent coalescent simulator, each
// shared by all the sites of its locus, with the sites of a locus one
// multinomial draw from the Jukes–Cantor class probabilities on its tree.
#ifndef TARNWICK_TESTS_FIT_SITE_DRAWS_HPP
#define TARNWICK_TESTS_FIT_SITE_DRAWS_HPP

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "coalescent_simulator.hpp"
#include "fitting.hpp"

namespace tarnwick_test {

// Multinomial(n, p) as successive binomials.
inline Counts multinomial(std::mt19937_64 &rng, const std::array<double, 5> &p, double n) {
    Counts c{};
    double left = n;
    double mass = 1.0;
    for (int k = 0; k < 4; ++k) {
        const double q = mass > 0.0 ? std::fmin(1.0, std::fmax(0.0, p[k] / mass)) : 0.0;
        const auto x = std::binomial_distribution<long long>(static_cast<long long>(left), q)(rng);
        c[k] = static_cast<double>(x);
        left -= static_cast<double>(x);
        mass -= p[k];
    }
    c[4] = left;
    return c;
}

// The class probabilities of one site on gene tree g: a uniform root base,
// Jukes–Cantor along each branch (the base stays with probability
// (1 + 3 e^(-4 t / 3)) / 4, else becomes each other base with (1 - e^(-4 t / 3)) / 4),
// summed over the base of the node joining a and b and the three leaves
// (the root's base is 0 by the symmetry of the four bases).
inline std::array<double, 5> classProbabilities(const GeneTree &g) {
    // P(same) and P(one given other base) along each of the three branch lengths.
    struct Branch {
        double same;
        double other;
        double to(int from, int base) const { return from == base ? same : other; }
    };
    auto branch = [](double t) {
        const double e = std::exp(-4.0 * t / 3.0);
        return Branch{0.25 + 0.75 * e, 0.25 - 0.25 * e};
    };
    const Branch inner = branch(g.root - g.first);
    const Branch leaf = branch(g.first);
    const Branch outer = branch(g.root);
    std::array<double, 5> p{};
    for (int joined = 0; joined < 4; ++joined) {
        for (int a = 0; a < 4; ++a) {
            for (int b = 0; b < 4; ++b) {
                const double pair = inner.to(0, joined) * leaf.to(joined, a) * leaf.to(joined, b);
                for (int c = 0; c < 4; ++c) {
                    int bases[3];
                    bases[g.a] = a;
                    bases[g.b] = b;
                    bases[g.c] = c;
                    p[classify(bases[0], bases[1], bases[2])] += pair * outer.to(0, c);
                }
            }
        }
    }
    return p;
}

// `loci` loci of `sites` sites, each locus on one gene tree, gathered in
// `blocks` blocks of consecutive loci (as equal as they divide).
inline std::vector<Counts> linkedLoci(CoalescentSimulator &simulator, std::mt19937_64 &rng,
                                      int loci, int sites, int blocks) {
    std::vector<Counts> out(static_cast<std::size_t>(blocks), Counts{});
    for (int i = 0; i < loci; ++i) {
        const Counts locus = multinomial(rng, classProbabilities(simulator.tree()), sites);
        Counts &block = out[static_cast<std::size_t>(static_cast<long long>(i) * blocks / loci)];
        for (int k = 0; k < 5; ++k) {
            block[k] += locus[k];
        }
    }
    return out;
}

}  // namespace tarnwick_test

#endif
