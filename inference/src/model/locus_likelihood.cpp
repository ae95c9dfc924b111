#include "model/locus_likelihood.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "common/report.hpp"
#include "common/threads.hpp"
#include "math/exp_nonpositive.hpp"
#include "math/incomplete_beta.hpp"
#include "model/gene_tree_patterns.hpp"
#include "model/power_sums.hpp"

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
    void resize(std::size_t count) {
        logWeight.resize(count);
        logSame.resize(count);
        logDistinct.resize(count);
        first.logFactor.resize(count);
        if (twoPowers) {
            second.logFactor.resize(count);
        } else {
            logOther.resize(count);
        }
    }
    void set(std::size_t k, double logW, const double (&logP)[kTreeClasses]) {
        logWeight[k] = logW;
        logSame[k] = logP[kTreeSame];
        logDistinct[k] = logP[kTreeDistinct];
        if (twoPowers) {
            first.logFactor[k] = logP[kTreePair];
            second.logFactor[k] = logP[kTreeOther];
        } else {
            logOther[k] = logP[kTreeOther];
            first.logFactor[k] = logP[kTreePair] - logP[kTreeOther];
        }
    }
    void finish() {
        for (const std::vector<double> *v :
             {&logWeight, &logSame, &logOther, &logDistinct, &first.logFactor, &second.logFactor}) {
            for (const double x : *v) {
                finite = finite && std::isfinite(x);
            }
        }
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

// Scratch of one thread: a row's exponents A, exp(A - max A), and its terms'
// tables and sums.
struct Scratch {
    std::vector<double> a;
    std::vector<double> base;
    std::vector<double> terms;
    std::vector<const double *> first;
    std::vector<const double *> second;
    std::vector<double> sums;
};

// unit(u, scratch) for u < units, shared among up to `threads` threads by
// units taken in turn (each unit's result depends on the unit alone, so the
// bits do not depend on the threads).
template <class Unit>
void shareAmong(int threads, std::size_t units, const Unit &unit) {
    std::atomic<std::size_t> next{0};
    const auto work = [&]() {
        Scratch scratch;
        for (std::size_t u = next++; u < units; u = next++) {
            unit(u, scratch);
        }
    };
    const std::size_t workers =
        std::max<std::size_t>(1, std::min<std::size_t>(static_cast<std::size_t>(threads), units));
    if (workers == 1) {
        work();
        return;
    }
    // A thread the system refuses leaves its units to the others.
    runOnThreads(static_cast<int>(workers), work);
}

Nodes nodesAt(const Parameters &x, const QuadratureRule &rule, int threads) {
    Nodes nodes;
    const double tau = x[kTau];
    const double t12 = x[kT12];
    const double rateInner = 2.0 / x[kThetaInner];
    const double rateRoot = 2.0 / x[kThetaRoot];
    const double q = std::exp(-2.0 * tau / x[kThetaInner]);
    const double caseIWeight = -std::expm1(-2.0 * tau / x[kThetaInner]);
    const double rootAge = t12 + tau;
    const std::size_t n = rule.nodes.size();
    nodes.caseI.twoPowers = true;
    const std::size_t rowsI = caseIWeight > 0.0 ? n : 0;
    const std::size_t rowsII = q > 0.0 ? n : 0;
    nodes.caseI.resize(rowsI * n);
    nodes.caseII.resize(rowsII * n);
    // One unit for each node of the first time.
    shareAmong(threads, rowsI + rowsII, [&](std::size_t u, Scratch &) {
        double logP[kTreeClasses];
        if (u < rowsI) {
            const std::size_t i = u;
            const double s1 =
                t12 + truncatedTime(rule.nodes[i], rule.exponential[i], rateInner, caseIWeight);
            for (std::size_t j = 0; j < n; ++j) {
                const double s2 = rootAge + rule.exponential[j] / rateRoot;
                geneTreeLogPatterns(s1, s2, logP);
                nodes.caseI.set(i * n + j,
                                std::log(caseIWeight * rule.weights[i] * rule.weights[j]), logP);
            }
        } else {
            const std::size_t i = u - rowsI;
            const double s1 = rootAge + rule.exponential[i] / (3.0 * rateRoot);
            for (std::size_t j = 0; j < n; ++j) {
                const double s2 = s1 + rule.exponential[j] / rateRoot;
                geneTreeLogPatterns(s1, s2, logP);
                nodes.caseII.set(i * n + j, std::log(q / 3.0 * rule.weights[i] * rule.weights[j]),
                                 logP);
            }
        }
    });
    nodes.caseI.finish();
    nodes.caseII.finish();
    return nodes;
}

// A whole power up to this is tabled; a larger one, or a count that is not
// whole, takes the sum of exponentials.
constexpr double kLargestPower = kLocusLargestPower;
// A power sum below 2^-900 may have lost terms to underflow: that term is
// summed in logs instead.
const double kSmallestPowerSum = std::ldexp(1.0, -900);
// Nodes are taken this many at a time over all the terms of a row, so that
// the powers' slices stay in cache.
constexpr std::size_t kChunk = 512;

using Powers = std::pair<double, double>;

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

// The powers (exp(f_i - F))^m, m = 0 .. last, by repeated multiplication
// from m = 0 (so that each depends on m alone), of which only those with a
// slot (slots[m] >= 0) are kept, each an array over the nodes.
struct PowerTable {
    double *powers = nullptr;  // powers[slots[m] * n + i], filled by fill()
    const std::vector<int> *slots = nullptr;
    std::size_t n = 0;
    int last = -1;

    // Sizes the table for the slotted powers of c in `memory`; fill()
    // computes it.
    void size(const PowerClass &c, const std::vector<int> &used, std::vector<double> &memory) {
        n = c.factor.size();
        slots = &used;
        last = static_cast<int>(used.size()) - 1;
        int kept = 0;
        for (const int slot : used) {
            kept += slot >= 0 ? 1 : 0;
        }
        memory.resize(static_cast<std::size_t>(kept) * n);
        powers = memory.data();
    }
    // The powers of the nodes [begin, end), at most kChunk of them.
    void fill(const PowerClass &c, std::size_t begin, std::size_t end) const {
        if (last < 0) {
            return;
        }
        double running[kChunk];
        const std::size_t length = end - begin;
        std::fill(running, running + length, 1.0);
        for (int m = 0; m <= last; ++m) {
            if (m > 0) {
                for (std::size_t i = 0; i < length; ++i) {
                    running[i] *= c.factor[begin + i];
                }
            }
            const int slot = (*slots)[static_cast<std::size_t>(m)];
            if (slot >= 0) {
                std::copy(running, running + length,
                          powers + static_cast<std::size_t>(slot) * n + begin);
            }
        }
    }
    // The array of power m, or null where it is not tabled.
    const double *at(double m) const {
        if (!(m >= 0.0 && m <= last) || m != std::floor(m)) {
            return nullptr;
        }
        const int slot = (*slots)[static_cast<std::size_t>(m)];
        return slot < 0 ? nullptr : powers + static_cast<std::size_t>(slot) * n;
    }
};

// Fills values[begin, end) with the row's terms: with M = max_i A_i, a term
// of whole powers up to kLargestPower is M + m1 F1 + m2 F2 + log sum_i
// exp(A_i - M) (exp(f1_i - F1))^m1 (exp(f2_i - F2))^m2 (the sum over nodes
// taken kChunk at a time, in a fixed order); every factor is at most 1, so
// a sum above 2^-900 has every term within 2^-60 of it in normal numbers and
// the rest below its rounding.
void fillRow(const CaseNodes &c, const PowerTable &first, const PowerTable &second,
             const LocusRows::Row &row, const std::vector<Powers> &keys,
             std::vector<double> &values, Scratch &w) {
    const std::size_t n = c.size();
    w.a.assign(c.logWeight.begin(), c.logWeight.end());
    const auto addTimes = [&](double count, const std::vector<double> &logP) {
        if (count > 0.0) {
            for (std::size_t i = 0; i < n; ++i) {
                w.a[i] += count * logP[i];
            }
        }
    };
    addTimes(row.same, c.logSame);
    addTimes(row.rest, c.logOther);
    addTimes(row.distinct, c.logDistinct);
    double largest = kMinusInfinity;
    for (std::size_t i = 0; i < n; ++i) {
        largest = std::max(largest, w.a[i]);
    }
    const bool powerPath = c.finite && std::isfinite(largest);
    const std::size_t terms = row.end - row.begin;
    w.first.assign(terms, nullptr);
    w.second.assign(terms, nullptr);
    w.sums.assign(terms, 0.0);
    bool anyTabled = false;
    for (std::size_t r = 0; r < terms && powerPath; ++r) {
        const Powers &m = keys[row.begin + r];
        const double *p1 = first.at(m.first);
        const double *p2 = c.twoPowers && m.second > 0.0 ? second.at(m.second) : nullptr;
        if (p1 != nullptr && (p2 != nullptr || m.second == 0.0)) {
            w.first[r] = p1;
            w.second[r] = p2;
            anyTabled = true;
        }
    }
    if (anyTabled) {
        w.base.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            w.base[i] = w.a[i] - largest;
        }
        expNonPositive(w.base.data(), w.base.data(), n);
        for (std::size_t start = 0; start < n; start += kChunk) {
            const std::size_t length = std::min(kChunk, n - start);
            for (std::size_t r = 0; r < terms; ++r) {
                if (w.first[r] != nullptr) {
                    w.sums[r] +=
                        powerSum(w.base.data() + start, w.first[r] + start,
                                 w.second[r] == nullptr ? nullptr : w.second[r] + start, length);
                }
            }
        }
    }
    for (std::size_t r = 0; r < terms; ++r) {
        const Powers &m = keys[row.begin + r];
        const double sum = w.sums[r];
        if (w.first[r] != nullptr && sum >= kSmallestPowerSum && std::isfinite(sum)) {
            values[row.begin + r] = largest + times(m.first, c.first.largest) +
                                    times(m.second, c.second.largest) + std::log(sum);
        } else {
            values[row.begin + r] = logSumOfExponentials(w.a, c, m, w.terms);
        }
    }
}

