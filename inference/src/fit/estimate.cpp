#include "fit/estimate.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "common/report.hpp"
#include "math/tolerances.hpp"
#include "model/region.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_inference {
namespace {

constexpr int kClimbIterations = 100;
// A face is left out, where asked, when a bound on its likelihood lies this
// far below the best maximum found before it: so far below the chosen
// maximum, and below every face that can be chosen, that leaving it out
// changes no choice (ties are within kSameMaximum). The part per site
// covers the rounding of the module's probabilities against the bound's
// closed forms.
constexpr double kBelowBest = 1.0;
constexpr double kBelowBestPerSite = 1e-9;
// A climb within this much (plus the relative part of the sum's size) of the
// bound of an exact fit has reached it: the rounding of the sum of n_j log
// pi_j, and of a converged climb, lie far below.
constexpr double kExactFit = 1e-8;
constexpr double kExactFitRelative = 1e-13;
// An interior maximum whose free parameters all exceed this fraction of the
// tree's depth lies clear of every face.
constexpr double kClearOfZero = 1e-3;

// Mixing proportions phi = theta / (2 t12 + theta) tried as starts.
constexpr double kPhiGrid[] = {0.05, 0.25, 0.5, 0.75, 0.95};

struct ClosedForm {
    double a12;  // 1 - 4/3 d12 = exp(-8/3 t12) / (1 + 4 theta / 3)
    double a13;  // 1 - 4/3 (d13 + d23) / 2 = a12 exp(-8/3 tau)
};

// The Jukes-Cantor distances between the taxa from the class frequencies.
ClosedForm closedForm(const Likelihood &data) {
    const Counts &n = data.counts();
    const double total = data.sites();
    const double yxxXyx = (n[2] + n[3]) / total;
    const double a12 = 1.0 - 4.0 / 3.0 * (yxxXyx + n[4] / total);
    const double a13 = 1.0 - 4.0 / 3.0 * (n[1] / total + yxxXyx / 2.0 + n[4] / total);
    if (!(a12 > 0.0) || !(a13 > 0.0)) {
        throw Failure(TARNWICK_STATUS_NO_ESTIMATE,
                      std::string("the p-distance between taxa ") +
                          (a12 > 0.0 ? "1 or 2 and 3" : "1 and 2") +
                          " reaches 3/4: the counts admit no finite estimate");
    }
    return {a12, a13};
}

// tau = 3/8 ln(A12 / A13), kept positive as a start.
double tauStart(const ClosedForm &c) {
    const double tau = 0.375 * std::log(c.a12 / c.a13);
    const double scale = -0.75 * std::log(c.a12);
    return std::max(tau, 1e-3 * scale + 1e-12);
}

// s with (4/3) s (1 - phi) + ln(1 + 4 s phi / 3) = -ln A12, by Newton's method
// (the left side grows with s).
double sForPhi(double a12, double phi) {
    const double target = -std::log(a12);
    double s = 0.75 * target;
    for (int i = 0; i < 50; ++i) {
        const double f = 4.0 / 3.0 * s * (1.0 - phi) + std::log1p(4.0 * s * phi / 3.0) - target;
        const double df = 4.0 / 3.0 * (1.0 - phi) + (4.0 * phi / 3.0) / (1.0 + 4.0 * s * phi / 3.0);
        const double next = s - f / df;
        s = next > 0.0 ? next : s * 0.5;
    }
    return s;
}

Maximum bestOf(const Likelihood &data, const Submodel &model, std::vector<Point> starts,
               std::size_t climbs, bool newton, double gainTolerance) {
    std::vector<std::pair<double, Point>> ranked;
    for (const Point &u : starts) {
        ranked.emplace_back(logLikelihoodAt(data, model, model.clamp(u)), u);
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    Maximum best;
    int iterations = 0;
    // With two thetas the valleys are narrow and curved, and a climb by
    // scoring alone may stop short in one that leads above the others: with
    // `newton` every climb there takes Newton steps.
    for (std::size_t i = 0; i < ranked.size() && i < climbs; ++i) {
        const Maximum m = climb(data, model, ranked[i].second,
                                {kClimbIterations, newton && !model.tied, gainTolerance});
        iterations += m.iterations;
        if (m.ok && (!best.ok || m.logLikelihood > best.logLikelihood)) {
            best = m;
        }
    }
    // Newton steps finish the highest climb.
    if (newton && best.ok) {
        const Maximum finished = climb(data, model, best.u, {kClimbIterations, true, 0.0});
        iterations += finished.iterations;
        if (finished.ok && finished.logLikelihood >= best.logLikelihood) {
            best = finished;
        }
    }
    best.iterations = iterations;
    return best;
}

// A free parameter this small against the scale of the tree (or absolutely)
// has been carried to 0 by the climb: the maximum lies on a further boundary.
constexpr double kNegligible = 1e-8;
constexpr double kNegligibleAbsolute = 1e-15;
// On the ridge where thetaInner goes to 0 the data see tau only through
// tau / thetaInner once tau is too short to carry mutations of its own: a tau
// this small against the tree's depth (tau + m12) has gone to 0 with theta.
constexpr double kRidge = 1e-4;

// Marks the parameters at 0: those of the face of the chosen maximum (a tied
// theta as both), and free ones the climb carried down to a negligible value.
void markZeros(Estimate &e, const std::array<bool, kNaturals> &face) {
    const Parameters &x = e.best.x;
    const double scale = x[kTau] + x[kT12] + x[kThetaRoot] + x[kThetaInner];
    for (int i = 0; i < kNaturals; ++i) {
        const double floor = i >= kThetaRoot ? 2.0 * zeroTheta() : 0.0;
        const bool negligible =
            e.best.model.isFree(i) &&
            (x[i] <= floor || x[i] < kNegligible * scale || x[i] < kNegligibleAbsolute);
        e.atZero[i] = face[i] || negligible;
    }
    // With thetaInner at 0 a tau negligible against the depth of the tree
    // has gone to 0 along with it; a longer tau is measured by the mutations
    // on its branch, whatever its ratio to theta.
    const double depth = x[kTau] + x[kT12] + 0.5 * x[kThetaRoot];
    if ((e.atZero[kThetaInner] || (e.base.tied && e.atZero[kThetaRoot])) &&
        e.best.model.isFree(kTau) && x[kTau] < kRidge * depth) {
        e.atZero[kTau] = true;
    }
}

// Starting points of a tied submodel from the closed forms.
std::vector<Point> tiedStarts(const ClosedForm &c, const Submodel &model) {
    std::vector<Point> starts;
    const double tau = model.isFree(kTau) ? tauStart(c) : model.fixed[kTau];
    for (const double phi : kPhiGrid) {
        Parameters x = model.fixed;
        x[kTau] = tau;
        if (model.isFree(kT12) && model.isFree(kThetaRoot)) {
            // At least a theta the module evaluates, for counts without divergence.
            const double s = std::max(sForPhi(c.a12, phi), 4.0 * zeroTheta() / phi);
            x[kT12] = s * (1.0 - phi) * 0.5;
            x[kThetaRoot] = x[kThetaInner] = s * phi;
        } else if (model.isFree(kT12)) {
            const double theta = model.fixed[kThetaRoot];
            const double t12 = 0.375 * (-std::log(c.a12) - std::log1p(4.0 * theta / 3.0));
            x[kT12] = std::max(t12, 1e-3 * theta) * (phi + 0.5);
        } else if (model.isFree(kThetaRoot)) {
            const double t12 = model.fixed[kT12];
            const double theta = 0.75 * (std::exp(-8.0 / 3.0 * t12) / c.a12 - 1.0);
            x[kThetaRoot] = x[kThetaInner] =
                std::max(theta, 1e-3 * (t12 + zeroTheta())) * (phi + 0.5);
        }
        starts.push_back(model.point(x));
    }
    return starts;
}

// The grid of starts: each free parameter at multiples of its scale (tau of
// the closed form, t12 of m12 = -3/8 ln A12, each theta of 2 m12), every
// combination evaluated, and the points no neighbour on the grid exceeds
// returned best first. Several valleys of the likelihood each get a start,
// where a climb from one place would reach the nearest corner only.
constexpr double kTauFactors[] = {0.01, 0.05, 0.2, 0.5, 1.0, 2.0, 5.0};
constexpr double kT12Factors[] = {1e-3, 0.03, 0.2, 0.5, 0.8, 0.95, 1.0};
constexpr double kThetaFactors[] = {1e-3, 0.01, 0.05, 0.2, 0.5, 1.0, 2.0, 5.0, 20.0, 100.0};
constexpr std::size_t kGridClimbs = 4;

std::vector<Point> gridStarts(const Likelihood &data, const ClosedForm &c, const Submodel &model) {
    const double m12 = std::fmax(-0.375 * std::log(c.a12), 1e-8);
    const double tau = tauStart(c);
    std::vector<int> naturals;
    std::vector<std::vector<double>> values;
    for (int i = 0; i < kNaturals; ++i) {
        if (!model.isFreeAxis(i)) {
            continue;
        }
        std::vector<double> v;
        if (i == kTau) {
            for (const double f : kTauFactors) {
                v.push_back(tau * f);
            }
            // With thetaInner at 0 the counts see tau / thetaInner: tau of
            // the order of the least theta keeps incomplete lineage sorting.
            if (!model.isFree(kThetaInner) && model.fixed[kThetaInner] <= zeroTheta()) {
                for (const double f : kTauFactors) {
                    v.push_back(zeroTheta() * f);
                }
                std::sort(v.begin(), v.end());
            }
        } else if (i == kT12) {
            for (const double f : kT12Factors) {
                v.push_back(m12 * f);
            }
        } else {
            for (const double f : kThetaFactors) {
                v.push_back(std::fmax(2.0 * m12 * f, 2.0 * zeroTheta()));
            }
        }
        naturals.push_back(i);
        values.push_back(v);
    }
    const std::size_t d = naturals.size();
    if (d == 0) {
        return {};
    }
    std::size_t total = 1;
    std::vector<std::size_t> stride(d);
    for (std::size_t k = 0; k < d; ++k) {
        stride[k] = total;
        total *= values[k].size();
    }
    std::vector<double> ll(total);
    std::vector<Point> points(total);
    for (std::size_t index = 0; index < total; ++index) {
        Parameters x = model.fixed;
        for (std::size_t k = 0; k < d; ++k) {
            x[naturals[k]] = values[k][(index / stride[k]) % values[k].size()];
        }
        if (model.tied) {
            x[kThetaInner] = x[kThetaRoot];
        }
        points[index] = model.point(x);
        ll[index] = logLikelihoodAt(data, model, points[index]);
    }
    std::vector<std::pair<double, std::size_t>> peaks;
    for (std::size_t index = 0; index < total; ++index) {
        if (!std::isfinite(ll[index])) {
            continue;
        }
        bool peak = true;
        for (std::size_t k = 0; k < d && peak; ++k) {
            const std::size_t at = (index / stride[k]) % values[k].size();
            if (at > 0 && ll[index - stride[k]] > ll[index]) {
                peak = false;
            }
            if (at + 1 < values[k].size() && ll[index + stride[k]] > ll[index]) {
                peak = false;
            }
        }
        if (peak) {
            peaks.emplace_back(ll[index], index);
        }
    }
    std::sort(peaks.begin(), peaks.end(),
              [](const auto &a, const auto &b) { return a.first > b.first; });
    std::vector<Point> starts;
    for (std::size_t i = 0; i < peaks.size() && i < kGridClimbs; ++i) {
        starts.push_back(points[peaks[i].second]);
    }
    return starts;
}

// Starts of a submodel near a known point x: x itself, and for free thetas
// that point with each theta halved and doubled.
std::vector<Point> startsNear(const Submodel &model, Parameters x) {
    for (int i = 0; i < kNaturals; ++i) {
        if (model.isFree(i)) {
            const double floor = i >= kThetaRoot ? 1e-6 : 1e-8;
            x[i] = std::max(x[i], floor * (x[kT12] + x[kThetaRoot] + x[kTau] + 1e-6));
            if (i >= kThetaRoot) {
                x[i] = std::max(x[i], 2.0 * zeroTheta());
            }
        } else {
            x[i] = model.fixed[i];
        }
    }
    if (model.tied) {
        x[kThetaInner] = x[kThetaRoot];
    }
    std::vector<Point> starts{model.point(x)};
    for (const int theta : {kThetaRoot, kThetaInner}) {
        if (!model.tied && model.isFree(theta)) {
            for (const double factor : {0.5, 2.0}) {
                Parameters y = x;
                y[theta] *= factor;
                starts.push_back(model.point(y));
            }
        }
    }
    return starts;
}

// Climbs of the interior of `model` from a face's maximum x: each free
// parameter at 0 in x lifted to a share f of m12 (t12; a theta, of 2 m12;
// tau, of m12) and the free thetas scaled by 1 - f, so that m12 stays near
// its value; the best climb, finished by Newton steps.
constexpr double kReentryShares[] = {0.05, 0.15, 0.4};

Maximum reenter(const Likelihood &data, const Submodel &model, const Parameters &x,
                double gainTolerance) {
    std::vector<Point> starts;
    const double m12 = meanCoalescenceAge(x);
    const double scale = x[kTau] + x[kT12] + x[kThetaRoot];
    for (int i = 0; i < kNaturals; ++i) {
        if (!model.isFreeAxis(i) || x[i] - zeroOf(i) >= kClearOfZero * scale) {
            continue;
        }
        for (const double f : kReentryShares) {
            Parameters y = x;
            for (const int theta : {kThetaRoot, kThetaInner}) {
                if (model.isFree(theta) && theta != i) {
                    y[theta] *= 1.0 - f;
                }
            }
            y[i] = f * (i >= kThetaRoot ? 2.0 * m12 : m12);
            starts.push_back(startsNear(model, y).front());
        }
    }
    if (starts.empty()) {
        return Maximum{};
    }
    return bestOf(data, model, starts, starts.size(), true, gainTolerance);
}

// Whether the submodel has as many free parameters as the merged classes
// have degrees of freedom (one theta, with tau, t12 and theta free, and one
// rate), so that it may fit the counts exactly.
bool mayFitExactly(const Likelihood &data, const Submodel &model) {
    return model.tied && model.size == kMaxFree && data.rates().uniform();
}

// Whether a maximum reaches the bound of an exact fit, the most any
// parameters reach.
bool fitsExactly(const Likelihood &data, const Maximum &m) {
    const double bound = data.mergedBound();
    return m.ok && m.logLikelihood >= bound - (kExactFit + kExactFitRelative * std::fabs(bound));
}

// Whether every free parameter of an interior maximum lies clear of 0
// against the depth of the tree.
bool clearOfZero(const Maximum &m) {
    const Parameters &x = m.x;
    const double scale = x[kTau] + x[kT12] + x[kThetaRoot];
    for (int i = 0; i < kNaturals; ++i) {
        if (m.model.isFreeAxis(i) && !(x[i] - zeroOf(i) >= kClearOfZero * scale)) {
            return false;
        }
    }
    return true;
}

// The maximum within one face (the submodel's interior): climbs from the
// points near the given ones, from the best of the `ridge` starts, and,
// with `grid` (or without a near point), from the closed forms (tied
// thetas) and the peaks of the grid of starts.
Maximum fitFace(const Likelihood &data, const Submodel &model, const std::vector<Parameters> &near,
                bool grid, const std::vector<Parameters> *ridge, double gainTolerance) {
    if (model.size == 0) {
        Maximum m;
        m.model = model;
        m.x = model.parameters(Point{});
        Merged pi{};
        m.ok = data.probabilities(m.x, pi);
        m.logLikelihood = m.ok ? data.logLikelihood(pi) : 0.0;
        return m;
    }
    std::vector<Point> starts;
    std::size_t climbs = 0;
    for (const Parameters &x : near) {
        const std::vector<Point> close = startsNear(model, x);
        starts.insert(starts.end(), close.begin(), close.end());
        climbs += close.size();
    }
    if (ridge != nullptr && !ridge->empty()) {
        for (const Parameters &x : *ridge) {
            starts.push_back(model.point(x));
        }
        ++climbs;
    }
    const ClosedForm c = closedForm(data);
    if (model.tied && (grid || near.empty())) {
        const std::vector<Point> closed = tiedStarts(c, model);
        starts.insert(starts.end(), closed.begin(), closed.end());
        climbs += 2;
    }
    // With one theta and tau, t12 and theta all free the model has as many
    // parameters as the merged classes have degrees of freedom. Where a climb
    // from the closed-form starts fits the counts exactly it has reached the
    // bound no point of any face exceeds, so it is the face's maximum and
    // the grid of starts cannot find another. Otherwise the grid's peaks are
    // climbed as well, and the higher of the two maxima kept.
    if (grid && mayFitExactly(data, model)) {
        const Maximum closest =
            bestOf(data, model, starts, std::max<std::size_t>(climbs, 1), true, gainTolerance);
        if (fitsExactly(data, closest)) {
            return closest;
        }
        const std::vector<Point> peaks = gridStarts(data, c, model);
        Maximum best = bestOf(data, model, peaks, peaks.size(), true, gainTolerance);
        if (closest.ok && (!best.ok || closest.logLikelihood >= best.logLikelihood)) {
            best = closest;
        }
        best.iterations += closest.iterations;
        return best;
    }
    if (grid) {
        const std::vector<Point> peaks = gridStarts(data, c, model);
        starts.insert(starts.end(), peaks.begin(), peaks.end());
        climbs += peaks.size();
    }
    // The closed-form starts assume one rate: with rates that vary among
    // sites every start is climbed.
    if (!data.rates().uniform()) {
        climbs = starts.size();
    }
    // The estimate's climbs end with Newton steps; a profile's, from the
    // neighbouring point, need not.
    return bestOf(data, model, starts, std::max<std::size_t>(climbs, 1), grid, gainTolerance);
}

// With one theta, whether taxa 1 and 2 differ at a site depends on t12 and
// theta alone (their coalescence runs at the one rate whatever tau does):
// on a face whose only free parameter is tau, the classes where they differ,
// yxx, xyx and xyz, share one probability d12 at every point, xxx and xxy
// the rest. No point of the face fits better than the multinomial with that
// one constraint, whose maximum splits 1 - d12 between xxx and xxy and d12
// between the pair classes (yxx and xyx at one p) and xyz in the
// proportions of their counts. This is the bound sum_k n_k log p_k there.
double pairDistanceBound(const Likelihood &data, double d12) {
    const Counts &n = data.counts();
    const double same = n[0] + n[1];
    const double pairs = n[2] + n[3];
    const double differ = pairs + n[4];
    auto nLogP = [](double count, double p) { return count > 0.0 ? count * std::log(p) : 0.0; };
    return nLogP(n[0], (1.0 - d12) * n[0] / same) + nLogP(n[1], (1.0 - d12) * n[1] / same) +
           nLogP(pairs, d12 * pairs / (2.0 * differ)) + nLogP(n[4], d12 * n[4] / differ);
}

// Whether a face of one theta moves tau alone, so that the pair distance
// d12 is the same at every point of it; d12 then from the model at one.
bool fixedPairDistance(const Likelihood &data, const Submodel &model, double &d12) {
    if (!model.tied) {
        return false;
    }
    for (int i = 0; i < model.size; ++i) {
        if (model.coordinates[i] != Coordinate::LogTau) {
            return false;
        }
    }
    Merged pi{};
    if (!data.probabilities(model.parameters(Point{}), pi)) {
        return false;
    }
    d12 = pi[2] + pi[3];
    return true;
}

// With tau at 0 the tree is a star: the model gives xxy, yxx and xyx one
// probability p, and no parameters at tau = 0 fit better than the
// multinomial with that one constraint, whose maximum has p = (n_xxy +
// n_yxx + n_xyx) / 3n and the other classes at their frequencies. This is
// the bound sum_k n_k log p_k at those p.
double starTreeBound(const Likelihood &data) {
    const Counts &n = data.counts();
    const double total = data.sites();
    const double pairs = n[1] + n[2] + n[3];
    auto nLogP = [](double count, double p) { return count > 0.0 ? count * std::log(p) : 0.0; };
    return nLogP(n[0], n[0] / total) + nLogP(pairs, pairs / (3.0 * total)) +
           nLogP(n[4], n[4] / total);
}

// The submodel's free axes (a tied theta once), in order; face masks count
// their bits over these.
std::vector<int> freeAxes(const Submodel &base) {
    std::vector<int> naturals;
    for (int i = 0; i < kNaturals; ++i) {
        if (base.isFreeAxis(i)) {
            naturals.push_back(i);
        }
    }
    return naturals;
}

int bitCount(unsigned mask) {
    int count = 0;
    for (; mask != 0; mask &= mask - 1) {
        ++count;
    }
    return count;
}

// The order faces are fitted in: by the number of parameters at 0, and
// every face with tau at 0 (bit `tauBit` 0; -1 where tau is not free) after
// those with tau free. None of the latter starts from one of the former,
// so the order changes no maximum, and the star tree's bound is then
// weighed against the best of them.
std::vector<unsigned> faceOrder(unsigned faces, int tauBit) {
    std::vector<unsigned> order(faces);
    for (unsigned mask = 0; mask < faces; ++mask) {
        order[mask] = mask;
    }
    std::stable_sort(order.begin(), order.end(),
                     [](unsigned a, unsigned b) { return bitCount(a) < bitCount(b); });
    std::stable_partition(order.begin(), order.end(),
                          [&](unsigned mask) { return tauBit != 0 || (mask & 1u) == 0; });
    return order;
}

// A face of one theta that moves tau alone (and so every face it leads to,
// with the same pair distance) cannot come near the best found when the
// bound of its pair distance lies more than `belowBest` below it. Its
// maximum starts no face but the one with tau at 0 as well, a single
// point, so that leaving it out changes no other face; that one is kept
// where the faces with tau at 0 are asked for (`keepTauZero`).
bool pairDistanceRulesOut(const Likelihood &data, const Submodel &model, bool keepTauZero,
                          double bestSoFar, double belowBest) {
    double d12 = 0.0;
    return !keepTauZero && bestSoFar > -std::numeric_limits<double>::infinity() &&
           fixedPairDistance(data, model, d12) &&
           pairDistanceBound(data, d12) < bestSoFar - belowBest;
}

// Two thetas: the interior climbed again from the best maximum (of a face,
// or of the interior where a climb slid to a face) with each parameter at 0
// there lifted off it, the thetas scaled to keep m12, which the counts fix
// closely: a climb that once slid onto the face from a far start may find
// the interior's maximum above it.
void reenterInterior(const Likelihood &data, const Submodel &base, double gainTolerance,
                     Search &search) {
    unsigned bestFace = 0;
    for (unsigned mask = 1; mask < search.faces.size(); ++mask) {
        if (search.faces[mask].ok &&
            search.faces[mask].logLikelihood > search.faces[bestFace].logLikelihood) {
            bestFace = mask;
        }
    }
    const Maximum reentered = reenter(data, base, search.faces[bestFace].x, gainTolerance);
    search.iterations += reentered.iterations;
    if (reentered.ok && reentered.logLikelihood > search.faces[0].logLikelihood) {
        search.faces[0] = reentered;
    }
}

// From the most parameters at 0 to none, a face replaces the one chosen
// only when higher by more than kSameMaximum: a boundary wins over an
// interior point that merely approaches it. The same for the best face
// with tau at 0.
void chooseMaximum(const std::vector<unsigned> &order, int tauBit, Search &search) {
    bool haveTauZero = false;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const Maximum &m = search.faces[*it];
        if (!m.ok) {
            continue;
        }
        if (!search.best.ok || m.logLikelihood > search.best.logLikelihood + kSameMaximum) {
            search.best = m;
            search.face = *it;
        }
        if (tauBit == 0 && (*it & 1u) != 0 &&
            (!haveTauZero || m.logLikelihood > search.tauZero.logLikelihood + kSameMaximum)) {
            search.tauZero = m;
            haveTauZero = true;
        }
    }
}

// The parameters at 0 on the chosen face (a tied theta both).
void markChosenZeros(const Submodel &base, const std::vector<int> &naturals, Search &search) {
    for (std::size_t k = 0; k < naturals.size(); ++k) {
        if ((search.face >> k & 1u) != 0) {
            search.atZero[naturals[k]] = true;
            if (base.tied && naturals[k] == kThetaRoot) {
                search.atZero[kThetaInner] = true;
            }
        }
    }
}

}  // namespace

