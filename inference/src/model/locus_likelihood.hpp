// The full likelihood of loci: each locus's sites share one gene tree, drawn
// from the multispecies coalescent on ((1,2),3), and evolve along it under
// Jukes–Cantor. The likelihood of a locus with class counts n is the
// expectation over its gene tree of prod_k p_k(tree)^n_k, integrated over
// the two coalescence times by a fixed tensor Gauss–Legendre rule.
#ifndef TARNWICK_INFERENCE_LOCUS_LIKELIHOOD_HPP
#define TARNWICK_INFERENCE_LOCUS_LIKELIHOOD_HPP

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "model/likelihood.hpp"

namespace tarnwick_inference {

// The rule for E[g(E)], E a standard exponential time (every coalescence
// time is E over its rate): composite Gauss–Legendre with kLocusRuleNodes
// nodes on each panel between consecutive kLocusRuleEdges, weighted by the
// density exp(-E) (the panels are in E rather than in the quantile
// u = 1 - exp(-E), where g(E) = exp(-c E) would be (1 - u)^c, not smooth at
// u = 1); every panel halved `refinement` times; and beyond the last edge E_c
// Gauss–Laguerre with kLocusRuleTailNodes times 2^refinement nodes,
// E = E_c + y with weight exp(-E_c) w_y. nodes[k] is u = 1 - exp(-E) (the
// quantile), exponential[k] is E.
struct QuadratureRule {
    std::vector<double> nodes;
    std::vector<double> exponential;
    std::vector<double> weights;
};
inline constexpr int kLocusRuleNodes = 12;
inline constexpr double kLocusRuleEdges[] = {0.0, 1.0 / 32, 0.25, 1.0, 2.5, 4.5, 6.5};
inline constexpr int kLocusRuleTailNodes = 12;
QuadratureRule locusRule(int refinement = 0);

// Loci by their count vectors: the distinct vectors, how many loci hold
// each, and each locus's distinct vector (the likelihood of a vector is
// computed once however many loci share it).
class LocusSet {
public:
    explicit LocusSet(const std::vector<Counts> &loci);
    const std::vector<Counts> &distinct() const { return distinct_; }
    const std::vector<double> &multiplicity() const { return multiplicity_; }
    const std::vector<std::size_t> &index() const { return index_; }
    std::size_t loci() const { return index_.size(); }

private:
    std::vector<Counts> distinct_;
    std::vector<double> multiplicity_;
    std::vector<std::size_t> index_;
};

// The distinct loci arranged for locusLogLikelihoods, made once and used at
// every parameter set. A case's term of a locus is
//   log sum_i exp(A_i + m1 f1_i + m2 f2_i),
//   A_i = log w_i + n_xxx log p_same,i + n_rest log p_other,i + n_xyz log p_distinct,i
// over the rule's nodes i, with m1, m2 the counts of the case's power
// classes: case I (topology ((1,2),3)), n_rest = 0, m1 = xxy with f1 = log
// p_pair, m2 = yxx + xyx with f2 = log p_other; case II (the three
// topologies from the root population), n_rest = xxy + yxx + xyx, one term
// for each topology with m1 = its pair class (xxy, yxx or xyx), f1 = log
// p_pair - log p_other, m2 = 0. Loci that share (n_xxx, n_rest, n_xyz) share
// a row; a row's terms (m1, m2) are keys[begin, end), ascending; termI[i]
// and termII[i] are the places of locus i's terms. slotsFirstI,
// slotsSecondI and slotsFirstII map each whole power m up to
// kLocusLargestPower of their class to its place among the powers some term
// uses (-1 for one no term uses; the map ends at the largest used).
struct LocusRows {
    struct Row {
        double same;
        double rest;
        double distinct;
        std::size_t begin;
        std::size_t end;
    };
    std::vector<Row> rowsI;
    std::vector<Row> rowsII;
    std::vector<std::pair<double, double>> keysI;
    std::vector<std::pair<double, double>> keysII;
    std::vector<std::size_t> termI;
    std::vector<std::array<std::size_t, 3>> termII;
    std::vector<int> slotsFirstI;
    std::vector<int> slotsSecondI;
    std::vector<int> slotsFirstII;

