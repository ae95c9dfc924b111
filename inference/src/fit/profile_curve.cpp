// The profile deviance of one parameter at given values, for drawing the
// profile curve: 2 (l_max - l_p(v)) at each v.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/report.hpp"
#include "fit/estimate.hpp"
#include "fit/fit.hpp"
#include "fit/profile.hpp"
#include "fit/scoring.hpp"
#include "model/likelihood.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_inference {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A free parameter starts a climb at least this fraction of the scale of
// the parameters: on the log scale a parameter at 0 has no slope.
constexpr double kLifted = 1e-4;
// Splits phi = theta / (2 t12 + theta) tried as starts where the split is
// free: along it the likelihood is flat, and a climb from one split may
// stop far from the best one.
constexpr double kPhiStarts[] = {0.05, 0.25, 0.5, 0.75, 0.95};

// l_p(v), the maximum over the other free parameters with one held at v.
// Each value's climbs start from the previous value's maximum and from the
// estimate, and the better maximum is kept: along a sorted grid the warm
// start follows the ridge, and the estimate's start recovers where the
// previous maximum had settled on a boundary the next value leaves.
class ProfileCurve {
public:
    ProfileCurve(const Likelihood &data, const Estimate &e, int natural)
        : data_(data), e_(e), natural_(natural) {}

    double at(double v) {
        Submodel model;
        if (!held(v, model)) {
            return kNaN;
        }
        std::vector<Parameters> froms = {e_.best.x};
        if (warm_) {
            froms.push_back(warmX_);
        }
        if (splitFree(model)) {
            const Parameters x = froms.back();
            const double s = 2.0 * x[kT12] + x[kThetaRoot];
            for (const double phi : kPhiStarts) {
                Parameters split = x;
                split[kT12] = (1.0 - phi) * s / 2.0;
                split[kThetaRoot] = split[kThetaInner] = phi * s;
                froms.push_back(split);
            }
        }
        Maximum best;
        for (const Parameters &from : froms) {
            const Maximum m = climb(data_, model, start(model, v, from));
            if (m.ok && (!best.ok || m.logLikelihood > best.logLikelihood)) {
                best = m;
            }
        }
        if (!best.ok) {
            return kNaN;
        }
        warm_ = true;
        warmX_ = best.x;
        return best.logLikelihood;
    }

private:
    static bool splitFree(const Submodel &model) {
        for (int i = 0; i < model.size; ++i) {
            if (model.coordinates[i] == Coordinate::LogitPhi) {
                return true;
            }
        }
        return false;
    }

    // The submodel with the parameter held at v; false where it cannot be.
    bool held(double v, Submodel &model) const {
        const bool theta = natural_ == kThetaRoot || natural_ == kThetaInner;
        if (!std::isfinite(v) || v < 0.0 || (theta && !(v > 0.0))) {
            return false;
        }
        if (natural_ == kMeanAge) {
            return v > 0.0 && e_.base.withMeanAge(v, model);
        }
        model = e_.base.with(natural_, v);
        return true;
    }

    // The parameters of `from` moved to v: m12 rescales the split of t12 and
    // theta / 2, any other parameter takes v; every free one is lifted off 0.
    Point start(const Submodel &model, double v, Parameters x) const {
        if (natural_ == kMeanAge) {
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
        return model.point(x);
    }

    const Likelihood &data_;
    const Estimate &e_;
    int natural_;
    bool warm_ = false;
    Parameters warmX_{};
};

// The natural parameter (or kMeanAge) that TARNWICK_PARAM_* `parameter`
// names in the fit `e`; a bad argument where it is not free there.
int profiledNatural(const Estimate &e, int parameter) {
    static const char *const kNames[] = {"tau", "t12", "thetaRoot", "thetaInner", "m12"};
    if (parameter < TARNWICK_PARAM_TAU || parameter > TARNWICK_PARAM_M12) {
        throw badArgument("parameter must be a parameter index from 0 to 4, not " +
                          std::to_string(parameter));
    }
    if (parameter == TARNWICK_PARAM_M12) {
        Submodel probe;
        if (!e.base.withMeanAge(meanCoalescenceAge(e.best.x), probe)) {
            throw badArgument(
                "m12 is profiled in the one-theta and fixed-theta modes with t12 "
                "free only");
        }
        return kMeanAge;
    }
    const int natural = e.base.tied && parameter == kThetaInner ? kThetaRoot : parameter;
    if (!e.base.isFree(natural)) {
        throw badArgument(std::string(kNames[parameter]) + " is not free in this mode");
    }
    return natural;
}

void checkMode(int mode, double fixedValue) {
    if (mode < TARNWICK_FIT_ONE_THETA || mode > TARNWICK_FIT_FIX_TAU) {
        throw badArgument("mode must be a fitting mode from 0 to 5, not " + std::to_string(mode));
    }
    const bool theta = mode >= TARNWICK_FIT_FIXED_THETA && mode <= TARNWICK_FIT_FIX_THETA_INNER;
    if (mode != TARNWICK_FIT_ONE_THETA &&
        (!std::isfinite(fixedValue) || (theta ? !(fixedValue > 0.0) : fixedValue < 0.0))) {
        throw badArgument(std::string("the fixed value must be finite and ") +
                          (theta ? "> 0" : ">= 0") + ", not " + numberText(fixedValue));
    }
}

}  // namespace

// The profile entries' one body: the deviance under the rate model `rates`
// (one rate: the module's probabilities).
void profileEntry(const int *blockCount, const double *counts, const int *mode,
                  const double *fixedValue, const int *parameter, const int *n,
                  const double *values, const RateModel *rates, double *deviance, double *maximum,
                  int *status, char *message, const int *messageSize) {
    Report report(status, message, messageSize);
    report.run([&] {
        if (mode == nullptr || fixedValue == nullptr || parameter == nullptr || n == nullptr ||
            maximum == nullptr || *n < 0 ||
            (*n > 0 && (values == nullptr || deviance == nullptr))) {
            throw badArgument(
                "mode, fixedValue, parameter, n (>= 0), values, deviance and "
                "maximum must be given");
        }
        Counts total{};
        readBlocks(blockCount, counts, total);
        checkMode(*mode, *fixedValue);
        const Likelihood data(total, rates != nullptr ? *rates : RateModel{});
        if (!(data.sites() > 0.0)) {
            throw badData("the counts hold no site");
        }
        const Estimate e = estimate(data, *mode, *fixedValue);
        ProfileCurve curve(data, e, profiledNatural(e, *parameter));
        const double top = e.best.logLikelihood;
        std::vector<double> out(static_cast<std::size_t>(*n));
        for (int i = 0; i < *n; ++i) {
            pollInterrupt();
            const double l = curve.at(values[i]);
            out[static_cast<std::size_t>(i)] =
                std::isnan(l) ? kNaN : std::fmax(0.0, 2.0 * (top - l));
        }
        for (int i = 0; i < *n; ++i) {
            deviance[i] = out[static_cast<std::size_t>(i)];
        }
        *maximum = top;
    });
}

}  // namespace tarnwick_inference