// Faces are sets of the submodel's free parameters held at 0, as bit masks
// over its free axes (a tied theta counted once). Each face is fitted from
// the maxima of the faces one parameter smaller, so a maximum that a
// parameter's going to 0 reaches is followed onto the face; the chosen
// maximum is the highest (chooseMaximum).
Search maximise(const Likelihood &data, const Submodel &base, const std::vector<Parameters> &near,
                const SearchSettings &settings) {
    Search search;
    const std::vector<int> naturals = freeAxes(base);
    const unsigned faces = 1u << naturals.size();
    const int tauBit = naturals.empty() || naturals[0] != kTau ? -1 : 0;
    const std::vector<unsigned> order = faceOrder(faces, tauBit);
    search.faces.assign(faces, Maximum{});
    double bestSoFar = -std::numeric_limits<double>::infinity();
    bool skipTauZero = false;
    // No face can exceed an interior maximum that fits the counts exactly,
    // and one that lies clear of every face no face ties (a tie, which a
    // face would win, needs a maximum on it): where the faces with tau at 0
    // are not asked for, the search then ends with the interior.
    const bool exactEnds = settings.grid && !settings.tauZeroFaces && mayFitExactly(data, base);
    const double belowBest = kBelowBest + kBelowBestPerSite * data.sites();
    for (const unsigned mask : order) {
        const bool tauZero = tauBit == 0 && (mask & 1u) != 0;
        if (tauZero && mask == 1u && !settings.tauZeroFaces) {
            skipTauZero = starTreeBound(data) < bestSoFar - belowBest;
        }
        if (tauZero && skipTauZero) {
            continue;
        }
        Submodel model = base;
        std::vector<Parameters> from = near;
        for (std::size_t k = 0; k < naturals.size(); ++k) {
            if ((mask >> k & 1u) == 0) {
                continue;
            }
            model = model.with(naturals[k], zeroOf(naturals[k]));
            const Maximum &parent = search.faces[mask & ~(1u << k)];
            if (parent.ok) {
                from.push_back(parent.x);
            }
        }
        if (pairDistanceRulesOut(data, model, settings.tauZeroFaces && tauZero, bestSoFar,
                                 belowBest)) {
            continue;
        }
        search.faces[mask] = fitFace(data, model, from, settings.grid,
                                     mask == 0 ? settings.ridge : nullptr, settings.gainTolerance);
        search.iterations += search.faces[mask].iterations;
        if (search.faces[mask].ok) {
            bestSoFar = std::fmax(bestSoFar, search.faces[mask].logLikelihood);
        }
        if (mask == 0 && exactEnds && fitsExactly(data, search.faces[0]) &&
            clearOfZero(search.faces[0])) {
            break;
        }
    }
    if (settings.grid && !base.tied && search.faces[0].ok) {
        reenterInterior(data, base, settings.gainTolerance, search);
    }
    chooseMaximum(order, tauBit, search);
    markChosenZeros(base, naturals, search);
    return search;
}

