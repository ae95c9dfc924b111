#include "fit/loci_fit.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "common/random.hpp"
#include "common/report.hpp"
#include "fit/estimate.hpp"
#include "fit/loci_goodness_of_fit.hpp"
#include "fit/scoring.hpp"
#include "math/chi_square.hpp"
#include "math/normal.hpp"
#include "math/student_t.hpp"
#include "model/region.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_inference {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();
constexpr int kMaxCoordinates = 4;
// Thetas move on the log scale within these bounds; tau and t12 on their
// own scale, at least 0.
constexpr double kLeastTheta = 1e-7;
constexpr double kLargestTheta = 10.0;
// Relative step of the central differences.
constexpr double kStep = 1e-4;
// A climb ends once a Newton step promises less than this gain.
constexpr double kGainTolerance = 1e-8;
// A profile end is solved until sqrt(2 (l_max - l_p)) is within this of its
// target (a thousandth of a standard error on the normal scale).
constexpr double kProfileTolerance = 1e-3;

using Vector = std::array<double, kMaxCoordinates>;
using Matrix = std::array<Vector, kMaxCoordinates>;

// The free coordinates of a mode: tau and t12 as they are, a theta as its
// log; a tied theta is one coordinate that sets both.
struct Space {
    int size = 0;
    std::array<int, kMaxCoordinates> natural{};
    bool tied = true;
    Parameters fixed{};

    static bool isTheta(int natural) { return natural == kThetaRoot || natural == kThetaInner; }

    // Whether a coordinate moves parameter `k` (a tied thetaInner with thetaRoot).
    bool frees(int k) const {
        for (int j = 0; j < size; ++j) {
            const int n = natural[static_cast<std::size_t>(j)];
            if (n == k || (tied && k == kThetaInner && n == kThetaRoot)) {
                return true;
            }
        }
        return false;
    }

    Parameters parameters(const Vector &u) const {
        Parameters x = fixed;
        for (int j = 0; j < size; ++j) {
            const int k = natural[static_cast<std::size_t>(j)];
            const double v = isTheta(k) ? std::exp(u[static_cast<std::size_t>(j)])
                                        : u[static_cast<std::size_t>(j)];
            x[static_cast<std::size_t>(k)] = v;
            if (tied && k == kThetaRoot) {
                x[kThetaInner] = v;
            }
        }
        if (tied &&
            !(size > 0 && std::find(natural.begin(), natural.begin() + size,
                                    static_cast<int>(kThetaRoot)) != natural.begin() + size)) {
            x[kThetaInner] = x[kThetaRoot];
        }
        return x;
    }
    Vector point(const Parameters &x) const {
        Vector u{};
        for (int j = 0; j < size; ++j) {
            const int k = natural[static_cast<std::size_t>(j)];
            const double v = x[static_cast<std::size_t>(k)];
            u[static_cast<std::size_t>(j)] = isTheta(k) ? std::log(v) : v;
        }
        return u;
    }
    double lower(int j) const {
        return isTheta(natural[static_cast<std::size_t>(j)]) ? std::log(kLeastTheta) : 0.0;
    }
    double upper(int j) const {
        return isTheta(natural[static_cast<std::size_t>(j)]) ? std::log(kLargestTheta) : 1.0;
    }
    Vector clamp(Vector u) const {
        for (int j = 0; j < size; ++j) {
            u[static_cast<std::size_t>(j)] =
                std::min(std::max(u[static_cast<std::size_t>(j)], lower(j)), upper(j));
        }
        return u;
    }
};

// The coordinates of a mode: the site fit's table of modes (modeSubmodel)
// says which parameters are free, which are tied and the fixed values; two
// free thetas, which the totals cannot fit, frees all four.
Space modeSpace(int mode, double fixedValue) {
    Space s;
    if (mode == TARNWICK_FIT_ALL_FREE) {
        s.tied = false;
        s.size = 4;
        s.natural = {kTau, kT12, kThetaRoot, kThetaInner};
        return s;
    }
    const Submodel m = modeSubmodel(mode, fixedValue);
    s.tied = m.tied;
    s.fixed = m.fixed;
    for (int k = 0; k < kNaturals; ++k) {
        if (m.isFreeAxis(k)) {
            s.natural[static_cast<std::size_t>(s.size++)] = k;
        }
    }
    return s;
}

// The log-likelihood of weighted distinct loci at parameters, and of each.
class Objective {
public:
    Objective(const LocusSet &set, int threads)
        : rows_(set.distinct()), threads_(threads), rule_(locusRule()) {}

