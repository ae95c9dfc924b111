#include "scan/window_fit.hpp"

#include <cmath>
#include <limits>

namespace tarnwick_inference {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kDiscordantShare = 2.0 / 3.0;

double sitesOf(const ClassCounts &c) { return c[0] + c[1] + c[2] + c[3] + c[4]; }

// The incomplete-lineage-sorting probability P = 2/3 exp(-2 r), r = tau /
// thetaInner, and its interval. P falls with r, so the interval of P is
// that of r carried through P, ends swapped. Inside the parameter space the
// interval of r is Wald on the log scale: var(log r) = v_tau / tau^2 +
// v_theta / theta^2 - 2 c / (tau theta), with the variances of tau and
// thetaInner from the jackknife when the window has sub-blocks (else from
// the observed information) and their covariance c the observed
// information's correlation times those standard errors. With thetaInner
// at 0 (P = 0) there is no log scale: the interval is [0, P(tau_lower /
// theta_upper)], from the ends of the two parameters' own intervals.
void setIls(WindowFit &f, const double *result, bool jackknife) {
    const double tau = f.estimate[TARNWICK_PARAM_TAU];
    const double theta = f.estimate[TARNWICK_PARAM_THETA_INNER];
    if (!(tau > 0.0) || !(theta >= 0.0)) {
        return;
    }
    if (theta == 0.0) {
        f.ils = 0.0;
        const double ratio = f.lower[TARNWICK_PARAM_TAU] / f.upper[TARNWICK_PARAM_THETA_INNER];
        if (ratio >= 0.0) {
            f.ilsLower = 0.0;
            f.ilsUpper = kDiscordantShare * std::exp(-2.0 * ratio);
        }
        return;
    }
    const double r = tau / theta;
    f.ils = kDiscordantShare * std::exp(-2.0 * r);
    const int se = jackknife ? TARNWICK_FIT_SE_JACKKNIFE : TARNWICK_FIT_SE_WALD;
    const double seTau = result[se + TARNWICK_PARAM_TAU] / tau;
    const double seTheta = result[se + TARNWICK_PARAM_THETA_INNER] / theta;
    const double rho = result[TARNWICK_FIT_CORRELATION + TARNWICK_PARAMS * TARNWICK_PARAM_TAU +
                              TARNWICK_PARAM_THETA_INNER];
    const double variance = seTau * seTau + seTheta * seTheta - 2.0 * rho * seTau * seTheta;
    if (!(variance >= 0.0) || !std::isfinite(variance)) {
        return;
    }
    const double half = kScanCritical * std::sqrt(variance);
    f.ilsLower = kDiscordantShare * std::exp(-2.0 * r * std::exp(half));
    f.ilsUpper = kDiscordantShare * std::exp(-2.0 * r * std::exp(-half));
}

// The symmetry test over the window's blocks, and D's interval D -/+ z s,
// within [-1, 1]: s the jackknife's standard error over sub-blocks, else
// the binomial one, sqrt((1 - D^2) / m) with m = nYXX + nXYX (D = 2 p - 1
// for p = nYXX / m, whose variance is p (1 - p) / m).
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
    f.dP = result[TARNWICK_SYMMETRY_P];
    f.dZ = result[TARNWICK_SYMMETRY_Z];
    const double jackknife = result[TARNWICK_SYMMETRY_SE_JACKKNIFE];
    const double se = count >= 2 && std::isfinite(jackknife)
                          ? jackknife
                          : std::sqrt((1.0 - f.d * f.d) / result[TARNWICK_SYMMETRY_M]);
    if (std::isfinite(se)) {
        f.dLower = std::fmax(-1.0, f.d - kScanCritical * se);
        f.dUpper = std::fmin(1.0, f.d + kScanCritical * se);
    }
}

bool anyAtBoundary(const double *result) {
    for (int j = 0; j < TARNWICK_PARAMS; ++j) {
        if (result[TARNWICK_FIT_FREE + j] == 1.0 && result[TARNWICK_FIT_AT_BOUNDARY + j] == 1.0) {
            return true;
        }
    }
    return false;
}

}  // namespace

