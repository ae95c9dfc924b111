#include "fit/profile.hpp"

#include <cmath>
#include <limits>
#include <vector>

namespace tarnwick_inference {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Each end is solved until the profile is within kExcessTolerance of the
// target, or the bracket narrower than kLogTolerance on the log scale.
constexpr double kExcessTolerance = 1e-7;
constexpr double kLogTolerance = 1e-10;
constexpr int kRootSteps = 60;
constexpr int kWalkSteps = 60;
// A profile point needs the maximum's value alone: its climbs end once a
// step promises less than this, far below kExcessTolerance.
constexpr double kGainTolerance = 1e-10;
// A branch's climb takes at most this many steps from the point before:
// its value need only be a lower bound of the profile, and the full search
// at the crossing it leads to decides.
constexpr int kBranchIterations = 3;
// A free parameter a branch's climb leaves below this fraction of the
// tree's depth has gone to its face.
constexpr double kBranchNegligible = 1e-4;
// An end walks along the branches of at most this many faces before it
// walks the full profile.
constexpr int kFaceRounds = 3;
constexpr double kLargest = 900.0;
constexpr double kSmallestRelative = 1e-10;
// An excess of minus infinity (no maximum found) counts as this far below
// the target when the next point is interpolated.
constexpr double kLostExcess = -1e3;
// Each step of the walk aims this much beyond the crossing it predicts, so
// that the point it reaches brackets the crossing closely.
constexpr double kAimBeyond = 1.2;

// Splits of s = 2 t12 + theta between t12 and theta tried at each profile
// point, as phi = theta / s.
constexpr double kRidgePhis[] = {0.05, 0.25, 0.5, 0.75, 0.95};

// With one theta free beside t12, the data fix s = 2 t12 + theta far better
// than its split phi, and as the profiled value moves the maximum can slide
// far along that ridge, or into another valley of it, in one step: a climb
// from the neighbouring point alone may then end on the wrong side. Starts
// along the ridge through x (its s, at each phi of kRidgePhis) go with it.
std::vector<Parameters> ridgeStarts(const Submodel &model, const Parameters &x) {
    std::vector<Parameters> starts;
    bool phiFree = false;
    for (int i = 0; i < model.size; ++i) {
        phiFree = phiFree || model.coordinates[i] == Coordinate::LogitPhi;
    }
    if (!model.tied || !phiFree) {
        return starts;
    }
    const double s = model.fixedS > 0.0 ? model.fixedS : 2.0 * x[kT12] + x[kThetaRoot];
    for (const double phi : kRidgePhis) {
        Parameters y = x;
        y[kT12] = s * (1.0 - phi) * 0.5;
        y[kThetaRoot] = y[kThetaInner] = std::fmax(s * phi, 2.0 * zeroTheta());
        starts.push_back(y);
    }
    return starts;
}

// One point of the profile as the walk meets it: the log of the profiled
// value, the excess of the profile over the target there, the maximum's
// parameters, from which the next point climbs, and the parameters held at
// 0 on its face.
struct ProfilePoint {
    double at;
    double excess;
    Parameters x;
    Zeros zeros;
};

class Profile {
public:
    Profile(const Likelihood &data, const Estimate &e, int natural, double half,
            ProfileMaxima *maxima)
        : data_(data),
          e_(e),
          natural_(natural),
          half_(half),
          target_(e.best.logLikelihood - half),
          maxima_(maxima) {}

    // The profile at exp(at), climbed from `warm`, kept in the maxima: with
    // `exact` the full search of l_p(v); else the branch of warm's face, one
    // climb with the parameters at 0 there held at 0, whose value is that of
    // a point at v and so never above l_p(v).
    ProfilePoint at(double at, const ProfilePoint &warm, bool exact) {
        const double v = std::exp(at);
        ProfilePoint p{at, -kInfinity, {}, warm.zeros};
        const double logLikelihood = exact ? search(v, warm.x, p) : branch(v, warm.x, p);
        if (maxima_ != nullptr) {
            maxima_->entries.push_back(
                {v, std::isfinite(logLikelihood), exact, logLikelihood, p.x, p.zeros});
        }
        p.excess = logLikelihood - target_;
        return p;
    }