    // Per distinct locus at x; false outside the region. A point among the
    // last kRemembered evaluated (the same bits of x) takes the values it
    // had: the climb's last derivatives are the estimate's, and the
    // jackknife's scores difference the points the information did.
    bool each(const Parameters &x, std::vector<double> &logL) const {
        const double p[4] = {x[0], x[1], x[2], x[3]};
        if (!insideRegion(p)) {
            return false;
        }
        for (const Remembered &r : remembered_) {
            if (std::memcmp(r.x.data(), x.data(), sizeof(Parameters)) == 0) {
                logL = r.logL;
                return true;
            }
        }
        locusLogLikelihoods(rows_, x, rule_, logL, threads_, &workspace_);
        ++evaluations_;
        if (remembered_.size() < kRemembered) {
            remembered_.push_back({x, logL});
        } else {
            remembered_[next_] = {x, logL};
        }
        next_ = (next_ + 1) % kRemembered;
        return true;
    }
    double total(const Parameters &x, const std::vector<double> &weights) const {
        std::vector<double> logL;
        if (!each(x, logL)) {
            return kMinusInfinity;
        }
        double sum = 0.0;
        for (std::size_t i = 0; i < logL.size(); ++i) {
            if (weights[i] > 0.0) {
                sum += weights[i] * logL[i];
            }
        }
        return std::isnan(sum) ? kMinusInfinity : sum;
    }
    long evaluations() const { return evaluations_; }

private:
    LocusRows rows_;
    int threads_;
    QuadratureRule rule_;
    mutable LocusWorkspace workspace_;
    mutable long evaluations_ = 0;
    // Enough for every point of the derivatives in four coordinates.
    static constexpr std::size_t kRemembered = 40;
    struct Remembered {
        Parameters x;
        std::vector<double> logL;
    };
    mutable std::vector<Remembered> remembered_;
    mutable std::size_t next_ = 0;
};

// The climb's state: a point, which coordinates it holds (at their lower
// bound, or fixed for a profile), its log-likelihood, and the observed
// information -d2l/du du' over the coordinates it moves.
struct Climb {
    Vector u{};
    std::array<bool, kMaxCoordinates> held{};
    double logLikelihood = kMinusInfinity;
    Matrix information{};
    bool ok = false;
};

struct Differences {
    Vector h{};
    Vector centre{};
};

// Steps of the central differences at u; a coordinate closer to its lower
// bound than its step is differenced about the bound plus the step.
Differences differencesAt(const Space &s, const Vector &u) {
    Differences d;
    for (int j = 0; j < s.size; ++j) {
        const auto i = static_cast<std::size_t>(j);
        const bool theta = Space::isTheta(s.natural[i]);
        d.h[i] = theta ? kStep : kStep * std::max(std::fabs(u[i]), 1e-3);
        d.centre[i] = std::max(u[i], s.lower(j) + d.h[i]);
    }
    return d;
}

double valueAt(const Objective &f, const Space &s, const Vector &u,
               const std::vector<double> &weights) {
    return f.total(s.parameters(u), weights);
}

// Gradient and Hessian of l by central differences over the coordinates not
// held (the gradient alone where gradientOnly, 2 evaluations a coordinate);
// `valueAtU` is l(u) where known (NaN otherwise), not evaluated again.
bool derivatives(const Objective &f, const Space &s, const Vector &u,
                 const std::array<bool, kMaxCoordinates> &held, const std::vector<double> &w,
                 Vector &g, Matrix &hessian, double valueAtU = kNaN, bool gradientOnly = false) {
    const Differences d = differencesAt(s, u);
    Vector c = u;
    for (int j = 0; j < s.size; ++j) {
        if (!held[static_cast<std::size_t>(j)]) {
            c[static_cast<std::size_t>(j)] = d.centre[static_cast<std::size_t>(j)];
        }
    }
    double f0 = valueAtU;
    if (!gradientOnly && (c != u || std::isnan(f0))) {
        f0 = valueAt(f, s, c, w);
    }
    if (!gradientOnly && !std::isfinite(f0)) {
        return false;
    }
    g = Vector{};
    hessian = Matrix{};
    Vector plus{};
    Vector minus{};
    for (int i = 0; i < s.size; ++i) {
        const auto a = static_cast<std::size_t>(i);
        if (held[a]) {
            continue;
        }
        Vector up = c;
        Vector down = c;
        up[a] += d.h[a];
        down[a] -= d.h[a];
        plus[a] = valueAt(f, s, up, w);
        minus[a] = valueAt(f, s, down, w);
        g[a] = (plus[a] - minus[a]) / (2.0 * d.h[a]);
        hessian[a][a] = (plus[a] - 2.0 * f0 + minus[a]) / (d.h[a] * d.h[a]);
    }
    for (int i = 0; i < s.size && !gradientOnly; ++i) {
        for (int j = i + 1; j < s.size; ++j) {
            const auto a = static_cast<std::size_t>(i);
            const auto b = static_cast<std::size_t>(j);
            if (held[a] || held[b]) {
                continue;
            }
            Vector pp = c, mm = c, pm = c, mp = c;
            pp[a] += d.h[a], pp[b] += d.h[b];
            mm[a] -= d.h[a], mm[b] -= d.h[b];
            pm[a] += d.h[a], pm[b] -= d.h[b];
            mp[a] -= d.h[a], mp[b] += d.h[b];
            hessian[a][b] = hessian[b][a] = (valueAt(f, s, pp, w) + valueAt(f, s, mm, w) -
                                             valueAt(f, s, pm, w) - valueAt(f, s, mp, w)) /
                                            (4.0 * d.h[a] * d.h[b]);
        }
    }
    for (int i = 0; i < s.size; ++i) {
        if (!std::isfinite(g[static_cast<std::size_t>(i)])) {
            return false;
        }
    }
    return true;
}