const char *statusName(WindowStatus status) {
    switch (status) {
        case WindowStatus::Fitted:
            return "fitted";
        case WindowStatus::Boundary:
            return "boundary";
        case WindowStatus::TooFewSites:
            return "too_few_sites";
        case WindowStatus::NotIdentifiable:
            return "not_identifiable";
    }
    return "";
}

const char *intervalName(IntervalMethod method) {
    switch (method) {
        case IntervalMethod::Profile:
            return "profile";
        case IntervalMethod::Jackknife:
            return "jackknife";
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
      dZ(kNaN),
      dLower(kNaN),
      dUpper(kNaN),
      tauSe(kNaN),
      tauDf(kNaN),
      tauProfileLower(kNaN),
      tauProfileUpper(kNaN) {
    estimate.fill(kNaN);
    lower.fill(kNaN);
    upper.fill(kNaN);
    weak.fill(kNaN);
}

WindowFit fitOfResult(const double *result, int blocks) {
    WindowFit f;
    const bool jackknife = blocks >= 2;
    f.interval = jackknife ? IntervalMethod::Jackknife : IntervalMethod::Profile;
    const int lower = jackknife ? TARNWICK_FIT_JACKKNIFE_LOWER : TARNWICK_FIT_PROFILE_LOWER;
    const int upper = jackknife ? TARNWICK_FIT_JACKKNIFE_UPPER : TARNWICK_FIT_PROFILE_UPPER;
    for (int j = 0; j < TARNWICK_PARAMS; ++j) {
        f.estimate[j] = result[TARNWICK_FIT_ESTIMATE + j];
        f.lower[j] = result[lower + j];
        f.upper[j] = result[upper + j];
        f.weak[j] = result[TARNWICK_FIT_WEAK + j];
    }
    f.tauTrusted = result[TARNWICK_FIT_TRUSTED_METHOD + TARNWICK_PARAM_TAU];
    setIls(f, result, jackknife);
    f.tauSe = jackknife ? result[TARNWICK_FIT_SE_JACKKNIFE + TARNWICK_PARAM_TAU] : kNaN;
    f.tauDf = jackknife ? blocks - 1.0 : kInfinity;
    f.tauProfileLower = result[TARNWICK_FIT_PROFILE_LOWER + TARNWICK_PARAM_TAU];
    f.tauProfileUpper = result[TARNWICK_FIT_PROFILE_UPPER + TARNWICK_PARAM_TAU];
    if (result[TARNWICK_FIT_IDENTIFIABILITY] == 1.0) {
        f.status = WindowStatus::NotIdentifiable;
    } else if (anyAtBoundary(result)) {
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

int callFit(const std::vector<double> &blocks, double *result) {
    const int count = static_cast<int>(blocks.size() / TARNWICK_CLASSES);
    const int mode = TARNWICK_FIT_ONE_THETA;
    const double fixedValue = 0.0;
    const int bootstrap = 0;
    const double seed = 0.0;
    const double level = kScanLevel;
    const int trace = 0;
    int status = TARNWICK_OK;
    char message[TARNWICK_MESSAGE_SIZE];
    const int messageSize = sizeof message;
    // A window's row reports no rooting and no test of tau = 0: the fit
    // leaves them out.
    const int omit = TARNWICK_FIT_OMIT_ROOTINGS | TARNWICK_FIT_OMIT_TAU_ZERO_TEST;
    tarnwick_fit_omitting(&count, blocks.data(), &mode, &fixedValue, &bootstrap, &seed, &level,
                          &trace, &omit, result, &status, message, &messageSize);
    return status;
}

WindowFit fitWindow(const WindowCounts &window) {
    const std::vector<double> blocks = fitBlocks(window);
    WindowFit f;
    if (window.sites >= kFewestSites) {
        double result[TARNWICK_FIT_RESULT_SIZE];
        const int status = callFit(blocks, result);
        if (status == TARNWICK_OK) {
            f = fitOfResult(result, static_cast<int>(blocks.size() / TARNWICK_CLASSES));
        } else if (status == TARNWICK_STATUS_NO_ESTIMATE) {
            f.status = WindowStatus::NotIdentifiable;
        }
    }
    setSymmetry(f, blocks);
    return f;
}

}  // namespace tarnwick_inference
