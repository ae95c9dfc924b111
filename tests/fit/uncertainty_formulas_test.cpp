// The fit's errors and intervals against their formulas worked in the test
// through the public entries: the weighted jackknife over unequal blocks, the
// Wald errors against a finite-difference Hessian, the bootstrap interval as
// type-7 quantiles of the replicates, and each profile end refitted.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "common/random.hpp"
#include "dense_search.hpp"
#include "fitting.hpp"

namespace {

using tarnwick_test::Counts;
using tarnwick_test::expectedCounts;
using tarnwick_test::Fit;
using tarnwick_test::fitBlocks;
using tarnwick_test::fitCounts;
using tarnwick_test::Settings;

double sitesOf(const Counts &c) { return c[0] + c[1] + c[2] + c[3] + c[4]; }

Counts sumOf(const std::vector<Counts> &blocks) {
    Counts total{};
    for (const Counts &b : blocks) {
        for (int k = 0; k < 5; ++k) {
            total[k] += b[k];
        }
    }
    return total;
}

// Blocks of unequal size whose class frequencies differ from block to block.
std::vector<Counts> unequalBlocks() {
    std::vector<Counts> blocks;
    const double sizes[] = {4000, 12000, 2500, 9000, 6000, 1500, 7000, 3000};
    for (int b = 0; b < 8; ++b) {
        const double tau = 0.008 + 0.001 * (b % 3);
        blocks.push_back(
            expectedCounts({tau, 0.02, 0.01 + 0.002 * (b % 2), 0.01 + 0.002 * (b % 2)}, sizes[b]));
        blocks.back()[2 + b % 2] += 3.0 + b;
    }
    return blocks;
}

// The delete-m_j jackknife of a statistic over g blocks of m_j of n sites:
// with t the full estimate, t_j the estimate without block j and
// h_j = n / m_j, the estimate t_J = g t - sum_j (1 - m_j / n) t_j, the
// pseudo-values h_j t - (h_j - 1) t_j, and the variance
// (1 / g) sum_j (pseudo_j - t_J)^2 / (h_j - 1).
double deleteMjJackknifeError(const std::vector<Counts> &blocks, double full,
                              const std::vector<double> &without) {
    const double n = sitesOf(sumOf(blocks));
    const double g = static_cast<double>(blocks.size());
    double estimate = g * full;
    for (std::size_t j = 0; j < blocks.size(); ++j) {
        estimate -= (1.0 - sitesOf(blocks[j]) / n) * without[j];
    }
    double variance = 0.0;
    for (std::size_t j = 0; j < blocks.size(); ++j) {
        const double h = n / sitesOf(blocks[j]);
        const double pseudo = h * full - (h - 1.0) * without[j];
        variance += (pseudo - estimate) * (pseudo - estimate) / (h - 1.0);
    }
    return std::sqrt(variance / g);
}

// The symmetry test's D and the fit's tau and m12: each one's jackknife
// error over blocks of unequal size is the delete-m_j formula applied to the
// estimates of the counts without each block.
TEST(UncertaintyFormulas, JackknifeOverUnequalBlocksIsTheDeleteMjFormula) {
    const std::vector<Counts> blocks = unequalBlocks();
    const Counts total = sumOf(blocks);
    auto d = [](const Counts &c) { return (c[2] - c[3]) / (c[2] + c[3]); };
    const Fit f = fitBlocks(blocks);
    ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
    std::vector<double> dWithout;
    std::vector<double> tauWithout;
    std::vector<double> m12Without;
    for (const Counts &b : blocks) {
        Counts rest{};
        for (int k = 0; k < 5; ++k) {
            rest[k] = total[k] - b[k];
        }
        dWithout.push_back(d(rest));
        const Fit g = fitCounts(rest);
        ASSERT_EQ(g.status, TARNWICK_OK) << g.message;
        tauWithout.push_back(g.estimate(TARNWICK_PARAM_TAU));
        m12Without.push_back(g.estimate(TARNWICK_PARAM_M12));
    }
    double symmetry[TARNWICK_SYMMETRY_RESULT_SIZE];
    const std::vector<double> flat = tarnwick_test::flattened(blocks);
    const int count = static_cast<int>(blocks.size());
    int status = -1;
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    tarnwick_symmetry_test(&count, flat.data(), symmetry, &status, message, &size);
    ASSERT_EQ(status, TARNWICK_OK) << message;
    EXPECT_NEAR(symmetry[TARNWICK_SYMMETRY_SE_JACKKNIFE],
                deleteMjJackknifeError(blocks, d(total), dWithout), 1e-14);
    const double tau = deleteMjJackknifeError(blocks, f.estimate(TARNWICK_PARAM_TAU), tauWithout);
    const double m12 = deleteMjJackknifeError(blocks, f.estimate(TARNWICK_PARAM_M12), m12Without);
    EXPECT_NEAR(f[TARNWICK_FIT_SE_JACKKNIFE + TARNWICK_PARAM_TAU] / tau, 1.0, 1e-4);
    EXPECT_NEAR(f[TARNWICK_FIT_SE_JACKKNIFE + TARNWICK_PARAM_M12] / m12, 1.0, 1e-4);
}

// Counts of an interior maximum with one theta: exact counts with xxy moved.
Counts interiorCounts() {
    Counts n = expectedCounts({0.01, 0.02, 0.01, 0.01}, 1e6);
    n[1] *= 1.01;
    return n;
}

// The free parameters of a mode as indices into (tau, t12, theta, theta).
struct ModeCase {
    int mode;
    double fixed;
    std::vector<int> free;  // 2 is a tied theta
};

std::array<double, 4> withValue(std::array<double, 4> x, int i, double v) {
    x[i] = v;
    if (i == 2) {
        x[3] = v;
    }
    return x;
}

// The Wald errors of an interior fit are the square roots of the diagonal of
// the inverse of minus the Hessian of sum n_k log p_k in the natural
// parameters, by central differences of relative step 1e-3 in the test, and
// m12's that of t12 + theta / 2.
TEST(UncertaintyFormulas, WaldErrorsAreTheInverseOfAFiniteDifferenceHessian) {
    const Counts n = interiorCounts();
    for (const ModeCase &c : {ModeCase{TARNWICK_FIT_ONE_THETA, 0.0, {0, 1, 2}},
                              ModeCase{TARNWICK_FIT_FIXED_THETA, 0.01, {0, 1}}}) {
        SCOPED_TRACE(c.mode);
        Settings s;
        s.mode = c.mode;
        s.fixed = c.fixed;
        const Fit f = fitCounts(n, s);
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        const std::array<double, 4> x{f.estimate(0), f.estimate(1), f.estimate(2), f.estimate(3)};
        const int d = static_cast<int>(c.free.size());
        double h[3];
        for (int a = 0; a < d; ++a) {
            ASSERT_FALSE(f.atBoundary(c.free[a]));
            h[a] = 1e-3 * x[c.free[a]];
        }
        auto l = [&](int a, double da, int b, double db) {
            std::array<double, 4> y = x;
            y = withValue(y, c.free[a], y[c.free[a]] + da);
            y = withValue(y, c.free[b], y[c.free[b]] + db);
            return tarnwick_test::logLikelihood(n, y);
        };
        // Minus the Hessian, then its inverse by Gauss-Jordan elimination.
        double m[3][6] = {};
        for (int a = 0; a < d; ++a) {
            for (int b = 0; b < d; ++b) {
                m[a][b] = -(l(a, h[a], b, h[b]) - l(a, h[a], b, -h[b]) - l(a, -h[a], b, h[b]) +
                            l(a, -h[a], b, -h[b])) /
                          (4.0 * h[a] * h[b]);
                if (a == b) {
                    m[a][b] =
                        -(l(a, h[a], a, h[a]) - 2.0 * l(a, 0.0, a, 0.0) + l(a, -h[a], a, -h[a])) /
                        (4.0 * h[a] * h[a]);
                }
            }
            m[a][d + a] = 1.0;
        }
        for (int a = 0; a < d; ++a) {
            const double pivot = m[a][a];
            for (int k = 0; k < 2 * d; ++k) {
                m[a][k] /= pivot;
            }
            for (int r = 0; r < d; ++r) {
                if (r != a) {
                    const double factor = m[r][a];
                    for (int k = 0; k < 2 * d; ++k) {
                        m[r][k] -= factor * m[a][k];
                    }
                }
            }
        }
        auto covariance = [&](int a, int b) { return m[a][d + b]; };
        for (int a = 0; a < d; ++a) {
            EXPECT_NEAR(f.wald(c.free[a]) / std::sqrt(covariance(a, a)), 1.0, 1e-3) << c.free[a];
        }
        const double m12 = d == 3 ? covariance(1, 1) + covariance(2, 2) / 4.0 + covariance(1, 2)
                                  : covariance(1, 1);
        EXPECT_NEAR(f.wald(TARNWICK_PARAM_M12) / std::sqrt(m12), 1.0, 1e-3);
    }
}

// R's quantile(type = 7): between order statistics at (R - 1) p.
double type7(std::vector<double> sorted, double p) {
    std::sort(sorted.begin(), sorted.end());
    const double h = (static_cast<double>(sorted.size()) - 1.0) * p;
    const std::size_t lo = static_cast<std::size_t>(std::floor(h));
    const std::size_t hi = std::min(lo + 1, sorted.size() - 1);
    return sorted[lo] + (h - static_cast<double>(lo)) * (sorted[hi] - sorted[lo]);
}

// Each replicate resamples the blocks with the library's generator seeded with
// the seed (one draw per block), and is fitted afresh: the interval ends are
// the type-7 quantiles of those fits at (1 -+ level) / 2, which with 41
// replicates lie between order statistics.
TEST(UncertaintyFormulas, BootstrapEndsAreType7QuantilesOfTheReplicates) {
    std::vector<Counts> blocks = unequalBlocks();
    Settings s;
    s.bootstrap = 41;
    s.seed = 12345;
    s.level = 0.9;
    const Fit f = fitBlocks(blocks, s);
    ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
    ASSERT_EQ(f[TARNWICK_FIT_REPLICATES], 41.0);
    tarnwick_inference::Generator generator(12345);
    std::vector<std::vector<double>> replicates(TARNWICK_PARAMS);
    for (int r = 0; r < 41; ++r) {
        Counts sample{};
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const Counts &b = blocks[generator.below(blocks.size())];
            for (int k = 0; k < 5; ++k) {
                sample[k] += b[k];
            }
        }
        const Fit g = fitCounts(sample);
        ASSERT_EQ(g.status, TARNWICK_OK) << g.message;
        for (int j = 0; j < TARNWICK_PARAMS; ++j) {
            replicates[j].push_back(g.estimate(j));
        }
    }
    for (const int j : {TARNWICK_PARAM_TAU, TARNWICK_PARAM_M12, TARNWICK_PARAM_T12}) {
        SCOPED_TRACE(j);
        EXPECT_NEAR(f[TARNWICK_FIT_BOOTSTRAP_LOWER + j], type7(replicates[j], 0.05),
                    1e-7 * f.estimate(j));
        EXPECT_NEAR(f[TARNWICK_FIT_BOOTSTRAP_UPPER + j], type7(replicates[j], 0.95),
                    1e-7 * f.estimate(j));
    }
}