    // g = sqrt(2 (l_max - l_p)) - sqrt(critical), with l_max - l_p =
    // critical / 2 - excess: the signed root of the profile deviance less
    // its critical value. Near a regular maximum g grows almost linearly
    // with log v (exactly so for a quadratic profile), where the excess
    // bends away as a parabola, so lines through values of g land next to
    // the crossing.
    double root(double excess) const {
        const double e = std::isfinite(excess) ? excess : kLostExcess;
        return std::sqrt(std::fmax(0.0, 2.0 * (half_ - e))) - std::sqrt(2.0 * half_);
    }
    double target() const { return target_; }

private:
    // l_p(v): the maximum over every other free parameter at natural = v,
    // minus infinity where none is found. The others are re-maximised in
    // full: the interior and every face where some of them are 0 (a
    // nuisance parameter may reach 0, or leave it, as v moves), each climbed
    // from the neighbouring profile point `warm` carried to v, from the
    // maxima of the faces next to it and, in the interior, from the best of
    // the starts along the ridge of t12 and theta; with two thetas, whose
    // likelihood has several valleys (thetaRoot at 0 in one, near its truth
    // in another), from the grid of starts too.
    double search(double v, const Parameters &warm, ProfilePoint &at) {
        Submodel model;
        Parameters x{};
        if (!profiled(v, warm, model, x)) {
            return -kInfinity;
        }
        const std::vector<Parameters> ridge = ridgeStarts(model, x);
        SearchSettings settings;
        settings.grid = !model.tied;
        settings.tauZeroFaces = false;
        settings.ridge = &ridge;
        settings.gainTolerance = kGainTolerance;
        const Search search = maximise(data_, model, {x}, settings);
        if (!search.best.ok) {
            return -kInfinity;
        }
        at.x = search.best.x;
        at.zeros = search.atZero;
        return search.best.logLikelihood;
    }

    // The climb of the face `at.zeros` alone, from `warm` carried to v.
    // Where it carries a free parameter down to next to nothing against the
    // tree (the branch's maximum has reached a face, which a climb on the
    // log scale only crawls towards), the face with that parameter at 0 is
    // climbed too, and the better of the two kept, with its face.
    double branch(double v, const Parameters &warm, ProfilePoint &at) {
        Submodel model;
        Parameters x{};
        if (!profiled(v, warm, model, x)) {
            return -kInfinity;
        }
        model = onFace(model, at.zeros);
        Maximum m = climb(data_, model, model.point(x), {kBranchIterations, false, kGainTolerance});
        if (!m.ok) {
            return -kInfinity;
        }
        const double scale = m.x[kTau] + m.x[kT12] + m.x[kThetaRoot];
        for (int i = 0; i < kNaturals; ++i) {
            if (!model.isFreeAxis(i) || !(m.x[i] - zeroOf(i) < kBranchNegligible * scale)) {
                continue;
            }
            Zeros zeros = at.zeros;
            zeros[i] = true;
            if (model.tied && i == kThetaRoot) {
                zeros[kThetaInner] = true;
            }
            const Submodel face = onFace(model, zeros);
            const Maximum f =
                climb(data_, face, face.point(m.x), {kBranchIterations, false, kGainTolerance});
            if (f.ok && f.logLikelihood >= m.logLikelihood) {
                m = f;
                at.zeros = zeros;
            }
            break;
        }
        at.x = m.x;
        return m.logLikelihood;
    }

    // The submodel with the parameters of `zeros` held at 0 (a theta at the
    // least theta).
    static Submodel onFace(Submodel model, const Zeros &zeros) {
        for (int i = 0; i < kNaturals; ++i) {
            if (zeros[i] && model.isFreeAxis(i)) {
                model = model.with(i, zeroOf(i));
            }
        }
        return model;
    }

    // The submodel at natural = v, and `warm` carried to it: m12 with the
    // same split into t12 and theta / 2.
    bool profiled(double v, const Parameters &warm, Submodel &model, Parameters &x) const {
        if (natural_ == kMeanAge) {
            if (!e_.base.withMeanAge(v, model)) {
                return false;
            }
        } else {
            model = e_.base.with(natural_, v);
        }
        x = warm;
        if (natural_ == kMeanAge) {
            const double ratio = v / meanCoalescenceAge(x);
            x[kT12] = model.isFree(kT12) ? x[kT12] * ratio : model.fixed[kT12];
            if (model.isFree(kThetaRoot)) {
                x[kThetaRoot] = x[kThetaInner] = x[kThetaRoot] * ratio;
            }
        }
        return true;
    }

    const Likelihood &data_;
    const Estimate &e_;
    int natural_;
    double half_;
    double target_;
    ProfileMaxima *maxima_;
};

// The next point between the bracket's ends (g < 0 inside, g > 0
// outside): the secant through the last two points met where it falls
// inside the bracket (superlinear where g is smooth), else false position
// on the ends, the end kept twice halved (Illinois); and the middle where
// two steps running left more than half the bracket, so that it shrinks at
// least as fast as by bisection, every other step.
class Bracket {
public:
    Bracket(const Profile &profile, const ProfilePoint &inside, const ProfilePoint &outside)
        : profile_(profile),
          inside_(inside),
          outside_(outside),
          insideRoot_(profile.root(inside.excess)),
          outsideRoot_(profile.root(outside.excess)),
          last_{inside.at, insideRoot_},
          newest_{outside.at, outsideRoot_} {}