double zeroTheta() { return smallestTheta(); }

double zeroOf(int natural) { return natural >= kThetaRoot ? zeroTheta() : 0.0; }

Submodel modeSubmodel(int mode, double fixedValue) {
    Submodel m;
    switch (mode) {
        case TARNWICK_FIT_ONE_THETA:
            m.tied = true;
            m.size = 3;
            m.coordinates = {Coordinate::LogTau, Coordinate::LogS, Coordinate::LogitPhi};
            break;
        case TARNWICK_FIT_FIXED_THETA:
            m.tied = true;
            m.size = 2;
            m.coordinates = {Coordinate::LogTau, Coordinate::LogT12};
            m.fixed[kThetaRoot] = m.fixed[kThetaInner] = fixedValue;
            break;
        case TARNWICK_FIT_FIX_THETA_ROOT:
            m.tied = false;
            m.size = 3;
            m.coordinates = {Coordinate::LogTau, Coordinate::LogT12, Coordinate::LogThetaInner};
            m.fixed[kThetaRoot] = fixedValue;
            break;
        case TARNWICK_FIT_FIX_THETA_INNER:
            m.tied = false;
            m.size = 3;
            m.coordinates = {Coordinate::LogTau, Coordinate::LogT12, Coordinate::LogThetaRoot};
            m.fixed[kThetaInner] = fixedValue;
            break;
        case TARNWICK_FIT_FIX_T12:
            m.tied = false;
            m.size = 3;
            m.coordinates = {Coordinate::LogTau, Coordinate::LogThetaRoot,
                             Coordinate::LogThetaInner};
            m.fixed[kT12] = fixedValue;
            break;
        case TARNWICK_FIT_FIX_TAU:
            m.tied = false;
            m.size = 3;
            m.coordinates = {Coordinate::LogT12, Coordinate::LogThetaRoot,
                             Coordinate::LogThetaInner};
            m.fixed[kTau] = fixedValue;
            break;
        default:
            throw badArgument("mode must be one of the fitting modes 0 to 5");
    }
    return m;
}