// Solves (information + damping) d = g over the coordinates not held by
// choleskySolve, the damping a multiple of the largest diagonal element
// raised until the matrix is positive definite.
Vector newtonStep(const Space &s, const Matrix &information, const Vector &g,
                  const std::array<bool, kMaxCoordinates> &held) {
    std::array<int, kMaxCoordinates> index{};
    int n = 0;
    for (int j = 0; j < s.size; ++j) {
        if (!held[static_cast<std::size_t>(j)]) {
            index[static_cast<std::size_t>(n++)] = j;
        }
    }
    const auto at = [&](int i) {
        return static_cast<std::size_t>(index[static_cast<std::size_t>(i)]);
    };
    double scale = 0.0;
    for (int i = 0; i < n; ++i) {
        scale = std::max(scale, std::fabs(information[at(i)][at(i)]));
    }
    Vector step{};
    for (double damping = 0.0; damping < 1e12; damping = damping == 0.0 ? 1e-6 : damping * 10.0) {
        double a[kMaxCoordinates][kMaxCoordinates] = {};
        double rhs[kMaxCoordinates] = {};
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                a[i][j] = information[at(i)][at(j)];
            }
            a[i][i] += damping * (scale > 0.0 ? scale : 1.0);
            rhs[i] = g[at(i)];
        }
        double solution[kMaxCoordinates] = {};
        if (!choleskySolve(n, a, rhs, solution)) {
            continue;
        }
        for (int i = 0; i < n; ++i) {
            step[at(i)] = solution[i];
        }
        return step;
    }
    return step;
}

// Newton's method from `start`, holding the coordinates `fixedHeld` and any
// that reaches its lower bound with the gradient pointing below it. With
// `fixedInformation` (the information at the estimate, for a profile's climb
// near it) every step solves with that matrix and only the gradient is
// differenced.
Climb climbFrom(const Objective &f, const Space &s, const Vector &start,
                const std::array<bool, kMaxCoordinates> &fixedHeld, const std::vector<double> &w,
                int maxIterations = 60, const Matrix *fixedInformation = nullptr) {
    Climb c;
    c.u = s.clamp(start);
    c.logLikelihood = valueAt(f, s, c.u, w);
    if (!std::isfinite(c.logLikelihood)) {
        return c;
    }
    for (int iteration = 0; iteration < maxIterations; ++iteration) {
        std::array<bool, kMaxCoordinates> none = fixedHeld;
        Vector g{};
        Matrix h{};
        if (!derivatives(f, s, c.u, none, w, g, h, c.logLikelihood, fixedInformation != nullptr)) {
            return c;
        }
        std::array<bool, kMaxCoordinates> held = fixedHeld;
        for (int j = 0; j < s.size; ++j) {
            const auto a = static_cast<std::size_t>(j);
            if (!held[a] && c.u[a] <= s.lower(j) && g[a] <= 0.0) {
                held[a] = true;
            }
        }
        Matrix information{};
        for (int i = 0; i < s.size; ++i) {
            for (int j = 0; j < s.size; ++j) {
                information[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
                    fixedInformation != nullptr
                        ? (*fixedInformation)[static_cast<std::size_t>(i)]
                                             [static_cast<std::size_t>(j)]
                        : -h[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
            }
        }
        c.information = information;
        c.held = held;
        const Vector d = newtonStep(s, information, g, held);
        double gain = 0.0;
        for (int j = 0; j < s.size; ++j) {
            gain += 0.5 * g[static_cast<std::size_t>(j)] * d[static_cast<std::size_t>(j)];
        }
        if (gain < kGainTolerance) {
            c.ok = true;
            return c;
        }
        bool moved = false;
        for (double t = 1.0; t > 1e-10; t *= 0.5) {
            Vector trial = c.u;
            for (int j = 0; j < s.size; ++j) {
                trial[static_cast<std::size_t>(j)] += t * d[static_cast<std::size_t>(j)];
            }
            trial = s.clamp(trial);
            const double value = valueAt(f, s, trial, w);
            if (value > c.logLikelihood) {
                const double gained = value - c.logLikelihood;
                c.u = trial;
                c.logLikelihood = value;
                moved = true;
                if (gained < 0.1 * kGainTolerance) {
                    c.ok = true;
                    return c;
                }
                break;
            }
        }
        if (!moved) {
            c.ok = true;
            return c;
        }
    }
    c.ok = true;
    return c;
}

// Inverse of the information over the coordinates not held (NaN elsewhere).
Matrix covariance(const Space &s, const Climb &c) {
    Matrix inv{};
    for (auto &row : inv) {
        row.fill(kNaN);
    }
    std::array<int, kMaxCoordinates> index{};
    int n = 0;
    for (int j = 0; j < s.size; ++j) {
        if (!c.held[static_cast<std::size_t>(j)]) {
            index[static_cast<std::size_t>(n++)] = j;
        }
    }
    // Gauss–Jordan on the small matrix.
    double a[kMaxCoordinates][2 * kMaxCoordinates] = {};
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            a[i][j] = c.information[static_cast<std::size_t>(index[static_cast<std::size_t>(i)])]
                                   [static_cast<std::size_t>(index[static_cast<std::size_t>(j)])];
        }
        a[i][n + i] = 1.0;
    }
    for (int col = 0; col < n; ++col) {
        int pivot = col;
        for (int r = col + 1; r < n; ++r) {
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) {
                pivot = r;
            }
        }
        if (!(std::fabs(a[pivot][col]) > 0.0)) {
            return inv;
        }
        for (int k = 0; k < 2 * n; ++k) {
            std::swap(a[col][k], a[pivot][k]);
        }
        const double p = a[col][col];
        for (int k = 0; k < 2 * n; ++k) {
            a[col][k] /= p;
        }
        for (int r = 0; r < n; ++r) {
            if (r != col) {
                const double factor = a[r][col];
                for (int k = 0; k < 2 * n; ++k) {
                    a[r][k] -= factor * a[col][k];
                }
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            inv[static_cast<std::size_t>(index[static_cast<std::size_t>(i)])]
               [static_cast<std::size_t>(index[static_cast<std::size_t>(j)])] = a[i][n + j];
        }
    }
    return inv;
}