// The slots of the whole powers up to kLargestPower among keys, of the
// first or the second class: slots[m] the place of power m among those used,
// -1 for one not used, up to the largest used.
std::vector<int> powerSlots(const std::vector<Powers> &keys, bool second) {
    std::vector<int> slots;
    for (const Powers &p : keys) {
        const double m = second ? p.second : p.first;
        if (m <= kLargestPower && m == std::floor(m)) {
            const auto k = static_cast<std::size_t>(m);
            if (slots.size() <= k) {
                slots.resize(k + 1, -1);
            }
            slots[k] = 0;
        }
    }
    int next = 0;
    for (int &slot : slots) {
        if (slot == 0) {
            slot = next++;
        }
    }
    return slots;
}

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

LocusRows::LocusRows(const std::vector<Counts> &distinct) {
    // The rows of each case by their held counts, and each locus's terms.
    std::map<std::array<double, 3>, std::vector<std::size_t>> byRowI;
    std::map<std::array<double, 3>, std::vector<std::size_t>> byRowII;
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        const Counts &n = distinct[i];
        byRowI[{n[0], 0.0, n[4]}].push_back(i);
        byRowII[{n[0], n[1] + n[2] + n[3], n[4]}].push_back(i);
    }
    termI.assign(distinct.size(), 0);
    termII.assign(distinct.size(), {0, 0, 0});
    const auto place = [&](const std::map<std::array<double, 3>, std::vector<std::size_t>> &byRow,
                           bool caseII, std::vector<Row> &rows, std::vector<Powers> &keys) {
        std::vector<Powers> row;
        for (const auto &entry : byRow) {
            row.clear();
            for (const std::size_t i : entry.second) {
                const Counts &n = distinct[i];
                if (caseII) {
                    for (int k = 1; k <= 3; ++k) {
                        row.emplace_back(n[static_cast<std::size_t>(k)], 0.0);
                    }
                } else {
                    row.emplace_back(n[1], n[2] + n[3]);
                }
            }
            std::sort(row.begin(), row.end());
            row.erase(std::unique(row.begin(), row.end()), row.end());
            const std::size_t begin = keys.size();
            keys.insert(keys.end(), row.begin(), row.end());
            rows.push_back(Row{entry.first[0], entry.first[1], entry.first[2], begin, keys.size()});
            const auto where = [&](const Powers &m) {
                return begin + static_cast<std::size_t>(
                                   std::lower_bound(row.begin(), row.end(), m) - row.begin());
            };
            for (const std::size_t i : entry.second) {
                const Counts &n = distinct[i];
                if (caseII) {
                    for (int k = 1; k <= 3; ++k) {
                        termII[i][static_cast<std::size_t>(k - 1)] =
                            where({n[static_cast<std::size_t>(k)], 0.0});
                    }
                } else {
                    termI[i] = where({n[1], n[2] + n[3]});
                }
            }
        }
    };
    place(byRowI, false, rowsI, keysI);
    place(byRowII, true, rowsII, keysII);
    slotsFirstI = powerSlots(keysI, false);
    slotsSecondI = powerSlots(keysI, true);
    slotsFirstII = powerSlots(keysII, false);
}

