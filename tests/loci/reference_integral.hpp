// An independent high-precision integration of the full likelihood of a
// locus, for the tests: class probabilities on a gene tree by summing over
// the bases of its two inner nodes with Jukes–Cantor transition
// probabilities, and the expectation over the coalescence times by nested
// adaptive Gauss–Kronrod (7/15 points) in long double, each time on
// [0, infinity) mapped by T = y / (1 - y) / rate.
#ifndef TARNWICK_TESTS_REFERENCE_INTEGRAL_HPP
#define TARNWICK_TESTS_REFERENCE_INTEGRAL_HPP

#include <array>
#include <cmath>
#include <functional>

namespace tarnwick_test {

using LongCounts = std::array<double, 5>;

struct ReferenceParameters {
    long double tau, t12, thetaRoot, thetaInner;
};

// Jukes–Cantor: probability that a branch of length t ends in base j from base i.
inline long double transition(bool same, long double t) {
    const long double e = std::exp(-4.0L / 3.0L * t);
    return same ? 0.25L + 0.75L * e : 0.25L - 0.25L * e;
}

// The five class probabilities (module order, taxa 1, 2, 3) on the gene tree
// joining lineages a and b at age s1 and the third at s2. Jukes–Cantor is
// symmetric in the bases, so each class is its number of base patterns times
// the probability of one of them, summed over the bases of the root and of
// the inner node: the pattern (x, y, z) at (a, b, third) has probability
// sum_{root, inner} 1/4 P(root -> inner) P(inner -> x) P(inner -> y) P(root -> z).
inline std::array<long double, 5> treeClasses(int a, int b, long double s1, long double s2) {
    // Each branch's two transition probabilities (same base, another base).
    const long double innerBranch[2] = {transition(false, s2 - s1), transition(true, s2 - s1)};
    const long double pairBranch[2] = {transition(false, s1), transition(true, s1)};
    const long double thirdBranch[2] = {transition(false, s2), transition(true, s2)};
    auto pattern = [&](int x, int y, int z) {
        long double sum = 0.0L;
        for (int root = 0; root < 4; ++root) {
            for (int inner = 0; inner < 4; ++inner) {
                sum += 0.25L * innerBranch[root == inner] * pairBranch[inner == x] *
                       pairBranch[inner == y] * thirdBranch[root == z];
            }
        }
        return sum;
    };
    const long double same = 4 * pattern(0, 0, 0);
    const long double pair = 12 * pattern(0, 0, 1);   // a = b, the third differs
    const long double withA = 12 * pattern(0, 1, 0);  // the third equals a
    const long double withB = 12 * pattern(0, 1, 1);  // the third equals b
    const long double distinct = 24 * pattern(0, 1, 2);
    std::array<long double, 5> p{};
    p[0] = same;
    p[4] = distinct;
    const int c = 3 - a - b;
    // The class of taxa 1, 2, 3 in which lineages u and v agree and the
    // other differs: xxy for (1, 2), xyx for (1, 3), yxx for (2, 3).
    auto classOf = [](int u, int v) {
        const int lo = u < v ? u : v;
        const int hi = u < v ? v : u;
        return lo == 0 ? (hi == 1 ? 1 : 3) : 2;
    };
    p[static_cast<std::size_t>(classOf(a, b))] = pair;
    p[static_cast<std::size_t>(classOf(a, c))] = withA;
    p[static_cast<std::size_t>(classOf(b, c))] = withB;
    return p;
}

// log prod_k p_k^n_k on that tree, minus `scale`.
inline long double treeLog(const LongCounts &n, int a, int b, long double s1, long double s2) {
    const auto p = treeClasses(a, b, s1, s2);
    long double sum = 0.0L;
    for (int k = 0; k < 5; ++k) {
        if (n[static_cast<std::size_t>(k)] > 0) {
            sum += n[static_cast<std::size_t>(k)] * std::log(p[static_cast<std::size_t>(k)]);
        }
    }
    return sum;
}

// Gauss–Kronrod 7/15 on [lo, hi]: the Kronrod value, and its difference
// from the Gauss value in `error`.
inline long double kronrod15(const std::function<long double(long double)> &f, long double lo,
                             long double hi, long double &error) {
    static const long double xk[8] = {
        0.991455371120812639206854697526329L, 0.949107912342758524526189684047851L,
        0.864864423359769072789712788640926L, 0.741531185599394439863864773280788L,
        0.586087235467691130294144845693013L, 0.405845151377397166906606412076961L,
        0.207784955007898467600689403773245L, 0.000000000000000000000000000000000L};
    static const long double wk[8] = {
        0.022935322010529224963732008058970L, 0.063092092629978553290700663189204L,
        0.104790010322250183839876322541518L, 0.140653259715525918745189590510238L,
        0.169004726639267902826583426598550L, 0.190350578064785409913256402421014L,
        0.204432940075298892414161999234649L, 0.209482141084727828012999174891714L};
    static const long double wg[4] = {
        0.129484966168869693270611432679082L, 0.279705391489276667901467771423780L,
        0.381830050505118944950369775488975L, 0.417959183673469387755102040816327L};
    const long double c = 0.5L * (lo + hi);
    const long double h = 0.5L * (hi - lo);
    long double kronrod = wk[7] * f(c);
    long double gauss = wg[3] * f(c);
    for (int i = 0; i < 7; ++i) {
        const long double fp = f(c + h * xk[i]);
        const long double fm = f(c - h * xk[i]);
        kronrod += wk[i] * (fp + fm);
        if (i % 2 == 1) {
            gauss += wg[i / 2] * (fp + fm);
        }
    }
    kronrod *= h;
    gauss *= h;
    error = std::fabs(kronrod - gauss);
    return kronrod;
}

// Adaptive Gauss–Kronrod on [lo, hi], bisecting until each part's error
// estimate is below its share of the absolute tolerance `absTol`.
// `value` and `error` are the rule's on [lo, hi], already evaluated.
inline long double adaptive(const std::function<long double(long double)> &f, long double lo,
                            long double hi, long double value, long double error,
                            long double absTol, int depth = 0) {
    if (depth > 50 || error <= absTol) {
        return value;
    }
    const long double c = 0.5L * (lo + hi);
    long double leftError = 0.0L;
    long double rightError = 0.0L;
    const long double left = kronrod15(f, lo, c, leftError);
    const long double right = kronrod15(f, c, hi, rightError);
    return adaptive(f, lo, c, left, leftError, 0.5L * absTol, depth + 1) +
           adaptive(f, c, hi, right, rightError, 0.5L * absTol, depth + 1);
}

// The integral over consecutive pieces [cuts[i], cuts[i + 1]] to relative
// tolerance `tol` of a first estimate of the whole.
template <std::size_t N>
long double adaptivePieces(const std::function<long double(long double)> &f,
                           const long double (&cuts)[N], long double tol) {
    long double value[N - 1];
    long double error[N - 1];
    long double rough = 0.0L;
    for (std::size_t i = 0; i + 1 < N; ++i) {
        value[i] = kronrod15(f, cuts[i], cuts[i + 1], error[i]);
        rough += value[i];
    }
    long double sum = 0.0L;
    for (std::size_t i = 0; i + 1 < N; ++i) {
        sum +=
            adaptive(f, cuts[i], cuts[i + 1], value[i], error[i], tol * std::fabs(rough) / (N - 1));
    }
    return sum;
}

// E[g(T)] for T ~ Exp(rate) restricted to [0, limit) (limit infinite: all of
// it), unnormalised by P(T < limit): the integral of rate exp(-rate T) g(T).
inline long double expectExponential(const std::function<long double(long double)> &g,
                                     long double rate, long double limit, long double tol) {
    if (std::isinf(limit)) {
        // T = y / (1 - y) / rate, dT = dy / (1 - y)^2 / rate.
        auto f = [&](long double y) -> long double {
            if (y >= 1.0L) {
                return 0.0L;
            }
            const long double t = y / (1.0L - y) / rate;
            return std::exp(-rate * t) * g(t) / ((1.0L - y) * (1.0L - y));
        };
        // Split at quantiles so that the start is resolved.
        const long double cuts[] = {0.0L, 1e-4L, 0.001L, 0.01L, 0.05L, 0.1L,  0.2L,  0.3L,   0.4L,
                                    0.5L, 0.6L,  0.7L,   0.8L,  0.9L,  0.95L, 0.99L, 0.999L, 1.0L};
        return adaptivePieces(std::function<long double(long double)>(f), cuts, tol);
    }
    auto f = [&](long double t) -> long double { return rate * std::exp(-rate * t) * g(t); };
    long double cuts[] = {0.0L, 1e-4L, 0.001L, 0.01L, 0.1L, 0.3L, 0.6L, 1.0L};
    for (long double &cut : cuts) {
        cut *= limit;
    }
    return adaptivePieces(std::function<long double(long double)>(f), cuts, tol);
}

// The log full likelihood of a locus: case I (1 and 2 join in the inner
// branch, then meet 3 in the root) plus case II (all three in the root, each
// pair first with probability 1/3), every factor scaled by exp(-scale).
inline long double referenceLogLikelihood(const LongCounts &n, const ReferenceParameters &p,
                                          long double tol = 1e-13L) {
    const long double rootAge = p.tau + p.t12;
    const long double scale = treeLog(n, 0, 1, rootAge + p.thetaRoot / 6, rootAge + p.thetaRoot);
    long double total = 0.0L;
    if (p.tau > 0) {
        auto outer = [&](long double t1) {
            auto inner = [&](long double t2) {
                return std::exp(treeLog(n, 0, 1, p.t12 + t1, rootAge + t2) - scale);
            };
            return expectExponential(inner, 2.0L / p.thetaRoot, INFINITY, tol);
        };
        total += expectExponential(outer, 2.0L / p.thetaInner, p.tau, tol);
    }
    const long double q = std::exp(-2.0L * p.tau / p.thetaInner);
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto &pair : pairs) {
        auto outer = [&](long double t3) {
            auto inner = [&](long double t2) {
                return std::exp(treeLog(n, pair[0], pair[1], rootAge + t3, rootAge + t3 + t2) -
                                scale);
            };
            return expectExponential(inner, 2.0L / p.thetaRoot, INFINITY, tol);
        };
        total += q / 3.0L * expectExponential(outer, 6.0L / p.thetaRoot, INFINITY, tol);
    }
    return std::log(total) + scale;
}

}  // namespace tarnwick_test

#endif