Estimate estimate(const Likelihood &data, int mode, double fixedValue, bool tauZeroFaces,
                  const std::vector<Parameters> *from) {
    Estimate e;
    e.base = modeSubmodel(mode, fixedValue);
    closedForm(data);  // refuses counts without a finite estimate
    std::vector<Parameters> near;
    if (from != nullptr) {
        near = *from;
    } else if (!e.base.tied) {
        // The untied modes start from the one-theta estimate too.
        const Estimate one = estimate(data, TARNWICK_FIT_ONE_THETA, 0.0, tauZeroFaces);
        near.push_back(one.best.x);
        e.iterations += one.iterations;
    }
    SearchSettings settings;
    settings.grid = from == nullptr;
    settings.tauZeroFaces = tauZeroFaces;
    const Search search = maximise(data, e.base, near, settings);
    e.iterations += search.iterations;
    e.best = search.best;
    e.tauZero = search.tauZero;
    if (!e.best.ok) {
        throw Failure(TARNWICK_STATUS_NO_ESTIMATE,
                      "no parameters in the accurate region fit these counts");
    }
    markZeros(e, search.atZero);
    return e;
}

double meanCoalescenceAge(const Parameters &x) {
    const double q = x[kThetaInner] > 0.0 ? std::exp(-2.0 * x[kTau] / x[kThetaInner]) : 0.0;
    return x[kT12] + (1.0 - q) * x[kThetaInner] * 0.5 + q * x[kThetaRoot] * 0.5;
}

void meanCoalescenceAgeGradient(const Parameters &x, double (&gradient)[kNaturals]) {
    const double thetaInner = x[kThetaInner];
    const double q = thetaInner > 0.0 ? std::exp(-2.0 * x[kTau] / thetaInner) : 0.0;
    const double spread = (x[kThetaRoot] - thetaInner) * 0.5;
    gradient[kTau] = thetaInner > 0.0 ? spread * (-2.0 * q / thetaInner) : 0.0;
    gradient[kT12] = 1.0;
    gradient[kThetaRoot] = q * 0.5;
    gradient[kThetaInner] =
        (1.0 - q) * 0.5 +
        (thetaInner > 0.0 ? spread * q * 2.0 * x[kTau] / (thetaInner * thetaInner) : 0.0);
}

}  // namespace tarnwick_inference
