#include "scan/window_fit.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "common/report.hpp"
#include "fit/fit.hpp"
#include "fit/result_layout.hpp"
#include "math/student_t.hpp"

namespace tarnwick_inference {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kDiscordantShare = 2.0 / 3.0;

double sitesOf(const ClassCounts &c) { return c[0] + c[1] + c[2] + c[3] + c[4]; }

void note(std::string &notes, const std::string &why) {
    notes += (notes.empty() ? "" : "; ") + why;
}

// The intervals nobody should read, set to NaN with the reason: none where
// an estimate at 0 has no log scale, or the ends are not finite or meet; a
// weakly identified t12 or theta's; one that reaches beyond what m12's upper
// end allows (t12 <= m12, theta <= 2 m12). A fixed parameter has none and
// needs no reason; with one theta, thetaRoot's interval is thetaInner's.
void screenIntervals(WindowFit &f, const FitValues &fit) {
    static const struct {
        int index;
        const char *name;
        double ofM12;  // the largest multiple of m12 the parameter can reach; 0: no bound
    } parameters[] = {{TARNWICK_PARAM_TAU, "tau", 0.0},
                      {TARNWICK_PARAM_M12, "m12", 0.0},
                      {TARNWICK_PARAM_T12, "t12", 1.0},
                      {TARNWICK_PARAM_THETA_INNER, "theta", 2.0},
                      {TARNWICK_PARAM_THETA_ROOT, "theta_root", 2.0}};
    const double mode = fit.mode;
    const bool oneTheta = mode == TARNWICK_FIT_ONE_THETA || mode == TARNWICK_FIT_FIXED_THETA;
    const double m12Upper = f.upper[TARNWICK_PARAM_M12];
    for (const auto &p : parameters) {
        const auto j = static_cast<size_t>(p.index);
        const double value = f.estimate[j];
        if (std::isnan(value) || !fit.parameters[j].free ||
            (oneTheta && p.index == TARNWICK_PARAM_THETA_ROOT)) {
            continue;
        }
        const double low = f.lower[j];
        const double high = f.upper[j];
        std::string why;
        if (value == 0.0 && f.interval == IntervalMethod::Jackknife) {
            why = "at 0, where the jackknife's log scale has no interval";
        } else if (p.ofM12 > 0.0 && f.weak[j] == 1.0) {
            why = "weakly identified (the data do not split m12 into t12 and theta)";
        } else if (!std::isfinite(low) || !std::isfinite(high)) {
            why = "none with finite ends";
        } else if (!(high > low)) {
            why = "degenerate";
        } else if (p.ofM12 > 0.0 && std::isfinite(m12Upper) && high > p.ofM12 * m12Upper) {
            why = "beyond what m12's interval allows";
        }
        if (!why.empty()) {
            f.lower[j] = f.upper[j] = kNaN;
            if (oneTheta && p.index == TARNWICK_PARAM_THETA_INNER) {
                f.lower[TARNWICK_PARAM_THETA_ROOT] = f.upper[TARNWICK_PARAM_THETA_ROOT] = kNaN;
            }
            note(f.notes, std::string(p.name) + " interval: " + why);
        }
    }
}

// The incomplete-lineage-sorting probability P = 2/3 exp(-2 tau / theta),
// NaN with the reason where theta is at its limit or weakly identified, or
// t12 at 0 (theta then takes all of m12): P would follow theta's boundary,
// not the data. Its interval (ilsInterval) is given only where theta is
// fixed: with theta estimated in the window it covered the truth in none of
// the windows of the calibration where it could be formed (docs/scan.md).
// It uses the relative standard errors of tau and theta from the jackknife
// when the window has sub-blocks (at the t quantile with K - 1 df), else
// from the observed information, and their correlation from the observed
// information.
void setIls(WindowFit &f, const FitValues &fit, bool jackknife, double critical) {
    const double tau = f.estimate[TARNWICK_PARAM_TAU];
    const double theta = f.estimate[TARNWICK_PARAM_THETA_INNER];
    if (std::isnan(tau) || std::isnan(theta)) {
        return;
    }
    const ParameterFit &tauFit = fit.parameters[TARNWICK_PARAM_TAU];
    const ParameterFit &thetaFit = fit.parameters[TARNWICK_PARAM_THETA_INNER];
    const bool thetaFree = thetaFit.free;
    const bool tauFree = tauFit.free;
    if (thetaFree && thetaFit.atBoundary) {
        note(f.notes, "ils: theta at its limit");
        return;
    }
    if (thetaFree && thetaFit.weak) {
        note(f.notes, "ils: theta weakly identified");
        return;
    }
    if (thetaFree && fit.parameters[TARNWICK_PARAM_T12].atBoundary) {
        note(f.notes, "ils: t12 at its limit, so theta takes all of m12");
        return;
    }
    const double r = tau / theta;
    f.ils = kDiscordantShare * std::exp(-2.0 * r);
    if (!(tau > 0.0)) {
        note(f.notes, "ils interval: tau at 0");
        return;
    }
    if (thetaFree) {
        note(f.notes, "ils interval: none while theta is estimated in the window (fix theta)");
        return;
    }
    // A fixed parameter has no error: the other's alone makes the interval.
    const double tauSe = jackknife ? tauFit.seJackknife : tauFit.seWald;
    const double thetaSe = jackknife ? thetaFit.seJackknife : thetaFit.seWald;
    const double rho = tauFree && thetaFree
                           ? fit.correlation[TARNWICK_PARAM_TAU][TARNWICK_PARAM_THETA_INNER]
                           : 0.0;
    const IlsInterval v = ilsInterval(r, tauFree ? tauSe / tau : 0.0,
                                      thetaFree ? thetaSe / theta : 0.0, rho, critical);
    f.ilsLower = v.lower;
    f.ilsUpper = v.upper;
    if (std::isnan(v.lower)) {
        note(f.notes, "ils interval: no finite variance of tau / theta");
    }
}

}  // namespace

