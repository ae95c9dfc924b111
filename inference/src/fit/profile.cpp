#include "fit/profile.hpp"

#include <cmath>
#include <limits>

namespace tarnwick_inference {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The search ends this close to the crossing, on the log scale.
constexpr double kLogTolerance = 1e-3;
constexpr int kRootSteps = 30;
// Climbs of the profile start from the neighbouring point, so few steps suffice.
constexpr int kProfileIterations = 12;
constexpr double kLargest = 900.0;
constexpr double kSmallestRelative = 1e-10;
// A free parameter starts a profile climb at least this fraction of the scale.
constexpr double kLifted = 1e-4;

class Profile {
public:
    Profile(const Likelihood &data, const Estimate &e, int natural, double target)
        : data_(data), e_(e), natural_(natural), target_(target) {}

    // l_p(v) - target, the profile maximum at natural = v less the target.
    // The climb starts from the neighbouring point, or the estimate, with
    // each free parameter lifted off 0: on the log scale a parameter at 0
    // has no slope, and could never leave the boundary as v moves.
    double excess(double v, const Point *warm) {
        Submodel model;
        if (natural_ == kMeanAge) {
            if (!e_.base.withMeanAge(v, model)) {
                return -kInfinity;
            }
        } else {
            model = e_.base.with(natural_, v);
        }
        Parameters x = warm != nullptr ? model.parameters(*warm) : e_.best.x;
        if (natural_ == kMeanAge) {
            // The same split of m12 into t12 and theta / 2, at the new m12.
            const double ratio = v / meanCoalescenceAge(x);
            x[kT12] = model.isFree(kT12) ? x[kT12] * ratio : model.fixed[kT12];
            if (model.isFree(kThetaRoot)) {
                x[kThetaRoot] = x[kThetaInner] = x[kThetaRoot] * ratio;
            }
        } else {
            x[natural_] = v;
            if (model.tied && natural_ >= kThetaRoot) {
                x[kThetaRoot] = x[kThetaInner] = v;
            }
        }
        const double scale = x[kTau] + x[kT12] + x[kThetaRoot] + x[kThetaInner];
        for (int i = 0; i < kNaturals; ++i) {
            if (model.isFree(i)) {
                x[i] = std::fmax(x[i], kLifted * scale);
            }
        }
        if (model.tied) {
            x[kThetaInner] = x[kThetaRoot];
        }
        const Point start = model.point(x);
        const Maximum m = climb(data_, model, start, kProfileIterations);
        if (!m.ok) {
            return -kInfinity;
        }
        last_ = m.u;
        return m.logLikelihood - target_;
    }
    const Point &last() const { return last_; }

private:
    const Likelihood &data_;
    const Estimate &e_;
    int natural_;
    double target_;
    Point last_{};
};

// Walks from the estimate (log value `from`, excess >= 0) in `direction`
// with growing steps until the excess turns negative, then narrows the
// crossing by safeguarded false position. Returns the log of the crossing,
// or +-infinity when the walk reaches `limit` first.
double crossing(Profile &profile, double from, double direction, double step, double limit) {
    double inside = from;
    double insideExcess = profile.excess(std::exp(from), nullptr);
    Point warm = profile.last();
    if (!(insideExcess >= 0.0)) {
        return direction * kInfinity;
    }
    double outside = 0.0;
    double outsideExcess = 0.0;
    bool found = false;
    for (int i = 0; i < 60; ++i) {
        double next = inside + direction * step;
        bool last = false;
        if ((direction > 0 && next >= limit) || (direction < 0 && next <= limit)) {
            next = limit;
            last = true;
        }
        const double value = profile.excess(std::exp(next), &warm);
        if (value < 0.0) {
            outside = next;
            outsideExcess = value;
            found = true;
            break;
        }
        warm = profile.last();
        inside = next;
        insideExcess = value;
        if (last) {
            break;
        }
        step *= 2.0;
    }
    if (!found) {
        return direction * kInfinity;
    }
    if (!std::isfinite(outsideExcess)) {
        outsideExcess = -1e3;
    }
    // False position, kept within the middle four fifths of the bracket so
    // that a profile far steeper on one side than the other still narrows
    // the bracket by a fifth or more at every step.
    for (int i = 0; i < kRootSteps && std::fabs(outside - inside) > kLogTolerance; ++i) {
        double t = insideExcess / (insideExcess - outsideExcess);
        t = std::isfinite(t) ? std::fmin(std::fmax(t, 0.1), 0.9) : 0.5;
        const double next = inside + t * (outside - inside);
        const double value = profile.excess(std::exp(next), &warm);
        if (value >= 0.0) {
            inside = next;
            insideExcess = value;
            warm = profile.last();
        } else {
            outside = next;
            outsideExcess = std::isfinite(value) ? value : -1e3;
        }
    }
    return 0.5 * (inside + outside);
}

}  // namespace

Interval profileInterval(const Likelihood &data, const Estimate &e, int natural, double critical,
                         double logScale) {
    Profile profile(data, e, natural, e.best.logLikelihood - 0.5 * critical);
    const Parameters x = reported(e.best, e.atZero);
    const double scale = x[kTau] + x[kT12] + x[kThetaRoot] + x[kThetaInner];
    const double estimate = natural == kMeanAge ? meanCoalescenceAge(e.best.x) : x[natural];
    const bool atBoundary = natural == kMeanAge ? !(estimate > 0.0) : e.atZero[natural];
    double step = std::isfinite(logScale) ? std::fmin(std::fmax(logScale, 0.05), 2.0) : 0.5;
    const double smallest = std::log(
        std::fmax(kSmallestRelative * scale, natural >= kThetaRoot ? zeroTheta() * 2.0 : 1e-300));
    const double largest = std::log(kLargest);
    Interval interval{0.0, kInfinity};
    if (atBoundary) {
        // From the boundary only upwards: start where the parameter is small
        // against the scale of the other parameters.
        interval.upper = std::exp(crossing(profile, smallest, 1.0, 1.0, largest));
        return interval;
    }
    const double from = std::log(estimate);
    const double up = crossing(profile, from, 1.0, step, largest);
    const double down = crossing(profile, from, -1.0, step, smallest);
    interval.upper = std::exp(up);
    interval.lower = down == -kInfinity ? 0.0 : std::exp(down);
    return interval;
}

}  // namespace tarnwick_inference
