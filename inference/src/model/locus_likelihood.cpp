#include "model/locus_likelihood.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <thread>

#include "common/report.hpp"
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

// n log p, 0 for a class the locus does not hold.
inline double nLog(double n, double logP) { return n > 0.0 ? n * logP : 0.0; }

// One node of the rule in both cases: the log weight and the four class
// log-probabilities of its gene tree.
struct Node {
    double logWeight;
    double logP[kTreeClasses];
};

struct Nodes {
    std::vector<Node> caseI;   // topology ((1,2),3), lineages 1 and 2 joined in the inner branch
    std::vector<Node> caseII;  // all three in the root population, each topology 1/3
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
    if (caseIWeight > 0.0) {
        nodes.caseI.reserve(n * n);
        for (std::size_t i = 0; i < n; ++i) {
            const double s1 =
                t12 + truncatedTime(rule.nodes[i], rule.exponential[i], rateInner, caseIWeight);
            for (std::size_t j = 0; j < n; ++j) {
                const double s2 = rootAge + rule.exponential[j] / rateRoot;
                Node node{};
                node.logWeight = std::log(caseIWeight * rule.weights[i] * rule.weights[j]);
                geneTreeLogPatterns(s1, s2, node.logP);
                nodes.caseI.push_back(node);
            }
        }
    }
    if (q > 0.0) {
        nodes.caseII.reserve(n * n);
        for (std::size_t i = 0; i < n; ++i) {
            const double s1 = rootAge + rule.exponential[i] / (3.0 * rateRoot);
            for (std::size_t j = 0; j < n; ++j) {
                const double s2 = s1 + rule.exponential[j] / rateRoot;
                Node node{};
                node.logWeight = std::log(q / 3.0 * rule.weights[i] * rule.weights[j]);
                geneTreeLogPatterns(s1, s2, node.logP);
                nodes.caseII.push_back(node);
            }
        }
    }
    return nodes;
}

// log sum over the nodes of weight * F, for counts n (module order): the
// largest term first, then the sum of exp(term - largest).
double logLikelihoodOver(const Nodes &nodes, const Counts &n, std::vector<double> &terms) {
    const double nPairs = n[2] + n[3] + n[1];
    terms.clear();
    double largest = kMinusInfinity;
    for (const Node &node : nodes.caseI) {
        const double t =
            node.logWeight + nLog(n[0], node.logP[kTreeSame]) + nLog(n[1], node.logP[kTreePair]) +
            nLog(n[2] + n[3], node.logP[kTreeOther]) + nLog(n[4], node.logP[kTreeDistinct]);
        terms.push_back(t);
        largest = std::max(largest, t);
    }
    for (const Node &node : nodes.caseII) {
        // The three topologies share every class but the pair's: the pair
        // class of ((1,2),3) is xxy, of ((1,3),2) xyx, of ((2,3),1) yxx.
        const double common = node.logWeight + nLog(n[0], node.logP[kTreeSame]) +
                              nLog(nPairs, node.logP[kTreeOther]) +
                              nLog(n[4], node.logP[kTreeDistinct]);
        const double shift = node.logP[kTreePair] - node.logP[kTreeOther];
        for (int k = 1; k <= 3; ++k) {
            const double t = n[k] > 0.0 ? common + n[k] * shift : common;
            terms.push_back(t);
            largest = std::max(largest, t);
        }
    }
    if (!(largest > kMinusInfinity) || !std::isfinite(largest)) {
        return kMinusInfinity;
    }
    // Terms below exp(-kNegligible) of the largest add less than the
    // rounding of the sum (the rule has fewer than 2^20 of them).
    const double floor = largest - kNegligible;
    double sum = 0.0;
    for (const double t : terms) {
        if (t > floor) {
            sum += std::exp(t - largest);
        }
    }
    return largest + std::log(sum);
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

void locusLogLikelihoods(const std::vector<Counts> &distinct, const Parameters &x,
                         const QuadratureRule &rule, std::vector<double> &logL, int threads) {
    const Nodes nodes = nodesAt(x, rule);
    logL.assign(distinct.size(), kMinusInfinity);
    const std::size_t count = distinct.size();
    const std::size_t workers =
        std::max<std::size_t>(1, std::min<std::size_t>(static_cast<std::size_t>(threads), count));
    auto work = [&](std::size_t begin, std::size_t end) {
        std::vector<double> terms;
        for (std::size_t i = begin; i < end; ++i) {
            logL[i] = logLikelihoodOver(nodes, distinct[i], terms);
        }
    };
    if (workers == 1) {
        work(0, count);
        return;
    }
    std::vector<std::thread> pool;
    for (std::size_t t = 0; t < workers; ++t) {
        pool.emplace_back(work, count * t / workers, count * (t + 1) / workers);
    }
    for (std::thread &thread : pool) {
        thread.join();
    }
}

void pairDifferenceTransforms(const std::vector<Counts> &distinct, const Parameters &x,
                              const QuadratureRule &rule, std::vector<double> &u) {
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
    u.assign(distinct.size(), 0.0);
    for (std::size_t k = 0; k < distinct.size(); ++k) {
        const Counts &c = distinct[k];
        const double sites = c[0] + c[1] + c[2] + c[3] + c[4];
        const double d = c[2] + c[3] + c[4];
        double sum = 0.0;
        for (std::size_t a = 0; a < age.size(); ++a) {
            const double p = 0.75 * -std::expm1(-8.0 / 3.0 * age[a]);
            // P(D <= m) = I_{1-p}(n - m, m + 1), 1 for m >= n.
            const auto below = [&](double m) {
                if (m < 0.0) {
                    return 0.0;
                }
                return m >= sites ? 1.0 : regularizedBeta(sites - m, m + 1.0, 1.0 - p);
            };
            sum += weight[a] * 0.5 * (below(d - 1.0) + below(d));
        }
        u[k] = sum;
    }
}

double locusLogLikelihood(const Counts &counts, const Parameters &x, const QuadratureRule &rule) {
    std::vector<double> logL;
    locusLogLikelihoods({counts}, x, rule, logL, 1);
    return logL[0];
}

}  // namespace tarnwick_inference