const char *statusName(WindowStatus status) {
    static const char *const kNames[] = {TARNWICK_SCAN_STATUS_NAMES};
    return kNames[static_cast<int>(status)];
}

const char *intervalName(IntervalMethod method) {
    switch (method) {
        case IntervalMethod::Profile:
            return "profile";
        case IntervalMethod::Jackknife:
            return "jackknife";
        case IntervalMethod::Loci:
            return "loci";
        case IntervalMethod::None:
            break;
    }
    return "";
}

WindowFit::WindowFit()
    : tauTrusted(kNaN),
      ils(kNaN),
      ilsLower(kNaN),
      ilsUpper(kNaN),
      d(kNaN),
      dP(kNaN),
      dPBinomial(kNaN),
      dZ(kNaN),
      dLower(kNaN),
      dUpper(kNaN),
      tauSe(kNaN),
      tauDf(kNaN),
      tauProfileLower(kNaN),
      tauProfileUpper(kNaN),
      rootingP(kNaN) {
    rootingLoglik.fill(kNaN);
    estimate.fill(kNaN);
    lower.fill(kNaN);
    upper.fill(kNaN);
    weak.fill(kNaN);
}

IlsInterval ilsInterval(double r, double relativeTau, double relativeTheta, double rho,
                        double critical) {
    const double variance = relativeTau * relativeTau + relativeTheta * relativeTheta -
                            2.0 * rho * relativeTau * relativeTheta;
    if (!(variance >= 0.0) || !std::isfinite(variance) || !(r > 0.0)) {
        return {kNaN, kNaN};
    }
    const double half = critical * std::sqrt(variance);
    return {kDiscordantShare * std::exp(-2.0 * r * std::exp(half)),
            kDiscordantShare * std::exp(-2.0 * r * std::exp(-half))};
}

double binomialError(double d, double m) { return std::sqrt((1.0 - d * d) / m); }

// The symmetry test over the window's blocks. With two or more blocks and a
// jackknife error s > 0: z = D / s, its p two-sided from Student's t with
// K - 1 df and the interval D -/+ t s. Otherwise the exact binomial p and
// D -/+ z s with the binomial error s = sqrt((1 - D^2) / m), m = nYXX +
// nXYX (D = 2 p - 1 for p = nYXX / m, whose variance is p (1 - p) / m).
// The interval lies within [-1, 1].
void setSymmetry(WindowFit &f, const std::vector<double> &blocks) {
    const int count = static_cast<int>(blocks.size() / TARNWICK_CLASSES);
    double result[TARNWICK_SYMMETRY_RESULT_SIZE];
    int status = TARNWICK_OK;
    char message[TARNWICK_MESSAGE_SIZE];
    const int messageSize = sizeof message;
    tarnwick_symmetry_test(&count, blocks.data(), result, &status, message, &messageSize);
    if (status != TARNWICK_OK) {
        return;
    }
    f.d = result[TARNWICK_SYMMETRY_D];
    f.dPBinomial = result[TARNWICK_SYMMETRY_P];
    const double jackknife = result[TARNWICK_SYMMETRY_SE_JACKKNIFE];
    double se = binomialError(f.d, result[TARNWICK_SYMMETRY_M]);
    double critical = kScanCritical;
    f.dP = f.dPBinomial;
    if (count >= 2 && jackknife > 0.0 && std::isfinite(jackknife)) {
        const double df = count - 1.0;
        se = jackknife;
        critical = studentCritical(kScanLevel, df);
        f.dZ = result[TARNWICK_SYMMETRY_Z];
        f.dP = studentTwoSided(f.dZ, df);
    }
    if (std::isfinite(se)) {
        f.dLower = std::fmax(-1.0, f.d - critical * se);
        f.dUpper = std::fmin(1.0, f.d + critical * se);
    }
}