    explicit LocusRows(const std::vector<Counts> &distinct);
};

// Whole powers up to this are tabled per node (locusLogLikelihoods).
inline constexpr double kLocusLargestPower = 64.0;

// The memory locusLogLikelihoods keeps between calls (the powers' tables),
// so that the evaluations of a fit do not allocate it afresh; one caller at
// a time.
struct LocusWorkspace {
    std::vector<double> firstI;
    std::vector<double> secondI;
    std::vector<double> firstII;
};

// The caller's *locusCount loci of five counts (counts[5 * i + k]), checked to
// be finite and >= 0; a failure names the locus and the class.
std::vector<Counts> readLoci(const int *locusCount, const double *counts);

// Writes logL[i], the log-likelihood of distinct[i] at x:
//   L = (1 - q) E_I[F_12(t12 + T1, t12 + tau + T2)]
//     + q / 3 sum_top E_II[F_top(a + T3, a + T3 + T2)],
// q = exp(-2 tau / thetaInner), a = t12 + tau, F_top(s1, s2) = prod_k
// p_k^n_k on the gene tree of that topology (model/gene_tree_patterns.hpp),
// T1 ~ Exp(2 / thetaInner) given T1 < tau, T3 ~ Exp(6 / thetaRoot),
// T2 ~ Exp(2 / thetaRoot). Each exponential time is written through its
// quantile, T = F^-1(u), so that the density is uniform on the unit square
// and the integrand is bounded and smooth; the rule's nodes in (u, v) are
// the product of `rule` with itself. The work shared by loci is done once
// (LocusRows): the class log-probabilities at every node; for every row,
// exp(A_i - max A) at every node (a vectorised exponential,
// math/exp_nonpositive.hpp); and per node the powers up to
// kLocusLargestPower of exp(f - max f) of each power class, by repeated
// multiplication (only the powers some term uses kept). A term is then one
// sum of products over the nodes, taken in logs only where the sum is below
// 2^-900 (where terms may have underflowed) or a power is not whole or above
// kLocusLargestPower. Each locus's value depends on its counts and x alone,
// not on the other loci; with threads > 1 the rows are shared among that
// many threads (the same bits).
void locusLogLikelihoods(const std::vector<Counts> &distinct, const Parameters &x,
                         const QuadratureRule &rule, std::vector<double> &logL, int threads = 1);
// The same, logL[i] for the distinct loci `loci` was made from, the tables
// kept in `workspace` where it is given (the same bits either way).
void locusLogLikelihoods(const LocusRows &loci, const Parameters &x, const QuadratureRule &rule,
                         std::vector<double> &logL, int threads = 1,
                         LocusWorkspace *workspace = nullptr);

// For each distinct locus, the ends of the probability integral transform
// of its differences between taxa 1 and 2, d = nYXX + nXYX + nXYZ out of
// its n sites, under the model at x: below = P(D < d) and atMost = P(D <=
// d), where D given the gene tree is Binomial(n, 3/4 (1 - exp(-8/3 t))), t
// the age at which lineages 1 and 2 meet (the first coalescence where they
// join first, else the root), averaged over the gene tree by `rule`. A
// locus's transform is spread evenly over [below, atMost]; under the model
// the transforms of independent loci so spread fill (0, 1) evenly in
// expectation. The totals cannot see how d spreads over loci; these can.
void pairDifferenceTransforms(const std::vector<Counts> &distinct, const Parameters &x,
                              const QuadratureRule &rule, std::vector<double> &below,
                              std::vector<double> &atMost);

// The log-likelihood of one locus.
double locusLogLikelihood(const Counts &counts, const Parameters &x, const QuadratureRule &rule);

}  // namespace tarnwick_inference

#endif
