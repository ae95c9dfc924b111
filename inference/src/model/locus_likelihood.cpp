#include "model/locus_likelihood.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>

#include "common/report.hpp"
#include "common/threads.hpp"
#include "math/exp_nonpositive.hpp"
#include "math/incomplete_beta.hpp"
#include "model/gene_tree_patterns.hpp"

namespace tarnwick_inference {
namespace {

constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();
constexpr double kNegligible = 60.0;

// The m-point Gauss–Legendre nodes and weights on [-1, 1], by Newton's
// method on the Legendre polynomial P_m from the Chebyshev guesses.
void gaussLegendre(int m, std::vector<double> &x, std::vector<double> &w) {
    x.assign(static_cast<std::size_t>(m), 0.0);
    w.assign(static_cast<std::size_t>(m), 0.0);
    const double pi = std::acos(-1.0);
    for (int i = 0; i < m; ++i) {
        double z = std::cos(pi * (i + 0.75) / (m + 0.5));
        double derivative = 0.0;
        for (int iteration = 0; iteration < 100; ++iteration) {
            double p0 = 1.0;
            double p1 = z;
            for (int k = 2; k <= m; ++k) {
                const double p2 = ((2.0 * k - 1.0) * z * p1 - (k - 1.0) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            derivative = m * (z * p1 - p0) / (z * z - 1.0);
            const double step = p1 / derivative;
            z -= step;
            if (std::fabs(step) < 1e-16) {
                break;
            }
        }
        x[static_cast<std::size_t>(i)] = z;
        w[static_cast<std::size_t>(i)] = 2.0 / ((1.0 - z * z) * derivative * derivative);
    }
}

// The m-point Gauss–Laguerre nodes and weights for the weight exp(-y) on
// [0, infinity), by Newton's method on the Laguerre polynomial L_m.
void gaussLaguerre(int m, std::vector<double> &x, std::vector<double> &w) {
    x.assign(static_cast<std::size_t>(m), 0.0);
    w.assign(static_cast<std::size_t>(m), 0.0);
    double z = 0.0;
    for (int i = 0; i < m; ++i) {
        if (i == 0) {
            z = 3.0 / (1.0 + 2.4 * m);
        } else if (i == 1) {
            z += 15.0 / (1.0 + 2.5 * m);
        } else {
            const double ai = i - 1;
            z += (1.0 + 2.55 * ai) / (1.9 * ai) * (z - x[static_cast<std::size_t>(i - 2)]);
        }
        double p1 = 0.0;
        double p2 = 0.0;
        for (int iteration = 0; iteration < 100; ++iteration) {
            p1 = 1.0;
            p2 = 0.0;
            for (int k = 1; k <= m; ++k) {
                const double p3 = p2;
                p2 = p1;
                p1 = ((2.0 * k - 1.0 - z) * p2 - (k - 1.0) * p3) / k;
            }
            const double derivative = m * (p1 - p2) / z;
            const double step = p1 / derivative;
            z -= step;
            if (std::fabs(step) < 1e-15 * std::max(1.0, z)) {
                break;
            }
        }
        x[static_cast<std::size_t>(i)] = z;
        // w_i = z_i / ((m + 1)^2 L_{m+1}(z_i)^2) = 1 / (z_i L_m'(z_i)^2).
        double q1 = 1.0;
        double q2 = 0.0;
        for (int k = 1; k <= m; ++k) {
            const double q3 = q2;
            q2 = q1;
            q1 = ((2.0 * k - 1.0 - z) * q2 - (k - 1.0) * q3) / k;
        }
        const double derivative = m * (q1 - q2) / z;
        w[static_cast<std::size_t>(i)] = 1.0 / (z * derivative * derivative);
    }
}

// A class of sites whose count a case raises its factor to: per node its
// log factor f_i, F = max_i f_i, and exp(f_i - F), at most 1.
struct PowerClass {
    std::vector<double> logFactor;
    std::vector<double> factor;
    double largest = kMinusInfinity;

    void finish() {
        for (const double f : logFactor) {
            largest = std::max(largest, f);
        }
        factor.resize(logFactor.size());
        for (std::size_t i = 0; i < logFactor.size(); ++i) {
            factor[i] = std::exp(logFactor[i] - largest);
        }
    }
};

// The rule's nodes in one case at one parameter set, as arrays over the
// nodes: the log weight, the log-probabilities of the classes a row holds
// fixed, and the case's power classes. Case I (topology ((1,2),3)): a row
// holds xxx and xyz, the powers are xxy (log p_pair) and yxx + xyx (log
// p_other). Case II (three topologies): a row holds xxx, xxy + yxx + xyx at
// log p_other and xyz, and the one power is the pair of the topology,
// log p_pair - log p_other.
struct CaseNodes {
    std::vector<double> logWeight;
    std::vector<double> logSame;
    std::vector<double> logOther;  // in the row's sum (case II)
    std::vector<double> logDistinct;
    PowerClass first;
    PowerClass second;  // case I only
    bool twoPowers = false;
    bool finite = true;  // every log-probability finite: the power path applies

    std::size_t size() const { return logWeight.size(); }
    void add(double logW, const double (&logP)[kTreeClasses]) {
        logWeight.push_back(logW);
        logSame.push_back(logP[kTreeSame]);
        logDistinct.push_back(logP[kTreeDistinct]);
        if (twoPowers) {
            first.logFactor.push_back(logP[kTreePair]);
            second.logFactor.push_back(logP[kTreeOther]);
        } else {
            logOther.push_back(logP[kTreeOther]);
            first.logFactor.push_back(logP[kTreePair] - logP[kTreeOther]);
        }
        for (const double v : logP) {
            finite = finite && std::isfinite(v);
        }
        finite = finite && std::isfinite(logW);
    }
    void finish() {
        first.finish();
        finite = finite && std::isfinite(first.largest);
        if (twoPowers) {
            second.finish();
            finite = finite && std::isfinite(second.largest);
        }
    }
};

struct Nodes {
    CaseNodes caseI;   // topology ((1,2),3), lineages 1 and 2 joined in the inner branch
    CaseNodes caseII;  // all three in the root population, each topology 1/3
};

// The exponential time of rate `rate` truncated to [0, limit), P(T < limit)
// = `mass`, at the quantile u = 1 - exp(-e): -log(1 - u mass) / rate, written
// -log(1 - mass + mass exp(-e)) / rate where most of the mass is kept (so
// that u near 1 keeps its digits in e).
inline double truncatedTime(double u, double e, double rate, double mass) {
    if (mass < 0.5) {
        return -std::log1p(-u * mass) / rate;
    }
    return -std::log((1.0 - mass) + mass * std::exp(-e)) / rate;
}

Nodes nodesAt(const Parameters &x, const QuadratureRule &rule) {
    Nodes nodes;
    const double tau = x[kTau];
    const double t12 = x[kT12];
    const double rateInner = 2.0 / x[kThetaInner];
    const double rateRoot = 2.0 / x[kThetaRoot];
    const double q = std::exp(-2.0 * tau / x[kThetaInner]);
    const double caseIWeight = -std::expm1(-2.0 * tau / x[kThetaInner]);
    const double rootAge = t12 + tau;
    const std::size_t n = rule.nodes.size();
    double logP[kTreeClasses];
    nodes.caseI.twoPowers = true;
    if (caseIWeight > 0.0) {
        for (std::size_t i = 0; i < n; ++i) {
            const double s1 =
                t12 + truncatedTime(rule.nodes[i], rule.exponential[i], rateInner, caseIWeight);
            for (std::size_t j = 0; j < n; ++j) {
                const double s2 = rootAge + rule.exponential[j] / rateRoot;
                geneTreeLogPatterns(s1, s2, logP);
                nodes.caseI.add(std::log(caseIWeight * rule.weights[i] * rule.weights[j]), logP);
            }
        }
    }
    if (q > 0.0) {
        for (std::size_t i = 0; i < n; ++i) {
            const double s1 = rootAge + rule.exponential[i] / (3.0 * rateRoot);
            for (std::size_t j = 0; j < n; ++j) {
                const double s2 = s1 + rule.exponential[j] / rateRoot;
                geneTreeLogPatterns(s1, s2, logP);
                nodes.caseII.add(std::log(q / 3.0 * rule.weights[i] * rule.weights[j]), logP);
            }
        }
    }
    nodes.caseI.finish();
    nodes.caseII.finish();
    return nodes;
}

// The loci's integrals by case: a case's term of a locus is
//   log sum_i exp(A_i + m1 f1_i + m2 f2_i),
//   A_i = logW_i + n_xxx lS_i + n_rest lO_i + n_xyz lD_i,
// with m1, m2 the counts of its power classes (CaseNodes). Case I: n_rest =
// 0, m1 = xxy, m2 = yxx + xyx. Case II: n_rest = xxy + yxx + xyx, and one term
// for each topology, m1 = xxy, yxx, xyx, m2 = 0. Loci that share (n_xxx,
// n_rest, n_xyz) share a row, whose terms differ only in their powers.
struct RowKey {
    double same;
    double rest;
    double distinct;
    bool operator<(const RowKey &o) const {
        if (same != o.same) {
            return same < o.same;
        }
        if (rest != o.rest) {
            return rest < o.rest;
        }
        return distinct < o.distinct;
    }
};

using Powers = std::pair<double, double>;

struct Row {
    RowKey key;
    std::vector<Powers> powers;  // the distinct (m1, m2) of the row, ascending
    std::vector<double> values;  // the term of each
};

// A whole power up to this is tabled; a larger one, or a count that is not
// whole, takes the sum of exponentials.
constexpr double kLargestPower = 64.0;
// A power sum below 2^-900 may have lost terms to underflow: that term is
// summed in logs instead.
const double kSmallestPowerSum = std::ldexp(1.0, -900);

// m f, 0 for m = 0 (whatever f).
inline double times(double m, double f) { return m > 0.0 ? m * f : 0.0; }

// log sum_i exp(A_i + m1 f1_i + m2 f2_i) by the largest term and the sum of
// exp(term - largest); terms below exp(-kNegligible) of the largest add less
// than the rounding of the sum (the rule has fewer than 2^20 of them).
double logSumOfExponentials(const std::vector<double> &a, const CaseNodes &c, const Powers &m,
                            std::vector<double> &terms) {
    const std::size_t n = a.size();
    terms.resize(n);
    double largest = kMinusInfinity;
    for (std::size_t i = 0; i < n; ++i) {
        terms[i] = a[i] + times(m.first, c.first.logFactor[i]);
        if (c.twoPowers) {
            terms[i] += times(m.second, c.second.logFactor[i]);
        }
        largest = std::max(largest, terms[i]);
    }
    if (!(largest > kMinusInfinity) || !std::isfinite(largest)) {
        return kMinusInfinity;
    }
    const double floor = largest - kNegligible;
    double sum = 0.0;
    for (const double t : terms) {
        if (t > floor) {
            sum += std::exp(t - largest);
        }
    }
    return largest + std::log(sum);
}

// sum_i base_i first_i (second_i) in four interleaved partial sums (a fixed
// order, so the same bits on every thread, and vectorised).
inline double dot(const double *base, const double *first, const double *second, std::size_t n) {
    double acc[4] = {0.0, 0.0, 0.0, 0.0};
    std::size_t i = 0;
    if (second == nullptr) {
        for (; i + 4 <= n; i += 4) {
            for (std::size_t k = 0; k < 4; ++k) {
                acc[k] += base[i + k] * first[i + k];
            }
        }
        for (; i < n; ++i) {
            acc[0] += base[i] * first[i];
        }
    } else {
        for (; i + 4 <= n; i += 4) {
            for (std::size_t k = 0; k < 4; ++k) {
                acc[k] += base[i + k] * first[i + k] * second[i + k];
            }
        }
        for (; i < n; ++i) {
            acc[0] += base[i] * first[i] * second[i];
        }
    }
    return (acc[0] + acc[1]) + (acc[2] + acc[3]);
}

// The powers (exp(f_i - F))^m, m = 0 .. kLargestPower, that some row uses,
// each as an array over the nodes, by repeated multiplication from m = 0 (so
// that each depends on m alone).
struct PowerTable {
    std::vector<int> slot;  // slot[m], -1 where no row uses m
    std::vector<double> powers;
    std::size_t n = 0;

    void build(const PowerClass &c, const std::vector<bool> &used) {
        n = c.factor.size();
        slot.assign(used.size(), -1);
        int slots = 0;
        int last = -1;
        for (std::size_t m = 0; m < used.size(); ++m) {
            if (used[m]) {
                slot[m] = slots++;
                last = static_cast<int>(m);
            }
        }
        powers.assign(static_cast<std::size_t>(slots) * n, 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            double p = 1.0;
            for (int m = 0; m <= last; ++m) {
                if (m > 0) {
                    p *= c.factor[i];
                }
                const int k = slot[static_cast<std::size_t>(m)];
                if (k >= 0) {
                    powers[static_cast<std::size_t>(k) * n + i] = p;
                }
            }
        }
    }
    // The array of power m, or null where it is not tabled.
    const double *at(double m) const {
        if (slot.empty() || !(m >= 0.0 && m <= kLargestPower) || m != std::floor(m)) {
            return nullptr;
        }
        const int k = slot[static_cast<std::size_t>(m)];
        return k < 0 ? nullptr : powers.data() + static_cast<std::size_t>(k) * n;
    }
};

struct Tables {
    PowerTable first;
    PowerTable second;
};

// Scratch of one thread: a row's exponents A and exp(A - max A).
struct Scratch {
    std::vector<double> a;
    std::vector<double> base;
    std::vector<double> terms;
};

// Fills row.values: with M = max_i A_i, a term of whole powers up to
// kLargestPower is M + m1 F1 + m2 F2 + log sum_i exp(A_i - M) (exp(f1_i -
// F1))^m1 (exp(f2_i - F2))^m2; every factor is at most 1, so a sum above
// 2^-900 has every term within 2^-60 of it in normal numbers and the rest
// below its rounding.
void fillRow(const CaseNodes &c, const Tables &tables, Row &row, Scratch &w) {
    const std::size_t n = c.size();
    w.a.assign(c.logWeight.begin(), c.logWeight.end());
    const RowKey &k = row.key;
    const auto addTimes = [&](double count, const std::vector<double> &logP) {
        if (count > 0.0) {
            for (std::size_t i = 0; i < n; ++i) {
                w.a[i] += count * logP[i];
            }
        }
    };
    addTimes(k.same, c.logSame);
    addTimes(k.rest, c.logOther);
    addTimes(k.distinct, c.logDistinct);
    row.values.assign(row.powers.size(), kMinusInfinity);
    double largest = kMinusInfinity;
    for (std::size_t i = 0; i < n; ++i) {
        largest = std::max(largest, w.a[i]);
    }
    const bool powerPath = c.finite && std::isfinite(largest);
    if (powerPath) {
        w.base.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            w.base[i] = w.a[i] - largest;
        }
        expNonPositive(w.base.data(), w.base.data(), n);
    }
    for (std::size_t r = 0; r < row.powers.size(); ++r) {
        const Powers &m = row.powers[r];
        const double *first = powerPath ? tables.first.at(m.first) : nullptr;
        const double *second = c.twoPowers && m.second > 0.0 ? tables.second.at(m.second) : nullptr;
        if (first != nullptr && (second != nullptr || m.second == 0.0)) {
            const double sum = dot(w.base.data(), first, second, n);
            if (sum >= kSmallestPowerSum && std::isfinite(sum)) {
                row.values[r] = largest + times(m.first, c.first.largest) +
                                times(m.second, c.second.largest) + std::log(sum);
                continue;
            }
        }
        row.values[r] = logSumOfExponentials(w.a, c, m, w.terms);
    }
}

// The rows of one case, and for each locus the places of its terms.
struct CaseRows {
    std::vector<Row> rows;
    std::map<RowKey, std::size_t> index;

    // The row of `key`, made where it is new.
    std::size_t rowOf(const RowKey &key) {
        const auto found = index.emplace(key, rows.size());
        if (found.second) {
            rows.push_back(Row{key, {}, {}});
        }
        return found.first->second;
    }
    void sortPowers() {
        for (Row &row : rows) {
            std::sort(row.powers.begin(), row.powers.end());
            row.powers.erase(std::unique(row.powers.begin(), row.powers.end()), row.powers.end());
        }
    }
    // Which whole powers up to kLargestPower the rows use, of the first or
    // the second class.
    std::vector<bool> usedPowers(bool second) const {
        std::vector<bool> used(static_cast<std::size_t>(kLargestPower) + 1, false);
        for (const Row &row : rows) {
            for (const Powers &p : row.powers) {
                const double m = second ? p.second : p.first;
                if (m <= kLargestPower && m == std::floor(m)) {
                    used[static_cast<std::size_t>(m)] = true;
                }
            }
        }
        return used;
    }
    Tables tables(const CaseNodes &c) const {
        Tables t;
        if (c.finite) {
            t.first.build(c.first, usedPowers(false));
            if (c.twoPowers) {
                t.second.build(c.second, usedPowers(true));
            }
        }
        return t;
    }
    double value(std::size_t row, const Powers &m) const {
        const Row &r = rows[row];
        const auto at = std::lower_bound(r.powers.begin(), r.powers.end(), m);
        return r.values[static_cast<std::size_t>(at - r.powers.begin())];
    }
};

}  // namespace

QuadratureRule locusRule(int refinement) {
    std::vector<double> x;
    std::vector<double> w;
    gaussLegendre(kLocusRuleNodes, x, w);
    QuadratureRule rule;
    const int split = 1 << std::max(refinement, 0);
    const std::size_t edges = sizeof kLocusRuleEdges / sizeof kLocusRuleEdges[0];
    for (std::size_t e = 0; e + 1 < edges; ++e) {
        const double width = (kLocusRuleEdges[e + 1] - kLocusRuleEdges[e]) / split;
        for (int part = 0; part < split; ++part) {
            const double start = kLocusRuleEdges[e] + part * width;
            for (std::size_t k = 0; k < x.size(); ++k) {
                const double t = start + 0.5 * width * (x[k] + 1.0);
                rule.exponential.push_back(t);
                rule.nodes.push_back(-std::expm1(-t));
                rule.weights.push_back(0.5 * width * w[k] * std::exp(-t));
            }
        }
    }
    std::vector<double> y;
    std::vector<double> wy;
    gaussLaguerre(kLocusRuleTailNodes * split, y, wy);
    const double last = kLocusRuleEdges[edges - 1];
    for (std::size_t k = 0; k < y.size(); ++k) {
        rule.exponential.push_back(last + y[k]);
        rule.nodes.push_back(-std::expm1(-(last + y[k])));
        rule.weights.push_back(std::exp(-last) * wy[k]);
    }
    return rule;
}

std::vector<Counts> readLoci(const int *locusCount, const double *counts) {
    if (locusCount == nullptr || counts == nullptr || *locusCount < 1) {
        throw badArgument("locusCount must be at least 1");
    }
    static const char *const names[5] = {"nXXX", "nXXY", "nYXX", "nXYX", "nXYZ"};
    std::vector<Counts> loci(static_cast<std::size_t>(*locusCount));
    for (std::size_t i = 0; i < loci.size(); ++i) {
        for (int k = 0; k < 5; ++k) {
            const double n = counts[5 * i + static_cast<std::size_t>(k)];
            if (!(n >= 0.0) || !std::isfinite(n)) {
                throw badArgument(std::string("counts must be finite and >= 0, but ") + names[k] +
                                  " of locus " + std::to_string(i + 1) + " is " + numberText(n));
            }
            loci[i][static_cast<std::size_t>(k)] = n;
        }
    }
    return loci;
}

LocusSet::LocusSet(const std::vector<Counts> &loci) {
    std::map<Counts, std::size_t> seen;
    index_.reserve(loci.size());
    for (const Counts &c : loci) {
        const auto found = seen.emplace(c, distinct_.size());
        if (found.second) {
            distinct_.push_back(c);
            multiplicity_.push_back(0.0);
        }
        multiplicity_[found.first->second] += 1.0;
        index_.push_back(found.first->second);
    }
}

void locusLogLikelihoods(const std::vector<Counts> &distinct, const Parameters &x,
                         const QuadratureRule &rule, std::vector<double> &logL, int threads) {
    const Nodes nodes = nodesAt(x, rule);
    const std::size_t count = distinct.size();
    logL.assign(count, kMinusInfinity);
    // Each locus's row in either case; the three topologies of case II share
    // one row.
    CaseRows rowsI;
    CaseRows rowsII;
    std::vector<std::size_t> rowI(count);
    std::vector<std::size_t> rowII(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Counts &n = distinct[i];
        if (nodes.caseI.size() > 0) {
            rowI[i] = rowsI.rowOf({n[0], 0.0, n[4]});
            rowsI.rows[rowI[i]].powers.emplace_back(n[1], n[2] + n[3]);
        }
        if (nodes.caseII.size() > 0) {
            rowII[i] = rowsII.rowOf({n[0], n[1] + n[2] + n[3], n[4]});
            for (int k = 1; k <= 3; ++k) {
                rowsII.rows[rowII[i]].powers.emplace_back(n[static_cast<std::size_t>(k)], 0.0);
            }
        }
    }
    rowsI.sortPowers();
    rowsII.sortPowers();
    const Tables tablesI = rowsI.tables(nodes.caseI);
    const Tables tablesII = rowsII.tables(nodes.caseII);
    // The rows are the units of work, each filled whole by one thread.
    const std::size_t units = rowsI.rows.size() + rowsII.rows.size();
    std::atomic<std::size_t> next{0};
    auto work = [&]() {
        Scratch scratch;
        for (std::size_t u = next++; u < units; u = next++) {
            if (u < rowsI.rows.size()) {
                fillRow(nodes.caseI, tablesI, rowsI.rows[u], scratch);
            } else {
                fillRow(nodes.caseII, tablesII, rowsII.rows[u - rowsI.rows.size()], scratch);
            }
        }
    };
    const std::size_t workers =
        std::max<std::size_t>(1, std::min<std::size_t>(static_cast<std::size_t>(threads), units));
    // A thread the system refuses leaves its rows to the others.
    runOnThreads(static_cast<int>(workers), work);
    // L = the sum of the case terms, in logs.
    for (std::size_t i = 0; i < count; ++i) {
        const Counts &n = distinct[i];
        double terms[4] = {kMinusInfinity, kMinusInfinity, kMinusInfinity, kMinusInfinity};
        if (nodes.caseI.size() > 0) {
            terms[0] = rowsI.value(rowI[i], {n[1], n[2] + n[3]});
        }
        if (nodes.caseII.size() > 0) {
            for (int k = 1; k <= 3; ++k) {
                terms[k] = rowsII.value(rowII[i], {n[static_cast<std::size_t>(k)], 0.0});
            }
        }
        double largest = kMinusInfinity;
        for (const double t : terms) {
            largest = std::max(largest, t);
        }
        if (!(largest > kMinusInfinity) || !std::isfinite(largest)) {
            continue;
        }
        double sum = 0.0;
        for (const double t : terms) {
            sum += std::exp(t - largest);
        }
        logL[i] = largest + std::log(sum);
    }
}

void pairDifferenceTransforms(const std::vector<Counts> &distinct, const Parameters &x,
                              const QuadratureRule &rule, std::vector<double> &below,
                              std::vector<double> &atMost) {
    // The ages at which 1 and 2 meet, with their weights, over both cases.
    std::vector<double> age;
    std::vector<double> weight;
    const double rateInner = 2.0 / x[kThetaInner];
    const double rateRoot = 2.0 / x[kThetaRoot];
    const double q = std::exp(-2.0 * x[kTau] / x[kThetaInner]);
    const double caseIWeight = -std::expm1(-2.0 * x[kTau] / x[kThetaInner]);
    const double rootAge = x[kT12] + x[kTau];
    const std::size_t n = rule.nodes.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (caseIWeight > 0.0) {
            age.push_back(x[kT12] + truncatedTime(rule.nodes[i], rule.exponential[i], rateInner,
                                                  caseIWeight));
            weight.push_back(caseIWeight * rule.weights[i]);
        }
        if (q > 0.0) {
            const double s1 = rootAge + rule.exponential[i] / (3.0 * rateRoot);
            age.push_back(s1);
            weight.push_back(q / 3.0 * rule.weights[i]);
            for (std::size_t j = 0; j < n; ++j) {
                age.push_back(s1 + rule.exponential[j] / rateRoot);
                weight.push_back(2.0 * q / 3.0 * rule.weights[i] * rule.weights[j]);
            }
        }
    }
    // The transform depends on the locus through (n, d) alone: each pair once.
    std::map<std::pair<double, double>, std::pair<double, double>> done;
    below.assign(distinct.size(), 0.0);
    atMost.assign(distinct.size(), 0.0);
    for (std::size_t k = 0; k < distinct.size(); ++k) {
        const Counts &c = distinct[k];
        const double sites = c[0] + c[1] + c[2] + c[3] + c[4];
        const double d = c[2] + c[3] + c[4];
        const auto found = done.find({sites, d});
        if (found != done.end()) {
            below[k] = found->second.first;
            atMost[k] = found->second.second;
            continue;
        }
        double less = 0.0;
        double most = 0.0;
        for (std::size_t a = 0; a < age.size(); ++a) {
            const double p = 0.75 * -std::expm1(-8.0 / 3.0 * age[a]);
            // P(D <= m) = I_{1-p}(n - m, m + 1), 1 for m >= n.
            const auto cumulative = [&](double m) {
                if (m < 0.0) {
                    return 0.0;
                }
                return m >= sites ? 1.0 : regularizedBeta(sites - m, m + 1.0, 1.0 - p);
            };
            less += weight[a] * cumulative(d - 1.0);
            most += weight[a] * cumulative(d);
        }
        below[k] = less;
        atMost[k] = most;
        done.emplace(std::make_pair(sites, d), std::make_pair(less, most));
    }
}

double locusLogLikelihood(const Counts &counts, const Parameters &x, const QuadratureRule &rule) {
    std::vector<double> logL;
    locusLogLikelihoods({counts}, x, rule, logL, 1);
    return logL[0];
}

}  // namespace tarnwick_inference