WindowFit fitOf(const FitValues &fit, int blocks) {
    WindowFit f;
    const bool jackknife = blocks >= 2;
    f.interval = jackknife ? IntervalMethod::Jackknife : IntervalMethod::Profile;
    for (size_t j = 0; j < TARNWICK_PARAMS; ++j) {
        const ParameterFit &p = fit.parameters[j];
        const Interval &v = jackknife ? p.jackknife : p.profile;
        f.estimate[j] = p.estimate;
        f.lower[j] = v.lower;
        f.upper[j] = v.upper;
        f.weak[j] = p.weak ? 1.0 : 0.0;
    }
    const ParameterFit &tau = fit.parameters[TARNWICK_PARAM_TAU];
    f.tauTrusted = tau.trustedMethod;
    const double critical = jackknife ? studentCritical(kScanLevel, blocks - 1.0) : kScanCritical;
    screenIntervals(f, fit);
    setIls(f, fit, jackknife, critical);
    f.tauSe = jackknife ? tau.seJackknife : kNaN;
    f.tauDf = jackknife ? blocks - 1.0 : kInfinity;
    f.tauProfileLower = tau.profile.lower;
    f.tauProfileUpper = tau.profile.upper;
    f.rootingLoglik = fit.rootings.logLikelihood;
    const double favoured = fit.rootings.favoured;
    f.rootingFavoured = std::isfinite(favoured) ? static_cast<int>(favoured) : -1;
    f.rootingP = jackknife ? fit.rootings.adjustedP : fit.rootings.p;
    if (fit.identifiabilityLost) {
        f.status = WindowStatus::NotIdentifiable;
    } else if (anyAtBoundary(fit)) {
        f.status = WindowStatus::Boundary;
    } else {
        f.status = WindowStatus::Fitted;
    }
    return f;
}

std::vector<double> fitBlocks(const WindowCounts &window) {
    std::vector<double> blocks;
    for (const ClassCounts &b : window.subBlocks) {
        if (sitesOf(b) > 0.0) {
            blocks.insert(blocks.end(), b.begin(), b.end());
        }
    }
    if (blocks.size() < 2 * TARNWICK_CLASSES) {
        blocks.assign(window.counts.begin(), window.counts.end());
    }
    return blocks;
}

WindowFit fitOfResult(const double *result, int blocks) { return fitOf(unpackFit(result), blocks); }

int fitOfBlocks(const std::vector<double> &blocks, const ScanModel &model, bool window,
                FitValues &fit) {
    int status = TARNWICK_OK;
    Report report(&status, nullptr, nullptr);
    report.run([&] {
        const int count = static_cast<int>(blocks.size() / TARNWICK_CLASSES);
        Counts total{};
        const std::vector<Counts> counts = readBlocks(&count, blocks.data(), total);
        FitSettings settings;
        settings.mode = model.mode;
        settings.fixedValue = model.fixedValue;
        settings.level = kScanLevel;
        // A window's row reports no test of tau = 0: the fit leaves it out. Its
        // jackknife over the sub-blocks takes each replicate by one scoring
        // step from the window's estimate (its calibration in docs/scan.md).
        settings.omit = TARNWICK_FIT_OMIT_TAU_ZERO_TEST | TARNWICK_FIT_OMIT_REFITS;
        // A window's row reads the profile only for tau and for weak
        // parameters, and the interval to trust only for tau.
        settings.trustedTauOnly = window;
        std::string caveat;
        fit = fitCounts(counts, total, settings, caveat);
    });
    return status;
}

int callFit(const std::vector<double> &blocks, const ScanModel &model, double *result) {
    FitValues fit;
    const int status = fitOfBlocks(blocks, model, false, fit);
    if (status == TARNWICK_OK) {
        packFit(fit, result);
    }
    return status;
}

WindowFit fitWindow(const WindowCounts &window, const ScanModel &model) {
    const std::vector<double> blocks = fitBlocks(window);
    WindowFit f;
    if (window.sites >= kFewestSites) {
        FitValues fit;
        const int status = fitOfBlocks(blocks, model, true, fit);
        if (status == TARNWICK_OK) {
            f = fitOf(fit, static_cast<int>(blocks.size() / TARNWICK_CLASSES));
        } else if (status == TARNWICK_STATUS_NO_ESTIMATE) {
            f.status = WindowStatus::NotIdentifiable;
        }
    }
    setSymmetry(f, blocks);
    return f;
}

}  // namespace tarnwick_inference