// The largest log-likelihood with parameter `profiled` (2 a tied theta) at
// `value` (a theta at 0: the least the module evaluates) and the mode's
// other free parameters searched in the test: a pattern search on the log
// scale from the fit's estimate, each parameter also tried at its boundary,
// and where t12 and a tied theta are both free, moves along their valley
// too: both scaled (s = 2 t12 + theta) and theta traded for t12 at fixed s.
double profileLogLikelihood(const Counts &n, const Fit &f, const ModeCase &c, int profiled,
                            double value) {
    std::array<double, 4> x{f.estimate(0), f.estimate(1), f.estimate(2), f.estimate(3)};
    x = withValue(x, profiled,
                  profiled >= 2 ? std::fmax(value, tarnwick_test::kLeastTheta) : value);
    for (int i = 2; i < 4; ++i) {
        x[i] = std::fmax(x[i], tarnwick_test::kLeastTheta);
    }
    double best = tarnwick_test::logLikelihood(n, x);
    auto floorOf = [](int i) { return i >= 2 ? tarnwick_test::kLeastTheta : 0.0; };
    std::vector<int> others;
    for (const int i : c.free) {
        if (i != profiled) {
            others.push_back(i);
        }
    }
    const bool valley = others.size() == 2 && others[0] == 1 && others[1] == 2;
    for (double h = 0.5; h > 1e-10; h *= 0.5) {
        for (int sweep = 0; sweep < 1000; ++sweep) {
            std::vector<std::array<double, 4>> moves;
            for (const int i : others) {
                const double now = std::fmax(x[i], 1e-9);
                for (const double v : {now * std::exp(h), now * std::exp(-h), floorOf(i)}) {
                    moves.push_back(withValue(x, i, v));
                }
            }
            if (valley) {
                const double sum = 2.0 * x[1] + x[2];
                for (const double factor : {std::exp(h), std::exp(-h)}) {
                    moves.push_back(withValue(withValue(x, 1, x[1] * factor), 2, x[2] * factor));
                    const double theta = std::fmax(x[2] * factor, tarnwick_test::kLeastTheta);
                    if (theta < sum) {
                        moves.push_back(withValue(withValue(x, 2, theta), 1, (sum - theta) / 2.0));
                    }
                }
            }
            bool improved = false;
            for (const std::array<double, 4> &y : moves) {
                const double l = tarnwick_test::logLikelihood(n, y);
                if (l > best) {
                    best = l;
                    x = y;
                    improved = true;
                }
            }
            if (!improved) {
                break;
            }
        }
    }
    return best;
}