// The profile log-likelihood with coordinate j held at v, climbing the others
// from `from` (updated to the profile's maximiser) moved along the
// estimate's profile line, u_k + cov_kj / cov_jj (v - u_j) (the profile's
// path where l is quadratic), with the estimate's information as the
// climb's matrix.
double profileAt(const Objective &f, const Space &s, const Climb &best, const Matrix &cov, int j,
                 double v, Vector &from, const std::vector<double> &w) {
    const auto a = static_cast<std::size_t>(j);
    std::array<bool, kMaxCoordinates> held{};
    held[a] = true;
    Vector start = from;
    for (int k = 0; k < s.size; ++k) {
        const auto b = static_cast<std::size_t>(k);
        const double slope = cov[b][a] / cov[a][a];
        if (b != a && !best.held[b] && std::isfinite(slope)) {
            start[b] += slope * (v - from[a]);
        }
    }
    start[a] = v;
    const bool informed = std::isfinite(cov[a][a]) && cov[a][a] > 0.0;
    const Climb c = climbFrom(f, s, start, held, w, 8, informed ? &best.information : nullptr);
    if (!std::isfinite(c.logLikelihood)) {
        return kMinusInfinity;
    }
    from = c.u;
    return c.logLikelihood;
}

// One end of the profile interval of coordinate j: where the profile falls
// `drop` below the maximum, searched from the estimate in `direction` (+1 or
// -1) with the first trial `guess` away. The bound itself where the profile
// stays above it there; NaN where it cannot be evaluated.
double profileEnd(const Objective &f, const Space &s, const Climb &best, const Matrix &cov, int j,
                  double direction, double guess, double drop, const std::vector<double> &w) {
    const auto a = static_cast<std::size_t>(j);
    const double bound = direction < 0 ? s.lower(j) : s.upper(j);
    double inside = best.u[a];  // profile above the target
    double insideValue = 0.0;   // sqrt(2 (lmax - lp)) there
    double step = std::max(guess, 1e-8);
    Vector from = best.u;
    double outside = kNaN;
    double outsideValue = kNaN;
    const double target = std::sqrt(2.0 * drop);
    for (int expand = 0; expand < 30; ++expand) {
        double v = best.u[a] + direction * step;
        bool atBound = false;
        if ((direction < 0 && v <= bound) || (direction > 0 && v >= bound)) {
            v = bound;
            atBound = true;
        }
        const double lp = profileAt(f, s, best, cov, j, v, from, w);
        const double r = std::sqrt(std::max(0.0, 2.0 * (best.logLikelihood - lp)));
        if (std::isfinite(lp) && std::fabs(r - target) < kProfileTolerance && !atBound) {
            return v;
        }
        if (!std::isfinite(lp) || r >= target) {
            outside = v;
            outsideValue = std::isfinite(lp) ? r : kNaN;
            break;
        }
        inside = v;
        insideValue = r;
        if (atBound) {
            return bound;
        }
        // r grows about linearly away from the estimate: the next trial
        // just beyond where that line reaches the target, at most twice as far.
        step *= r > 0.0 ? std::min(2.0, std::max(1.05, 1.02 * target / r)) : 2.0;
    }
    if (std::isnan(outside)) {
        return kNaN;
    }
    // Regula falsi on r(v) - target, bisection where r is not finite.
    for (int iteration = 0; iteration < 40; ++iteration) {
        double v = 0.5 * (inside + outside);
        if (std::isfinite(outsideValue) && outsideValue > insideValue) {
            const double t = (target - insideValue) / (outsideValue - insideValue);
            v = inside + std::min(0.99, std::max(0.01, t)) * (outside - inside);
        }
        Vector start = from;
        const double lp = profileAt(f, s, best, cov, j, v, start, w);
        const double r = std::sqrt(std::max(0.0, 2.0 * (best.logLikelihood - lp)));
        if (std::isfinite(lp) && std::fabs(r - target) < kProfileTolerance) {
            return v;
        }
        if (!std::isfinite(lp) || r > target) {
            outside = v;
            outsideValue = std::isfinite(lp) ? r : kNaN;
        } else {
            inside = v;
            insideValue = r;
            from = start;
        }
        if (std::fabs(outside - inside) < 1e-10 * std::max(1.0, std::fabs(v))) {
            return v;
        }
    }
    return 0.5 * (inside + outside);
}

double naturalOf(const Space &s, int j, double u) {
    return Space::isTheta(s.natural[static_cast<std::size_t>(j)]) ? std::exp(u) : u;
}

void checkLociSettings(int mode, int replicates, double seed, double level) {
    if (mode < TARNWICK_FIT_ONE_THETA || mode > TARNWICK_FIT_ALL_FREE) {
        throw badArgument("mode must be one of the TARNWICK_FIT_* modes (0 to 6), not " +
                          std::to_string(mode));
    }
    if (replicates < 0) {
        throw badArgument("bootstrap must be 0 or more replicates, not " +
                          std::to_string(replicates));
    }
    if (!(seed >= 0.0) || seed > 9007199254740992.0 || seed != std::floor(seed)) {
        throw badArgument("seed must be a whole number from 0 to 2^53, not " + numberText(seed));
    }
    if (!(level > 0.0 && level < 1.0)) {
        throw badArgument("level must lie strictly between 0 and 1, not " + numberText(level));
    }
}

}  // namespace