void locusLogLikelihoods(const std::vector<Counts> &distinct, const Parameters &x,
                         const QuadratureRule &rule, std::vector<double> &logL, int threads) {
    locusLogLikelihoods(LocusRows(distinct), x, rule, logL, threads);
}

void locusLogLikelihoods(const LocusRows &loci, const Parameters &x, const QuadratureRule &rule,
                         std::vector<double> &logL, int threads, LocusWorkspace *workspace) {
    LocusWorkspace local;
    LocusWorkspace &memory = workspace != nullptr ? *workspace : local;
    const Nodes nodes = nodesAt(x, rule, threads);
    const std::size_t count = loci.termI.size();
    logL.assign(count, kMinusInfinity);
    const bool hasI = nodes.caseI.size() > 0;
    const bool hasII = nodes.caseII.size() > 0;
    PowerTable firstI;
    PowerTable secondI;
    PowerTable firstII;
    PowerTable none;
    if (hasI && nodes.caseI.finite) {
        firstI.size(nodes.caseI.first, loci.slotsFirstI, memory.firstI);
        secondI.size(nodes.caseI.second, loci.slotsSecondI, memory.secondI);
    }
    if (hasII && nodes.caseII.finite) {
        firstII.size(nodes.caseII.first, loci.slotsFirstII, memory.firstII);
    }
    // The tables, kChunk nodes a unit.
    const std::size_t chunksI = (nodes.caseI.size() + kChunk - 1) / kChunk;
    const std::size_t chunksII = (nodes.caseII.size() + kChunk - 1) / kChunk;
    shareAmong(threads, chunksI + chunksII, [&](std::size_t u, Scratch &) {
        if (u < chunksI) {
            const std::size_t end = std::min(nodes.caseI.size(), (u + 1) * kChunk);
            firstI.fill(nodes.caseI.first, u * kChunk, end);
            secondI.fill(nodes.caseI.second, u * kChunk, end);
        } else {
            const std::size_t c = u - chunksI;
            firstII.fill(nodes.caseII.first, c * kChunk,
                         std::min(nodes.caseII.size(), (c + 1) * kChunk));
        }
    });
    std::vector<double> valuesI(loci.keysI.size(), kMinusInfinity);
    std::vector<double> valuesII(loci.keysII.size(), kMinusInfinity);
    // The rows, each filled whole by one thread.
    const std::size_t unitsI = hasI ? loci.rowsI.size() : 0;
    const std::size_t units = unitsI + (hasII ? loci.rowsII.size() : 0);
    shareAmong(threads, units, [&](std::size_t u, Scratch &scratch) {
        if (u < unitsI) {
            fillRow(nodes.caseI, firstI, secondI, loci.rowsI[u], loci.keysI, valuesI, scratch);
        } else {
            fillRow(nodes.caseII, firstII, none, loci.rowsII[u - unitsI], loci.keysII, valuesII,
                    scratch);
        }
    });
    // L = the sum of the case terms, in logs, kChunk loci a unit.
    shareAmong(threads, (count + kChunk - 1) / kChunk, [&](std::size_t u, Scratch &) {
        for (std::size_t i = u * kChunk; i < std::min(count, (u + 1) * kChunk); ++i) {
            double terms[4] = {kMinusInfinity, kMinusInfinity, kMinusInfinity, kMinusInfinity};
            if (hasI) {
                terms[0] = valuesI[loci.termI[i]];
            }
            if (hasII) {
                for (std::size_t k = 0; k < 3; ++k) {
                    terms[k + 1] = valuesII[loci.termII[i][k]];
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
    });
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