// Each finite profile end, refitted in the test, lies chi2_1(level) / 2 below
// the maximum; an end at 0 has the boundary within it.
TEST(UncertaintyFormulas, EachProfileEndIsHalfTheChiSquareQuantileBelowTheMaximum) {
    const Counts n = interiorCounts();
    constexpr double kCritical = 3.841458820694124;  // chi2_1 at 0.95
    for (const ModeCase &c : {ModeCase{TARNWICK_FIT_ONE_THETA, 0.0, {0, 1, 2}},
                              ModeCase{TARNWICK_FIT_FIXED_THETA, 0.01, {0, 1}}}) {
        Settings s;
        s.mode = c.mode;
        s.fixed = c.fixed;
        const Fit f = fitCounts(n, s);
        ASSERT_EQ(f.status, TARNWICK_OK) << f.message;
        for (const int profiled : c.free) {
            for (const int end : {TARNWICK_FIT_PROFILE_LOWER, TARNWICK_FIT_PROFILE_UPPER}) {
                SCOPED_TRACE(testing::Message()
                             << "mode " << c.mode << " parameter " << profiled
                             << (end == TARNWICK_FIT_PROFILE_LOWER ? " lower" : " upper"));
                const double value = f[end + profiled];
                ASSERT_TRUE(std::isfinite(value));
                const double drop =
                    2.0 * (f[TARNWICK_FIT_LOGLIK] - profileLogLikelihood(n, f, c, profiled, value));
                if (value == 0.0) {
                    EXPECT_LE(drop, kCritical + 2e-3);
                } else {
                    EXPECT_NEAR(drop, kCritical, 2e-3) << "end " << value;
                }
            }
        }
    }
}

}  // namespace