std::vector<int> defaultLocusBlocks(std::size_t loci) {
    const std::size_t wanted = std::clamp<std::size_t>(
        loci / kLociPerDefaultBlock, kLociJackknifeBlocksFewest, kLociJackknifeBlocks);
    const std::size_t blocks = std::min(wanted, loci);
    std::vector<int> block(loci, 0);
    for (std::size_t i = 0; i < loci; ++i) {
        block[i] = static_cast<int>(i * blocks / loci);
    }
    return block;
}

FitValues fitLoci(const LociData &data, int mode, double fixedValue, int replicates,
                  std::uint64_t seed, double level, int threads, std::string &caveat, int omit) {
    checkLociSettings(mode, replicates, static_cast<double>(seed), level);
    FitValues fit;
    // The parameter k (TARNWICK_PARAM_*) of the result.
    const auto parameter = [&fit](int k) -> ParameterFit & {
        return fit.parameters[static_cast<std::size_t>(k)];
    };
    const LocusSet set(data.loci);
    const Objective f(set, threads);
    const Space s = modeSpace(mode, fixedValue);
    Counts total{};
    double sites = 0.0;
    for (const Counts &c : data.loci) {
        for (int k = 0; k < 5; ++k) {
            total[static_cast<std::size_t>(k)] += c[static_cast<std::size_t>(k)];
            sites += c[static_cast<std::size_t>(k)];
        }
    }
    if (mode != TARNWICK_FIT_ONE_THETA && mode != TARNWICK_FIT_ALL_FREE) {
        const double p[4] = {s.fixed[0], s.fixed[1], s.fixed[2] > 0 ? s.fixed[2] : 1e-3,
                             s.fixed[3] > 0 ? s.fixed[3] : 1e-3};
        const char *const names[4] = {"fixedValue (tau)", "fixedValue (t12)",
                                      "fixedValue (thetaRoot)", "fixedValue (thetaInner)"};
        int where = 0;
        checkParameters(p, names, -1, &where);
    }
    // The start: the site-pattern fit of the summed counts in one theta,
    // its parameters replaced by the fixed ones.
    Parameters start{0.002, 0.005, 0.005, 0.005};
    try {
        const Estimate e = estimate(Likelihood(total), TARNWICK_FIT_ONE_THETA, 0.0, false);
        start = e.best.x;
    } catch (const Failure &) {
    }
    start[kThetaRoot] = std::max(start[kThetaRoot], 1e-5);
    start[kThetaInner] = std::max(start[kThetaInner], 1e-5);
    start[kTau] = std::max(start[kTau], 1e-5);
    start[kT12] = std::max(start[kT12], 1e-5);
    for (int k = 0; k < kNaturals; ++k) {
        if (!s.frees(k)) {
            start[static_cast<std::size_t>(k)] = s.fixed[static_cast<std::size_t>(k)];
        }
    }
    if (s.tied) {
        start[kThetaInner] = start[kThetaRoot];
    }
    const std::vector<double> &weights = set.multiplicity();
    // The totals fix m12 well and its split into t12 and theta poorly, and
    // the full likelihood is flat in log theta where theta is far below the
    // spread of tree depths the loci show: the climb starts from the best
    // of three splits of the site fit's m12.
    {
        const double m12 = std::max(meanCoalescenceAge(start), 1e-4);
        Parameters chosen = start;
        double bestValue = f.total(start, weights);
        for (const double phi : {0.25, 0.5, 0.75}) {
            Parameters trial = start;
            if (s.tied || mode == TARNWICK_FIT_ALL_FREE) {
                trial[kThetaRoot] = trial[kThetaInner] = 2.0 * phi * m12;
            }
            trial[kT12] = (1.0 - phi) * m12;
            for (int k = 0; k < kNaturals; ++k) {
                if (!s.frees(k)) {
                    trial[static_cast<std::size_t>(k)] = start[static_cast<std::size_t>(k)];
                }
            }
            const double value = f.total(trial, weights);
            if (value > bestValue) {
                bestValue = value;
                chosen = trial;
            }
        }
        start = chosen;
    }
    Climb best = climbFrom(f, s, s.point(start), {}, weights);
    if (!best.ok || !std::isfinite(best.logLikelihood)) {
        throw Failure(TARNWICK_STATUS_NO_ESTIMATE, "the loci admit no finite estimate");
    }
    // The information at the estimate, over every coordinate not at its bound.
    {
        Vector g{};
        Matrix h{};
        std::array<bool, kMaxCoordinates> held{};
        for (int j = 0; j < s.size; ++j) {
            held[static_cast<std::size_t>(j)] = best.u[static_cast<std::size_t>(j)] <= s.lower(j);
        }
        if (derivatives(f, s, best.u, held, weights, g, h, best.logLikelihood)) {
            for (int i = 0; i < s.size; ++i) {
                for (int j = 0; j < s.size; ++j) {
                    best.information[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
                        -h[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
                }
            }
            best.held = held;
        }
    }
    const Parameters x = s.parameters(best.u);
    const Matrix cov = covariance(s, best);
    const double z = normalQuantile(0.5 + level / 2.0);
    const double critical = z * z;
    // The jackknife over B blocks and the inflation it gives stand on
    // Student's t with B - 1 degrees of freedom, as in the site fit: with
    // ten blocks of linked loci the normal quantile covers 82-89 %.
    const double zJackknife = data.blocks >= 2 ? studentCritical(level, data.blocks - 1.0) : z;

    // Per-locus score contributions for the one-step jackknife.
    std::vector<Vector> blockScore(static_cast<std::size_t>(data.blocks), Vector{});
    {
        const Differences d = differencesAt(s, best.u);
        for (int j = 0; j < s.size; ++j) {
            const auto a = static_cast<std::size_t>(j);
            if (best.held[a]) {
                continue;
            }
            Vector up = best.u;
            Vector down = best.u;
            up[a] = d.centre[a] + d.h[a];
            down[a] = d.centre[a] - d.h[a];
            std::vector<double> lu;
            std::vector<double> ld;
            if (!f.each(s.parameters(up), lu) || !f.each(s.parameters(down), ld)) {
                continue;
            }
            for (std::size_t i = 0; i < data.loci.size(); ++i) {
                const std::size_t k = set.index()[i];
                blockScore[static_cast<std::size_t>(data.block[i])][a] +=
                    (lu[k] - ld[k]) / (2.0 * d.h[a]);
            }
        }
    }
    // theta_(-b) = theta + I^-1 (-g_b): one Newton step without block b.
    std::vector<Vector> leaveOut(blockScore.size(), Vector{});
    for (std::size_t b = 0; b < blockScore.size(); ++b) {
        for (int i = 0; i < s.size; ++i) {
            double sum = 0.0;
            for (int j = 0; j < s.size; ++j) {
                const double c = cov[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
                if (std::isfinite(c)) {
                    sum -= c * blockScore[b][static_cast<std::size_t>(j)];
                }
            }
            leaveOut[b][static_cast<std::size_t>(i)] = best.u[static_cast<std::size_t>(i)] + sum;
        }
    }

    const int blocks = data.blocks;
    for (int j = 0; j < s.size; ++j) {
        const auto a = static_cast<std::size_t>(j);
        const int k = s.natural[a];
        const bool theta = Space::isTheta(k);
        const double value = x[static_cast<std::size_t>(k)];
        ParameterFit &pk = parameter(k);
        pk.free = true;
        if (s.tied && k == kThetaRoot) {
            parameter(kThetaInner).free = true;
        }
        const bool atZero = best.held[a];
        pk.atBoundary = atZero;
        // Errors in the coordinate, then in the parameter's own units.
        const double seU = std::sqrt(cov[a][a]);
        const double seWald = theta ? value * seU : seU;
        pk.seWald = atZero ? kNaN : seWald;
        double seJack = kNaN;
        if (blocks >= 2) {
            double mean = 0.0;
            for (const Vector &v : leaveOut) {
                mean += v[a];
            }
            mean /= blocks;
            double ss = 0.0;
            for (const Vector &v : leaveOut) {
                ss += (v[a] - mean) * (v[a] - mean);
            }
            const double seJackU = std::sqrt((blocks - 1.0) / blocks * ss);
            seJack = atZero ? kNaN : (theta ? value * seJackU : seJackU);
            pk.seJackknife = seJack;
            if (std::isfinite(seJack) && value > 0.0) {
                pk.jackknife = {value * std::exp(-zJackknife * seJack / value),
                                value * std::exp(zJackknife * seJack / value)};
            }
        }
        if (std::isfinite(seWald) && value > 0.0 && !atZero) {
            pk.wald = {value * std::exp(-z * seWald / value), value * std::exp(z * seWald / value)};
        }
        // Profile ends at the critical value, and with linked blocks at t's
        // critical value squared times the parameter's own variance
        // inflation (SE_jackknife / SE_Wald)^2 where that exceeds 1: the
        // interval to trust.
        const double guess = std::isfinite(seU) && seU > 0.0 ? std::sqrt(critical) * seU
                                                             : (theta ? 0.5 : 0.1 * value + 1e-6);
        bool trusted = false;
        if ((omit & TARNWICK_FIT_OMIT_PROFILES) != 0) {
            // Without profiles: the jackknife's interval, else Wald's.
            const Interval &normal = blocks >= 2 ? pk.jackknife : pk.wald;
            trusted = std::isfinite(normal.lower) && std::isfinite(normal.upper);
            pk.trustedMethod =
                trusted ? (blocks >= 2 ? TARNWICK_INTERVAL_JACKKNIFE : TARNWICK_INTERVAL_WALD)
                        : TARNWICK_INTERVAL_NONE;
            pk.trusted = trusted ? normal : kNoInterval;
        } else {
            const double lo = profileEnd(f, s, best, cov, j, -1.0, guess, critical / 2.0, weights);
            const double hi = profileEnd(f, s, best, cov, j, 1.0, guess, critical / 2.0, weights);
            pk.profile = {std::isnan(lo) ? kNaN : naturalOf(s, j, lo),
                          std::isnan(hi) ? kNaN : naturalOf(s, j, hi)};
            double inflation = 1.0;
            if (blocks >= 2 && std::isfinite(seJack) && std::isfinite(seWald) && seWald > 0.0) {
                inflation = std::max(1.0, (seJack / seWald) * (seJack / seWald));
            }
            double tlo = lo;
            double thi = hi;
            if (inflation > 1.0) {
                const double widened = zJackknife * zJackknife * inflation;
                const double further = guess * std::sqrt(widened / critical);
                tlo = profileEnd(f, s, best, cov, j, -1.0, further, widened / 2.0, weights);
                thi = profileEnd(f, s, best, cov, j, 1.0, further, widened / 2.0, weights);
            }
            trusted = std::isfinite(tlo) && std::isfinite(thi);
            pk.trustedMethod = trusted ? (inflation > 1.0 ? TARNWICK_INTERVAL_PROFILE_INFLATED
                                                          : TARNWICK_INTERVAL_PROFILE)
                                       : TARNWICK_INTERVAL_NONE;
            pk.trusted = {trusted ? naturalOf(s, j, tlo) : kNaN,
                          trusted ? naturalOf(s, j, thi) : kNaN};
        }
        const double relative = seWald / value;
        pk.weak = !(relative <= 0.25) || !trusted;
        if (s.tied && k == kThetaRoot) {
            // The one theta's fields are thetaInner's too, but for its
            // bootstrap (below).
            ParameterFit &inner = parameter(kThetaInner);
            inner.atBoundary = pk.atBoundary;
            inner.seWald = pk.seWald;
            inner.seJackknife = pk.seJackknife;
            inner.wald = pk.wald;
            inner.jackknife = pk.jackknife;
            inner.profile = pk.profile;
            inner.trustedMethod = pk.trustedMethod;
            inner.trusted = pk.trusted;
            inner.weak = pk.weak;
        }
    }
    // Every estimate; a fixed parameter is neither weak nor at 0 and has no
    // interval to trust.
    for (int k = 0; k < kNaturals; ++k) {
        parameter(k).estimate = x[static_cast<std::size_t>(k)];
    }
    // m12 with its Wald error by the delta method.
    {
        const double m12 = meanCoalescenceAge(x);
        ParameterFit &pm = parameter(TARNWICK_PARAM_M12);
        pm.estimate = m12;
        pm.free = true;
        pm.atBoundary = false;
        double grad[kNaturals];
        meanCoalescenceAgeGradient(x, grad);
        Vector du{};
        for (int j = 0; j < s.size; ++j) {
            const int k = s.natural[static_cast<std::size_t>(j)];
            double dx = grad[k];
            if (s.tied && k == kThetaRoot) {
                dx += grad[kThetaInner];
            }
            du[static_cast<std::size_t>(j)] =
                Space::isTheta(k) ? dx * x[static_cast<std::size_t>(k)] : dx;
        }
        double var = 0.0;
        double varJack = 0.0;
        for (int i = 0; i < s.size; ++i) {
            for (int j = 0; j < s.size; ++j) {
                const double c = cov[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
                if (std::isfinite(c)) {
                    var += du[static_cast<std::size_t>(i)] * c * du[static_cast<std::size_t>(j)];
                }
            }
        }
        if (blocks >= 2) {
            std::vector<double> m(leaveOut.size());
            double mean = 0.0;
            for (std::size_t b = 0; b < leaveOut.size(); ++b) {
                m[b] = meanCoalescenceAge(s.parameters(s.clamp(leaveOut[b])));
                mean += m[b];
            }
            mean /= blocks;
            for (const double v : m) {
                varJack += (v - mean) * (v - mean);
            }
            varJack *= (blocks - 1.0) / blocks;
            pm.seJackknife = std::sqrt(varJack);
        }
        const double se = std::sqrt(var);
        pm.seWald = se;
        pm.wald = {m12 * std::exp(-z * se / m12), m12 * std::exp(z * se / m12)};
        const double seT = blocks >= 2 ? std::max(se, std::sqrt(varJack)) : se;
        pm.trustedMethod = blocks >= 2 ? TARNWICK_INTERVAL_JACKKNIFE : TARNWICK_INTERVAL_WALD;
        const double zT = blocks >= 2 ? zJackknife : z;
        pm.trusted = {m12 * std::exp(-zT * seT / m12), m12 * std::exp(zT * seT / m12)};
        pm.weak = false;
    }
    // Correlations over the free parameters.
    for (int i = 0; i < s.size; ++i) {
        for (int j = 0; j < s.size; ++j) {
            const auto a = static_cast<std::size_t>(i);
            const auto b = static_cast<std::size_t>(j);
            const double r = cov[a][b] / std::sqrt(cov[a][a] * cov[b][b]);
            fit.correlation[static_cast<std::size_t>(s.natural[a])]
                           [static_cast<std::size_t>(s.natural[b])] = r;
        }
    }
    // The test of tau = 0: the maximum with tau held at 0.
    if (s.natural[0] == kTau && (omit & TARNWICK_FIT_OMIT_TAU_ZERO_TEST) == 0) {
        std::array<bool, kMaxCoordinates> held{};
        held[0] = true;
        Vector star = best.u;
        star[0] = 0.0;
        const Climb c = climbFrom(f, s, star, held, weights);
        if (std::isfinite(c.logLikelihood)) {
            double statistic = 2.0 * (best.logLikelihood - c.logLikelihood);
            if (statistic < 1e-12 * std::fabs(best.logLikelihood) || best.held[0]) {
                statistic = 0.0;
            }
            fit.tauZero.statistic = statistic;
            fit.tauZero.p = statistic > 0.0 ? 0.5 * chiSquare1UpperTail(statistic) : 1.0;
        }
    }
    // The block bootstrap: blocks drawn with replacement, each replicate
    // climbed from the estimate.
    if (replicates > 0) {
        Generator generator(seed);
        std::vector<std::vector<double>> draws(static_cast<std::size_t>(s.size));
        std::vector<std::vector<std::size_t>> byBlock(static_cast<std::size_t>(blocks));
        for (std::size_t i = 0; i < data.loci.size(); ++i) {
            byBlock[static_cast<std::size_t>(data.block[i])].push_back(set.index()[i]);
        }
        for (int r = 0; r < replicates; ++r) {
            std::vector<double> w(set.distinct().size(), 0.0);
            for (int b = 0; b < blocks; ++b) {
                const auto pick = generator.below(static_cast<std::uint64_t>(blocks));
                for (const std::size_t k : byBlock[pick]) {
                    w[k] += 1.0;
                }
            }
            const Climb c = climbFrom(f, s, best.u, {}, w, 20);
            for (int j = 0; j < s.size; ++j) {
                draws[static_cast<std::size_t>(j)].push_back(
                    naturalOf(s, j, c.u[static_cast<std::size_t>(j)]));
            }
        }
        for (int j = 0; j < s.size; ++j) {
            std::vector<double> &d = draws[static_cast<std::size_t>(j)];
            std::sort(d.begin(), d.end());
            double mean = 0.0;
            for (const double v : d) {
                mean += v;
            }
            mean /= d.size();
            double ss = 0.0;
            for (const double v : d) {
                ss += (v - mean) * (v - mean);
            }
            const int k = s.natural[static_cast<std::size_t>(j)];
            const auto quantileAt = [&](double p) {
                const double pos = p * (d.size() - 1);
                const std::size_t i = static_cast<std::size_t>(std::floor(pos));
                const std::size_t i2 = std::min(i + 1, d.size() - 1);
                return d[i] + (pos - i) * (d[i2] - d[i]);
            };
            ParameterFit &pk = parameter(k);
            pk.seBootstrap = d.size() > 1 ? std::sqrt(ss / (d.size() - 1)) : kNaN;
            pk.bootstrap = {quantileAt((1.0 - level) / 2.0), quantileAt((1.0 + level) / 2.0)};
            if (s.tied && k == kThetaRoot) {
                parameter(kThetaInner).seBootstrap = pk.seBootstrap;
                parameter(kThetaInner).bootstrap = pk.bootstrap;
            }
        }
    }
    // The goodness of fit the totals cannot give: the loci's probability
    // integral transforms of their 1-2 differences (pairDifferenceTransforms)
    // against the uniform (lociGoodnessOfFit), adjusted for linked loci by
    // the jackknife blocks.
    if (data.loci.size() >= 2 * kLociPerBin) {
        std::vector<double> below;
        std::vector<double> atMost;
        pairDifferenceTransforms(set.distinct(), x, locusRule(), below, atMost);
        std::vector<double> lower(data.loci.size());
        std::vector<double> upper(data.loci.size());
        for (std::size_t i = 0; i < data.loci.size(); ++i) {
            lower[i] = below[set.index()[i]];
            upper[i] = atMost[set.index()[i]];
        }
        const LociGoodnessOfFit g = lociGoodnessOfFit(lower, upper, data.block, blocks);
        fit.loci.goodnessStatistic = g.statistic;
        fit.loci.goodnessDf = g.df;
        fit.goodnessP = g.p;
        fit.goodnessAdjustedP = g.adjustedP;
    }
    fit.replicates = replicates;
    fit.logLikelihood = best.logLikelihood;
    fit.sites = sites;
    fit.blocks = blocks;
    fit.level = level;
    fit.mode = mode;
    fit.identifiabilityLost = false;
    fit.evaluations = static_cast<double>(f.evaluations());
    std::copy(total.begin(), total.end(), fit.counts.begin());
    fit.loci.likelihood = TARNWICK_LIKELIHOOD_LOCI;
    fit.loci.loci = static_cast<double>(data.loci.size());
    fit.loci.distinctLoci = static_cast<double>(set.distinct().size());
    fit.loci.ils = 2.0 / 3.0 * std::exp(-2.0 * x[kTau] / x[kThetaInner]);
    for (int k = 0; k < kNaturals; ++k) {
        if (parameter(k).free && parameter(k).atBoundary) {
            caveat += (caveat.empty() ? "" : "; ") + std::string("the estimate of ") +
                      kParameterNames[k] + " is at the boundary " + kParameterNames[k] + " = " +
                      (Space::isTheta(k) ? numberText(kLeastTheta) : "0");
        }
    }
    return fit;
}

void checkWholeLoci(const std::vector<Counts> &loci) {
    static const char *const names[5] = {"nXXX", "nXXY", "nYXX", "nXYX", "nXYZ"};
    for (std::size_t i = 0; i < loci.size(); ++i) {
        for (int k = 0; k < 5; ++k) {
            const double n = loci[i][static_cast<std::size_t>(k)];
            if (n != std::floor(n)) {
                throw badData(std::string("the full likelihood needs one sequence per species at "
                                          "each locus, but ") +
                              names[k] + " of locus " + std::to_string(i + 1) + " is " +
                              numberText(n) +
                              ", not a whole number (counts averaged over several samples of a "
                              "species); name one sample per species");
            }
        }
    }
}

}  // namespace tarnwick_inference
