#include "fit/profile.hpp"

#include <cmath>
#include <cstring>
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
constexpr double kLargest = 900.0;
constexpr double kSmallestRelative = 1e-10;

class Profile {
public:
    Profile(const Likelihood &data, const Estimate &e, int natural, double target,
            ProfileMaxima *maxima)
        : data_(data), e_(e), natural_(natural), target_(target), maxima_(maxima) {}

    // l_p(v) - target, minus infinity where no maximum is found: that of a
    // maximum found before at the same value from the same start (compared
    // to the bit), else of a new search, kept.
    double excess(double v, const Parameters *warm) {
        if (maxima_ == nullptr) {
            return excessOf(search(v, warm));
        }
        for (const ProfileMaxima::Entry &m : maxima_->entries) {
            if (sameBits(m.v, v) && m.warm == (warm != nullptr) &&
                (warm == nullptr || sameBits(m.from, *warm))) {
                if (!m.ok) {
                    return -kInfinity;
                }
                last_ = m.at;
                return m.logLikelihood - target_;
            }
        }
        const Found found = search(v, warm);
        maxima_->entries.push_back({v, warm != nullptr, warm != nullptr ? *warm : Parameters{},
                                    found.ok, found.logLikelihood, last_});
        return excessOf(found);
    }
    const Parameters &last() const { return last_; }

private:
    struct Found {
        bool ok;
        double logLikelihood;
    };
    double excessOf(const Found &found) const {
        return found.ok ? found.logLikelihood - target_ : -kInfinity;
    }
    template <typename T>
    static bool sameBits(const T &a, const T &b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    }

    // l_p(v): the maximum over every other free parameter at natural = v.
    // The others are re-maximised in full:
    // the interior and every face where some of them are 0 (a nuisance
    // parameter may reach 0, or leave it, as v moves), each climbed from
    // the neighbouring profile point (the estimate, carried to v, at the
    // first) and from the maxima of the faces next to it; with two thetas,
    // whose likelihood has several valleys (thetaRoot at 0 in one, near its
    // truth in another), from the grid of starts too.
    Found search(double v, const Parameters *warm) {
        Submodel model;
        if (natural_ == kMeanAge) {
            if (!e_.base.withMeanAge(v, model)) {
                return {false, -kInfinity};
            }
        } else {
            model = e_.base.with(natural_, v);
        }
        std::vector<Parameters> near;
        for (const Parameters *from : {warm != nullptr ? warm : &e_.best.x}) {
            Parameters x = *from;
            if (natural_ == kMeanAge) {
                // The same split of m12 into t12 and theta / 2, at the new m12.
                const double ratio = v / meanCoalescenceAge(x);
                x[kT12] = model.isFree(kT12) ? x[kT12] * ratio : model.fixed[kT12];
                if (model.isFree(kThetaRoot)) {
                    x[kThetaRoot] = x[kThetaInner] = x[kThetaRoot] * ratio;
                }
            }
            near.push_back(x);
        }
        const Search search = maximise(data_, model, near, !model.tied, false);
        if (!search.best.ok) {
            return {false, -kInfinity};
        }
        last_ = search.best.x;
        return {true, search.best.logLikelihood};
    }

    const Likelihood &data_;
    const Estimate &e_;
    int natural_;
    double target_;
    ProfileMaxima *maxima_;
    Parameters last_{};
};

// Walks from the estimate (log value `from`, excess >= 0) in `direction`
// with growing steps until the excess turns negative, then solves for the
// crossing by false position with the Illinois correction (superlinear,
// the bracket kept) until the excess is within kExcessTolerance of 0.
// Returns the log of the crossing, or +-infinity when the walk reaches
// `limit` first.
double crossing(Profile &profile, double from, double direction, double step, double limit) {
    double inside = from;
    double insideExcess = profile.excess(std::exp(from), nullptr);
    Parameters warm = profile.last();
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
    int kept = 0;  // which end stayed twice: +1 inside, -1 outside
    for (int i = 0; i < kRootSteps && std::fabs(outside - inside) > kLogTolerance; ++i) {
        double t = insideExcess / (insideExcess - outsideExcess);
        t = std::isfinite(t) ? std::fmin(std::fmax(t, 1e-3), 1.0 - 1e-3) : 0.5;
        const double next = inside + t * (outside - inside);
        const double value = profile.excess(std::exp(next), &warm);
        if (std::fabs(value) <= kExcessTolerance) {
            return next;
        }
        if (value > 0.0) {
            inside = next;
            insideExcess = value;
            warm = profile.last();
            outsideExcess *= kept == -1 ? 0.5 : 1.0;
            kept = -1;
        } else {
            outside = next;
            outsideExcess = std::isfinite(value) ? value : -1e3;
            insideExcess *= kept == 1 ? 0.5 : 1.0;
            kept = 1;
        }
    }
    return 0.5 * (inside + outside);
}

}  // namespace

Interval profileInterval(const Likelihood &data, const Estimate &e, int natural, double critical,
                         double logScale, ProfileMaxima *maxima) {
    Profile profile(data, e, natural, e.best.logLikelihood - 0.5 * critical, maxima);
    const Parameters x = e.best.x;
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
