#include "scan/window_loci_fit.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>

#include "common/report.hpp"
#include "fit/loci_fit.hpp"
#include "fit/result_layout.hpp"
#include "math/student_t.hpp"
#include "model/locus_likelihood.hpp"

namespace tarnwick_inference {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The fit of loci's bounds: thetas within [1e-7, 10], tau and t12 within
// [0, 1] (fit/loci_fit.cpp).
constexpr double kLeastTheta = 1e-7;
constexpr double kLargestTheta = 10.0;
constexpr double kLargestTime = 1.0;
// A window's fit leaves out the test of tau = 0 (its row reports none) and
// the profile intervals: it reports the jackknife's over its sub-blocks
// (Wald's without), whose coverage with linked loci is measured
// (docs/scan.md), at a small part of the profiles' cost. The genome-wide
// fit leaves out the profiles alone.
constexpr int kWindowOmits = TARNWICK_FIT_OMIT_TAU_ZERO_TEST | TARNWICK_FIT_OMIT_PROFILES;

void note(std::string &notes, const std::string &why) {
    notes += (notes.empty() ? "" : "; ") + why;
}

bool isTheta(int j) { return j == TARNWICK_PARAM_THETA_ROOT || j == TARNWICK_PARAM_THETA_INNER; }

// The fit of loci of `counts` (TARNWICK_CLASSES a locus) in the blocks
// `block` numbers from 0 (nullptr: the default blocks), leaving out the
// parts `omit` holds: bad data is thrown with the fit's message; a fit that
// fails otherwise returns no value, its status in `status` and its message
// in `message`.
std::optional<FitValues> lociFitOf(const std::vector<double> &counts, const int *block,
                                   const ScanModel &model, double level, int threads, int omit,
                                   int &status, std::string &message) {
    const int count = static_cast<int>(counts.size() / TARNWICK_CLASSES);
    LociData data;
    data.loci = readLoci(&count, counts.data());
    checkWholeLoci(data.loci);
    if (block == nullptr) {
        data.block = defaultLocusBlocks(data.loci.size());
    } else {
        data.block.assign(block, block + data.loci.size());
    }
    data.blocks =
        data.block.empty() ? 0 : *std::max_element(data.block.begin(), data.block.end()) + 1;
    try {
        std::string caveat;
        status = TARNWICK_OK;
        return fitLoci(data, model.mode, model.fixedValue, 0, 0, level, std::max(1, threads),
                       caveat, omit);
    } catch (const Failure &failure) {
        if (failure.status() == TARNWICK_STATUS_BAD_DATA) {
            throw;
        }
        status = failure.status();
        message = failure.what();
        return std::nullopt;
    }
}

// The error of parameter j a window's intervals stand on: with sub-blocks
// the larger of the jackknife's and Wald's (over twenty sub-blocks that few
// gene trees span, the jackknife alone falls short: docs/scan.md), else
// Wald's; NaN where either is not a number.
double windowError(const FitValues &fit, int j, bool jackknife) {
    const double wald = fit.parameters[static_cast<std::size_t>(j)].seWald;
    const double jack = fit.parameters[static_cast<std::size_t>(j)].seJackknife;
    if (!jackknife) {
        return wald;
    }
    return std::isnan(jack) || std::isnan(wald) ? kNaN : std::fmax(jack, wald);
}

// The window's intervals, v exp(-/+ c s / v) on the log scale with s its
// error (windowError) and c the critical value.
// NaN with the reason where there is none (an estimate at 0, no error), the
// ends are not finite or meet, or an end reaches the bound of the
// parameter's space (the data do not bound it).
void setIntervals(WindowFit &f, const FitValues &fit, bool oneTheta, bool jackknife,
                  double critical) {
    static const struct {
        int index;
        const char *name;
    } parameters[] = {{TARNWICK_PARAM_TAU, "tau"},
                      {TARNWICK_PARAM_T12, "t12"},
                      {TARNWICK_PARAM_THETA_INNER, "theta"},
                      {TARNWICK_PARAM_THETA_ROOT, "theta_root"},
                      {TARNWICK_PARAM_M12, "m12"}};
    for (const auto &p : parameters) {
        const auto j = static_cast<std::size_t>(p.index);
        if (!fit.parameters[j].free || (oneTheta && p.index == TARNWICK_PARAM_THETA_ROOT)) {
            continue;
        }
        const double value = f.estimate[j];
        const double se = windowError(fit, p.index, jackknife);
        const double low = value * std::exp(-critical * se / value);
        const double high = value * std::exp(critical * se / value);
        const double bound = isTheta(p.index) ? kLargestTheta : kLargestTime;
        std::string why;
        if (!(value > 0.0 && se > 0.0)) {
            why = value == 0.0 ? "at 0, where the log scale has no interval" : "no error";
        } else if (!std::isfinite(low) || !std::isfinite(high)) {
            why = "none with finite ends";
        } else if (!(high > low)) {
            why = "degenerate";
        } else if (p.index != TARNWICK_PARAM_M12 &&
                   (high >= bound || (isTheta(p.index) && low <= kLeastTheta * (1.0 + 1e-6)))) {
            why = "reaches the parameter's bound";
        }
        if (why.empty()) {
            f.lower[j] = low;
            f.upper[j] = high;
        } else {
            note(f.notes, std::string(p.name) + " interval: " + why);
        }
    }
    if (oneTheta) {
        f.lower[TARNWICK_PARAM_THETA_ROOT] = f.lower[TARNWICK_PARAM_THETA_INNER];
        f.upper[TARNWICK_PARAM_THETA_ROOT] = f.upper[TARNWICK_PARAM_THETA_INNER];
    }
}

// The ILS probability P = 2/3 exp(-2 r), r = tau / thetaInner, from the
// fit of loci, NaN with the reason where theta is at its limit (P would
// follow the bound); its interval by ilsInterval with a and b the relative
// errors of tau and thetaInner (windowError; 0 for a fixed one) and rho their correlation
// from the observed information, none where tau is at 0 (no log scale).
void setLociIls(WindowFit &f, const FitValues &fit, bool jackknife, bool oneTheta,
                double critical) {
    const double tau = f.estimate[TARNWICK_PARAM_TAU];
    const double theta = f.estimate[TARNWICK_PARAM_THETA_INNER];
    if (std::isnan(tau) || std::isnan(theta)) {
        return;
    }
    const bool tauFree = fit.parameters[TARNWICK_PARAM_TAU].free;
    const bool thetaFree = fit.parameters[TARNWICK_PARAM_THETA_INNER].free;
    if (thetaFree && (fit.parameters[TARNWICK_PARAM_THETA_INNER].atBoundary ||
                      theta <= kLeastTheta || theta >= kLargestTheta)) {
        note(f.notes, "ils: theta at its limit");
        return;
    }
    const double r = tau / theta;
    f.ils = fit.loci.ils;
    if (!(tau > 0.0)) {
        note(f.notes, "ils interval: tau at 0");
        return;
    }
    // An interval of tau or theta that is not defensible leaves P's
    // undefended too.
    if ((tauFree && std::isnan(f.lower[TARNWICK_PARAM_TAU])) ||
        (thetaFree && std::isnan(f.lower[TARNWICK_PARAM_THETA_INNER]))) {
        note(f.notes, "ils interval: none without intervals of tau and theta");
        return;
    }
    // With one theta the fit writes its correlations under thetaRoot.
    const int thetaIndex = oneTheta ? TARNWICK_PARAM_THETA_ROOT : TARNWICK_PARAM_THETA_INNER;
    const double rho =
        tauFree && thetaFree
            ? fit.correlation[TARNWICK_PARAM_TAU][static_cast<std::size_t>(thetaIndex)]
            : 0.0;
    const IlsInterval v = ilsInterval(
        r, tauFree ? windowError(fit, TARNWICK_PARAM_TAU, jackknife) / tau : 0.0,
        thetaFree ? windowError(fit, TARNWICK_PARAM_THETA_INNER, jackknife) / theta : 0.0, rho,
        critical);
    f.ilsLower = v.lower;
    f.ilsUpper = v.upper;
    if (std::isnan(v.lower)) {
        note(f.notes, "ils interval: no finite variance of tau / theta");
    }
}

}  // namespace