    double next() const {
        const double width = outside_.at - inside_.at;
        // Two steps that left more than half the bracket, as where the
        // profile is flat and then falls steeply: bisect.
        if (std::fabs(width) > 0.5 * widths_[0]) {
            return inside_.at + 0.5 * width;
        }
        const double slope = (newest_.root - last_.root) / (newest_.at - last_.at);
        if (std::isfinite(slope) && slope != 0.0) {
            const double secant = newest_.at - newest_.root / slope;
            const double t = (secant - inside_.at) / width;
            if (t > 0.0 && t < 1.0) {
                return secant;
            }
        }
        double t = insideWeight_ * insideRoot_ /
                   (insideWeight_ * insideRoot_ - outsideWeight_ * outsideRoot_);
        t = std::isfinite(t) ? std::fmin(std::fmax(t, 1e-3), 1.0 - 1e-3) : 0.5;
        return inside_.at + t * width;
    }

    void take(const ProfilePoint &p) {
        widths_[0] = widths_[1];
        widths_[1] = width();
        const double root = profile_.root(p.excess);
        last_ = newest_;
        newest_ = {p.at, root};
        if (p.excess > 0.0) {
            inside_ = p;
            insideRoot_ = root;
            insideWeight_ = 1.0;
            outsideWeight_ *= kept_ == -1 ? 0.5 : 1.0;
            kept_ = -1;
        } else {
            outside_ = p;
            outsideRoot_ = root;
            outsideWeight_ = 1.0;
            insideWeight_ *= kept_ == 1 ? 0.5 : 1.0;
            kept_ = 1;
        }
    }

    const ProfilePoint &inside() const { return inside_; }
    double width() const { return std::fabs(outside_.at - inside_.at); }
    double middle() const { return 0.5 * (inside_.at + outside_.at); }

private:
    struct Seen {
        double at;
        double root;
    };
    const Profile &profile_;
    ProfilePoint inside_;
    ProfilePoint outside_;
    double insideRoot_;
    double outsideRoot_;
    double insideWeight_ = 1.0;
    double outsideWeight_ = 1.0;
    int kept_ = 0;  // which end stayed twice: +1 inside, -1 outside
    // The bracket's width two steps before and one step before.
    double widths_[2] = {kInfinity, kInfinity};
    Seen last_;
    Seen newest_;
};

// Walks from `from` (excess >= 0) in `direction` until the excess turns
// negative, then narrows the bracket until the excess is within
// kExcessTolerance of 0. Each step of the walk aims kAimBeyond past the
// crossing that the line through the last two values of g predicts: the
// first from `step` (the critical value's multiple of the log's Wald
// error), the others no more than twice as long as the one before, as where
// the profile is flat (`before`, where given, is the point before `from`).
// With `exact` every point is l_p(v); else a point of the branch of the
// face the walk starts on, a lower bound of l_p(v). Points met before
// (`known`, by other walks) set out the first bracket where they can: any
// above the target as the inside end (a lower bound above it puts l_p there
// too), only values of l_p itself below it as the outside end (below the
// target l_p puts every branch there). Returns the crossing (its log value,
// excess, maximum and face), at +-infinity when the walk reaches `limit`
// first.
ProfilePoint crossing(Profile &profile, const ProfilePoint &from, double direction, double step,
                      double limit, const ProfileMaxima *known, bool exact,
                      const ProfilePoint *before = nullptr) {
    const ProfilePoint beyond{direction * kInfinity, 0.0, from.x, from.zeros};
    ProfilePoint inside = from;
    ProfilePoint previous = before != nullptr ? *before : from;
    ProfilePoint outside{};
    bool found = false;
    if (known != nullptr) {
        // The farthest point inside, the one before it, and the nearest
        // beyond them.
        auto distance = [&](double at) { return (at - from.at) * direction; };
        auto pointOf = [&](const ProfileMaxima::Entry &m) {
            const double excess = m.ok ? m.logLikelihood - profile.target() : -kInfinity;
            return ProfilePoint{std::log(m.v), excess, m.at, m.zeros};
        };
        for (const ProfileMaxima::Entry &m : known->entries) {
            const ProfilePoint p = pointOf(m);
            if (p.excess >= 0.0 && distance(p.at) > distance(inside.at)) {
                previous = inside;
                inside = p;
            }
        }
        double nearest = kInfinity;
        for (const ProfileMaxima::Entry &m : known->entries) {
            const ProfilePoint p = pointOf(m);
            if (m.exact && p.excess < 0.0 && distance(p.at) > distance(inside.at) &&
                distance(p.at) < nearest) {
                nearest = distance(p.at);
                outside = p;
                found = true;
            }
        }
    }
    for (int i = 0; i < kWalkSteps && !found; ++i) {
        double length = step;
        if (inside.at != previous.at) {
            const double slope = (profile.root(inside.excess) - profile.root(previous.excess)) /
                                 (inside.at - previous.at);
            const double aim = -profile.root(inside.excess) / (slope * direction);
            const double last = std::fabs(inside.at - previous.at);
            length = aim > 0.0 && std::isfinite(aim) ? std::fmin(kAimBeyond * aim, 2.0 * last)
                                                     : 2.0 * last;
        }
        double next = inside.at + direction * length;
        const bool atLimit = direction > 0 ? next >= limit : next <= limit;
        if (atLimit) {
            next = limit;
        }
        const ProfilePoint p = profile.at(next, inside, exact);
        if (std::fabs(p.excess) <= kExcessTolerance) {
            return p;
        }
        if (!(p.excess > 0.0)) {
            outside = p;
            found = true;
            break;
        }
        previous = inside;
        inside = p;
        if (atLimit) {
            break;
        }
    }
    if (!found) {
        return beyond;
    }
    Bracket bracket(profile, inside, outside);
    for (int i = 0; i < kRootSteps && bracket.width() > kLogTolerance; ++i) {
        const double next = bracket.next();
        const ProfilePoint p = profile.at(next, bracket.inside(), exact);
        if (std::fabs(p.excess) <= kExcessTolerance) {
            return p;
        }
        bracket.take(p);
    }
    return {bracket.middle(), 0.0, bracket.inside().x, bracket.inside().zeros};
}

// One end of the interval: the crossing of the branch of the estimate's
// face, walked with one climb a point, then l_p itself there. Where that is
// the target too the end stands: l_p is above the target at every point
// walked before it, since the branch is. Where l_p lies higher (another
// face, or another valley, has overtaken the estimate's) the walk goes on
// from there along the branch of the face l_p has there, its first step
// aimed by the line through the estimate and that point, for a few faces
// at most, and then with l_p itself; where l_p lies lower, l_p is walked
// afresh from the estimate. A branch that stays above the target up to the
// limit puts l_p there too.
double intervalEnd(Profile &profile, const ProfilePoint &top, double direction, double step,
                   double limit, const ProfileMaxima *known) {
    ProfilePoint from = top;
    for (int round = 0; round < kFaceRounds; ++round) {
        const ProfilePoint end =
            crossing(profile, from, direction, step, limit, known, false, &top);
        if (!std::isfinite(end.at)) {
            return end.at;
        }
        const ProfilePoint exact = profile.at(end.at, end, true);
        if (std::fabs(exact.excess) <= kExcessTolerance) {
            return end.at;
        }
        if (!(exact.excess > 0.0)) {
            return crossing(profile, top, direction, step, limit, known, true).at;
        }
        from = exact;
    }
    return crossing(profile, from, direction, step, limit, known, true, &top).at;
}

}  // namespace

