// An independent simulator of the model: gene trees drawn under the
// coalescent in the species tree ((1,2),3), bases evolved along them under
// the Jukes–Cantor model. It shares no code with the closed forms, so the
// module's probabilities and the fits built on them can be checked against it.
#ifndef TARNWICK_TESTS_COALESCENT_SIMULATOR_HPP
#define TARNWICK_TESTS_COALESCENT_SIMULATOR_HPP

#include <array>
#include <cmath>
#include <cstdint>
#include <random>

namespace tarnwick_test {

enum PatternClass { kXXX, kXXY, kYXX, kXYX, kXYZ, kClasses };
inline const char *const kClassNames[kClasses] = {"xxx", "xxy", "yxx", "xyx", "xyz"};

struct Species {
    double tau;
    double t12;
    double thetaRoot;
    double thetaInner;
};

// A gene tree of the three lineages: lineages a and b join first, at age
// `first`; the third, c, joins them at age `root`.
struct GeneTree {
    int a;
    int b;
    int c;
    double first;
    double root;
};

// The class of the bases of taxa 1, 2 and 3.
inline PatternClass classify(int b1, int b2, int b3) {
    if (b1 == b2) {
        return b2 == b3 ? kXXX : kXXY;
    }
    if (b2 == b3) {
        return kYXX;
    }
    return b1 == b3 ? kXYX : kXYZ;
}

class CoalescentSimulator {
public:
    CoalescentSimulator(const Species &p, std::uint64_t seed) : p_(p), rng_(seed) {}

    // Lineages 1 and 2 coalesce in the inner branch with rate 2 / thetaInner
    // before tau; otherwise all three enter the root population, where the
    // first of the three pairs joins at rate 6 / thetaRoot, each pair equally
    // likely, and the last two at rate 2 / thetaRoot.
    GeneTree tree() {
        GeneTree g{0, 1, 2, 0.0, 0.0};
        const double t1 = waiting(2.0 / p_.thetaInner);
        if (t1 < p_.tau) {
            g.first = p_.t12 + t1;
            g.root = p_.t12 + p_.tau + waiting(2.0 / p_.thetaRoot);
            return g;
        }
        g.first = p_.t12 + p_.tau + waiting(6.0 / p_.thetaRoot);
        const int pair = pick(3);
        if (pair == 1) {
            g = {0, 2, 1, g.first, 0.0};
        } else if (pair == 2) {
            g = {1, 2, 0, g.first, 0.0};
        }
        g.root = g.first + waiting(2.0 / p_.thetaRoot);
        return g;
    }

    // One site on the gene tree: a uniform root base, then a base at every
    // node below it. A site of relative rate `rate` evolves along branches
    // `rate` times as long (the tree's ages are in substitutions per site
    // at the mean rate).
    PatternClass site(const GeneTree &g, double rate = 1.0) {
        const int rootBase = pick(4);
        const int joined = evolve(rootBase, rate * (g.root - g.first));
        int bases[3];
        bases[g.c] = evolve(rootBase, rate * g.root);
        bases[g.a] = evolve(joined, rate * g.first);
        bases[g.b] = evolve(joined, rate * g.first);
        return classify(bases[0], bases[1], bases[2]);
    }

    // One site on a gene tree of its own.
    PatternClass site() { return site(tree()); }

    // One site on a gene tree of its own at a rate drawn from the gamma
    // distribution of shape `alpha` and mean 1.
    PatternClass gammaSite(double alpha) {
        return site(tree(), std::gamma_distribution<double>(alpha, 1.0 / alpha)(rng_));
    }

    // One site on a gene tree of its own at one of `rates`, each equally likely.
    template <typename Rates>
    PatternClass siteAtOneOf(const Rates &rates) {
        return site(tree(), rates[static_cast<std::size_t>(pick(static_cast<int>(rates.size())))]);
    }

private:
    double waiting(double rate) { return std::exponential_distribution<double>(rate)(rng_); }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    // Jukes–Cantor along a branch of length `length`: the base stays with
    // probability (1 + 3 e^(-4 length / 3)) / 4, else becomes one of the
    // other three, each equally likely.
    int evolve(int base, double length) {
        const double stay = (1.0 + 3.0 * std::exp(-4.0 * length / 3.0)) / 4.0;
        if (std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < stay) {
            return base;
        }
        return (base + 1 + pick(3)) % 4;
    }

    Species p_;
    std::mt19937_64 rng_;
};

}  // namespace tarnwick_test

#endif