void checkLociModel(const ScanModel &model) {
    if (model.mode < TARNWICK_FIT_ONE_THETA || model.mode > TARNWICK_FIT_ALL_FREE) {
        throw badArgument("mode must be one of the TARNWICK_FIT_* modes (0 to 6), not " +
                          std::to_string(model.mode));
    }
    const bool fixed = model.mode != TARNWICK_FIT_ONE_THETA && model.mode != TARNWICK_FIT_ALL_FREE;
    if (fixed && !(model.fixedValue >= 0.0 && std::isfinite(model.fixedValue))) {
        throw badArgument("the fixed parameter must be a finite number >= 0, not " +
                          numberText(model.fixedValue));
    }
    const bool thetaFixed = model.mode == TARNWICK_FIT_FIXED_THETA ||
                            model.mode == TARNWICK_FIT_FIX_THETA_ROOT ||
                            model.mode == TARNWICK_FIT_FIX_THETA_INNER;
    if (thetaFixed && !(model.fixedValue > 0.0)) {
        throw badArgument("a fixed theta must be > 0, not " + numberText(model.fixedValue));
    }
}

WindowFit fitWindowLoci(const WindowCounts &window, const ScanModel &model) {
    WindowFit f;
    setSymmetry(f, fitBlocks(window));
    note(f.notes, "rootings: the loci are fitted on ((1,2),3) alone");
    // The loci's blocks numbered from 0 over the sub-blocks that hold loci
    // (the parts come in the order of their sub-blocks).
    std::vector<double> counts;
    std::vector<int> block;
    int blocks = 0;
    for (std::size_t i = 0; i < window.loci.size(); ++i) {
        counts.insert(counts.end(), window.loci[i].begin(), window.loci[i].end());
        if (i == 0 || window.locusBlock[i] != window.locusBlock[i - 1]) {
            ++blocks;
        }
        block.push_back(blocks - 1);
    }
    if (window.sites < kFewestSites) {
        return f;
    }
    if (static_cast<int>(window.loci.size()) < kFewestLoci) {
        note(f.notes,
             "loci: fewer than " + std::to_string(kFewestLoci) + " loci with usable sites");
        return f;
    }
    const bool jackknife = blocks >= 2;
    // The window's intervals at Student's t quantile with K - 1 df for the
    // jackknife over K sub-blocks, at the normal's without.
    const double critical = jackknife ? studentCritical(kScanLevel, blocks - 1.0) : kScanCritical;
    int status = TARNWICK_OK;
    std::string message;
    const std::optional<FitValues> fit =
        lociFitOf(counts, jackknife ? block.data() : nullptr, model, kScanLevel, 1, kWindowOmits,
                  status, message);
    if (!fit) {
        f.status = WindowStatus::NotIdentifiable;
        note(f.notes, "loci fit: " + message);
        return f;
    }
    const bool oneTheta = model.mode == TARNWICK_FIT_ONE_THETA;
    f.interval = IntervalMethod::Loci;
    for (std::size_t j = 0; j < fit->parameters.size(); ++j) {
        f.estimate[j] = fit->parameters[j].estimate;
        f.weak[j] = fit->parameters[j].weak;
    }
    setIntervals(f, *fit, oneTheta, jackknife, critical);
    setLociIls(f, *fit, jackknife, oneTheta, critical);
    f.tauTrusted = fit->parameters[TARNWICK_PARAM_TAU].trustedMethod;
    f.tauSe = jackknife ? fit->parameters[TARNWICK_PARAM_TAU].seJackknife : kNaN;
    f.tauDf = jackknife ? blocks - 1.0 : kInfinity;
    // Without sub-blocks tau's z is read off its interval (Wald's here).
    f.tauProfileLower = f.lower[TARNWICK_PARAM_TAU];
    f.tauProfileUpper = f.upper[TARNWICK_PARAM_TAU];
    f.status = anyAtBoundary(*fit) ? WindowStatus::Boundary : WindowStatus::Fitted;
    return f;
}

FitResult genomeLociFit(const std::vector<ClassCounts> &loci, const ScanModel &model, int threads) {
    FitResult genome;
    genome.fill(kNaN);
    if (loci.empty()) {
        return genome;
    }
    std::vector<double> counts;
    counts.reserve(loci.size() * TARNWICK_CLASSES);
    for (const ClassCounts &c : loci) {
        counts.insert(counts.end(), c.begin(), c.end());
    }
    int status = TARNWICK_OK;
    std::string message;
    const std::optional<FitValues> fit = lociFitOf(counts, nullptr, model, kScanLevel, threads,
                                                   TARNWICK_FIT_OMIT_PROFILES, status, message);
    if (fit) {
        packFit(*fit, genome.data());
    }
    return genome;
}

}  // namespace tarnwick_inference