Interval profileInterval(const Likelihood &data, const Estimate &e, int natural, double critical,
                         double logScale, ProfileMaxima *maxima,
                         const std::function<bool(double)> *settles) {
    const double half = 0.5 * critical;
    Profile profile(data, e, natural, half, maxima);
    const Parameters x = e.best.x;
    const double scale = x[kTau] + x[kT12] + x[kThetaRoot] + x[kThetaInner];
    const double estimate = natural == kMeanAge ? meanCoalescenceAge(e.best.x) : x[natural];
    const bool atBoundary = natural == kMeanAge ? !(estimate > 0.0) : e.atZero[natural];
    const double step = std::isfinite(logScale)
                            ? std::fmin(std::fmax(std::sqrt(critical) * logScale, 0.05), 2.0)
                            : 0.5;
    const double smallest = std::log(
        std::fmax(kSmallestRelative * scale, natural >= kThetaRoot ? zeroTheta() * 2.0 : 1e-300));
    const double largest = std::log(kLargest);
    Interval interval{0.0, kInfinity};
    if (atBoundary) {
        // From the boundary only upwards: start where the parameter is small
        // against the scale of the other parameters.
        const ProfilePoint low = profile.at(smallest, {0.0, 0.0, x, e.atZero}, true);
        if (low.excess >= 0.0) {
            interval.upper = std::exp(crossing(profile, low, 1.0, 1.0, largest, nullptr, true).at);
        }
        return interval;
    }
    // The profile at the estimate is the maximum itself.
    const ProfilePoint top{std::log(estimate), half, x, e.atZero};
    const double up = intervalEnd(profile, top, 1.0, step, largest, maxima);
    interval.upper = std::exp(up);
    if (settles != nullptr && (*settles)(interval.upper)) {
        interval.lower = std::numeric_limits<double>::quiet_NaN();
        return interval;
    }
    const double down = intervalEnd(profile, top, -1.0, step, smallest, maxima);
    interval.lower = down == -kInfinity ? 0.0 : std::exp(down);
    return interval;
}

}  // namespace tarnwick_inference
