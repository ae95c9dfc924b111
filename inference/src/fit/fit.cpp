// The fit entry: estimates in the chosen mode with Wald, jackknife, profile
// and bootstrap uncertainty, the test of tau = 0, the symmetry test, the
// goodness of fit and the comparison of the three rootings.
#include "fit/fit.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/readable.hpp"
#include "common/report.hpp"
#include "common/spelling.hpp"
#include "fit/estimate.hpp"
#include "fit/goodness_of_fit.hpp"
#include "fit/inflation.hpp"
#include "fit/interval_reason.hpp"
#include "fit/one_step.hpp"
#include "fit/profile.hpp"
#include "fit/rate_fit.hpp"
#include "fit/resample.hpp"
#include "fit/result_layout.hpp"
#include "fit/rootings.hpp"
#include "fit/scoring.hpp"
#include "fit/symmetry.hpp"
#include "fit/tau_zero_test.hpp"
#include "fit/trust.hpp"
#include "math/normal.hpp"
#include "math/student_t.hpp"
#include "math/tolerances.hpp"
#include "model/likelihood.hpp"
#include "model/module_kernels.hpp"
#include "model/region.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_inference {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A free parameter whose Wald error exceeds this fraction of its estimate,
// or whose profile interval is wider than the estimate itself or reaches 0,
// is weakly identified: the data fix it only loosely (in practice t12 and
// theta, whose sum m12 the data fix well).
constexpr double kWeakRelativeError = 0.25;
constexpr double kWeakProfileToWald = 1.5;
// Without incomplete lineage sorting (tau / thetaInner beyond about 9, so
// that exp(-2 tau / thetaInner) < 2e-8) fixing thetaInner or t12 leaves the
// other parameters unidentified.
constexpr double kNoSortingRatio = 9.0;
// A tau whose Wald error exceeds this many times its value lies on that
// ridge where the ratio exceeds kRidgeFootRatio (exp(-6) = 0.0025 of
// lineages 1 and 2 unsorted); below, where sorting often fails, such a tau
// is weakly determined and keeps its profile interval.
constexpr double kRidgeError = 5.0;
constexpr double kRidgeFootRatio = 3.0;
constexpr double kLargestSeed = 9007199254740992.0;  // 2^53
// m12 below this many times the least theta is 0: t12 and the thetas at 0.
constexpr double kM12Zero = 1e3;

constexpr int kReported = TARNWICK_PARAMS;  // tau, t12, thetaRoot, thetaInner, m12
const char *const kNames[kReported] = {"tau", "t12", "thetaRoot", "thetaInner", "m12"};

void checkSettings(int mode, double fixedValue, int replicates, double seed, double level,
                   std::size_t blocks) {
    if (mode == TARNWICK_FIT_ALL_FREE) {
        throw badArgument(
            "tau, t12, thetaRoot and thetaInner cannot all be free: the counts carry three "
            "degrees of freedom (pyxx = pxyx), and four parameters trade off along an exact "
            "ridge of equal likelihood; fix one of them, or fit one theta");
    }
    if (mode < TARNWICK_FIT_ONE_THETA || mode > TARNWICK_FIT_ALL_FREE) {
        throw badArgument("mode must be a fitting mode from 0 to 5, not " + std::to_string(mode));
    }
    if (mode != TARNWICK_FIT_ONE_THETA) {
        static const char *const fixedNames[] = {"",           "theta", "thetaRoot",
                                                 "thetaInner", "t12",   "tau"};
        static const Argument fixedArguments[] = {Argument::Theta,     Argument::Theta,
                                                  Argument::ThetaRoot, Argument::ThetaInner,
                                                  Argument::T12,       Argument::Tau};
        const bool theta = mode <= TARNWICK_FIT_FIX_THETA_INNER;
        if (!std::isfinite(fixedValue) || (theta ? !(fixedValue > 0.0) : fixedValue < 0.0)) {
            throw badArgument(std::string("the fixed ") + fixedNames[mode] +
                              " must be finite and " + (theta ? "> 0" : ">= 0") + ", not " +
                              namedWith(fixedArguments[mode], numberText(fixedValue), false));
        }
        // A fixed theta outside the accurate region (1e-200, say) would leave
        // no parameters the fit may evaluate.
        if (theta && !(fixedValue >= smallestTheta() && fixedValue <= largestTheta())) {
            throw badArgument(std::string("the fixed ") + fixedNames[mode] + " must lie from " +
                              numberText(smallestTheta()) + " to " + numberText(largestTheta()) +
                              ", where the probabilities are accurate, not " +
                              namedWith(fixedArguments[mode], numberText(fixedValue), false));
        }
    }
    if (!(level > 0.0 && level < 1.0)) {
        throw badArgument("level must lie between 0 and 1, not " + numberText(level));
    }
    if (replicates < 0) {
        throw badArgument("bootstrap must be 0 or more replicates");
    }
    if (replicates > 0 && blocks < 2) {
        throw badArgument("the bootstrap resamples blocks of sites: give two or more blocks");
    }
    if (replicates > 0 && !(seed >= 0.0 && seed <= kLargestSeed && std::floor(seed) == seed)) {
        throw badArgument("seed must be a whole number from 0 to 2^53");
    }
}

// The reported parameters and m12 (and, where `values` holds them, their
// logarithms) of a fresh fit of other counts: the same estimate() as the
// data's, with its starts and its comparison of every boundary, so that a
// resample or a delete-one-block replicate may leave the boundary the
// data's estimate lies on (or reach one it does not). The faces with tau at
// 0 are fitted only where they may hold the maximum: the estimate is the same.
Statistics freshFitStatistics(int mode, double fixedValue, const RateModel &rates) {
    return [mode, fixedValue, &rates](const Counts &counts, std::vector<double> &values) {
        const Likelihood data(counts, rates);
        if (!(data.sites() > 0.0)) {
            return false;
        }
        try {
            const Estimate e = estimate(data, mode, fixedValue, false);
            const Parameters x = e.best.x;
            for (int i = 0; i < kNaturals; ++i) {
                values[i] = x[i];
            }
            values[TARNWICK_PARAM_M12] = meanCoalescenceAge(x);
        } catch (const Failure &) {
            return false;
        }
        for (std::size_t i = kReported; i < values.size() && i < 2 * kReported; ++i) {
            const double v = values[i - kReported];
            values[i] = v > 0.0 ? std::log(v) : kNaN;
        }
        return true;
    };
}

struct Uncertainty {
    double covariance[kReported][kReported];
    bool ok = false;
};

// The Wald covariance of the reported parameters: the inverse observed
// information in the fit's coordinates, carried to the parameters by the
// Jacobian G (G C G') and to m12 by its gradient.
Uncertainty waldCovariance(const Likelihood &data, const Estimate &e, const Parameters &x) {
    Uncertainty w{};
    for (auto &row : w.covariance) {
        for (double &v : row) {
            v = kNaN;
        }
    }
    const Submodel &model = e.best.model;
    const int d = model.size;
    double information[kMaxFree][kMaxFree] = {};
    double inverse[kMaxFree][kMaxFree] = {};
    if (d == 0 || !observedInformation(data, model, e.best.u, information) ||
        !choleskySolve(d, information, nullptr, nullptr, &inverse)) {
        return w;
    }
    double g[kNaturals][kMaxFree];
    model.jacobian(e.best.u, g);
    double full[kReported][kMaxFree] = {};
    double gradient[kNaturals];
    meanCoalescenceAgeGradient(x, gradient);
    for (int a = 0; a < d; ++a) {
        for (int i = 0; i < kNaturals; ++i) {
            full[i][a] = g[i][a];
            full[TARNWICK_PARAM_M12][a] += gradient[i] * g[i][a];
        }
    }
    for (int i = 0; i < kReported; ++i) {
        for (int j = 0; j < kReported; ++j) {
            double sum = 0.0;
            for (int a = 0; a < d; ++a) {
                for (int b = 0; b < d; ++b) {
                    sum += full[i][a] * inverse[a][b] * full[j][b];
                }
            }
            w.covariance[i][j] = sum;
        }
    }
    w.ok = true;
    return w;
}

// With theta fixed m12 = t12 + theta / 2 identically: every error of m12 is
// t12's, every interval t12's shifted by theta / 2, and m12 is at its least,
// theta / 2, where t12 is at 0.
Interval shifted(const Interval &v, double by) { return {v.lower + by, v.upper + by}; }

void shiftToMeanAge(double theta, Interval (&inflated)[kReported], ParameterFits &parameters) {
    const double half = 0.5 * theta;
    const ParameterFit &t12 = parameters[TARNWICK_PARAM_T12];
    ParameterFit &m12 = parameters[TARNWICK_PARAM_M12];
    m12.weak = t12.weak;
    m12.atBoundary = t12.atBoundary;
    m12.seWald = t12.seWald;
    m12.seJackknife = t12.seJackknife;
    m12.seBootstrap = t12.seBootstrap;
    m12.wald = shifted(t12.wald, half);
    m12.jackknife = shifted(t12.jackknife, half);
    m12.profile = shifted(t12.profile, half);
    m12.bootstrap = shifted(t12.bootstrap, half);
    inflated[TARNWICK_PARAM_M12] = shifted(inflated[TARNWICK_PARAM_T12], half);
}

void shiftTrustedToMeanAge(double theta, ParameterFits &parameters) {
    const ParameterFit &t12 = parameters[TARNWICK_PARAM_T12];
    ParameterFit &m12 = parameters[TARNWICK_PARAM_M12];
    m12.trustedMethod = t12.trustedMethod;
    m12.trusted = shifted(t12.trusted, 0.5 * theta);
}

// A jackknife over fewer blocks than this gives unsteady standard errors.
constexpr std::size_t kSteadyBlocks = 20;

// The caveat of too few blocks: one block has no jackknife at all, and its
// intervals hold for independent sites only.
std::string fewBlocksCaveat(std::size_t blocks) {
    if (blocks >= kSteadyBlocks) {
        return std::string();
    }
    if (blocks == 1) {
        return "the counts come in one block: every interval treats the sites as independent, "
               "too narrow for sites linked along a genome; give them in 20 or more blocks "
               "for the jackknife";
    }
    return "only " + std::to_string(blocks) +
           " blocks feed the jackknife (20 or more give steady standard errors): give smaller "
           "blocks (" +
           typed(Argument::BlockSize, "1Mb") + ", say, or " + named(Argument::BlockLength) +
           "), or more sequence";
}

bool identifiabilityLost(int mode, const Parameters &x, const Estimate &e, bool informationOk,
                         double tauRelativeError, std::string &why) {
    if (e.atZero[kTau] && e.atZero[kThetaInner] && e.base.isFree(kTau)) {
        why = std::string("tau and ") + (e.base.tied ? "theta" : "thetaInner") +
              " both go to 0, where only their ratio is determined: the free parameters are "
              "not identifiable from these counts";
        return true;
    }
    if (!informationOk) {
        why =
            "the observed information is singular here: the free parameters are not "
            "identifiable from these counts";
        return true;
    }
    // Where lineage sorting is all but complete the counts fit equally well
    // along a ridge of tau / thetaInner from about 4 upwards: the estimate may
    // stop anywhere on it.
    const bool fixesInner = mode == TARNWICK_FIT_FIX_THETA_INNER || mode == TARNWICK_FIT_FIX_T12;
    const double ratio = x[kThetaInner] > 0.0 ? x[kTau] / x[kThetaInner] : kNaN;
    const bool onRidge =
        ratio > kNoSortingRatio || (ratio > kRidgeFootRatio && !(tauRelativeError <= kRidgeError));
    if (fixesInner && onRidge) {
        why = std::string("with ") + (mode == TARNWICK_FIT_FIX_T12 ? "t12" : "thetaInner") +
              " fixed and tau / thetaInner = " + readableNumber(ratio) +
              " lineage sorting is all but complete (lineages 1 and 2 fail to meet in the "
              "inner population with probability exp(-2 tau / thetaInner) = " +
              readableNumber(std::exp(-2.0 * ratio)) + ")" +
              (ratio > kNoSortingRatio
                   ? ""
                   : ", and tau's Wald error is " + readableNumber(tauRelativeError) +
                         " times its estimate") +
              ": the counts fit equally well along a ridge of tau / thetaInner, and the free "
              "parameters are not identifiable; fit one theta, or fix theta";
        return true;
    }
    return false;
}

// Below the ridge's foot, where lineage sorting often fails, a tau whose
// Wald error is many times its value is weakly determined: the likelihood
// is flat along it, though its profile interval stands.
std::string ridgeCaveat(int mode, const Parameters &x, double tauRelativeError) {
    const bool fixesInner = mode == TARNWICK_FIT_FIX_THETA_INNER || mode == TARNWICK_FIT_FIX_T12;
    if (!fixesInner || !(x[kThetaInner] > 0.0) || x[kTau] / x[kThetaInner] > kRidgeFootRatio ||
        tauRelativeError <= kRidgeError) {
        return std::string();
    }
    const double ratio = x[kTau] / x[kThetaInner];
    return std::string("with ") + (mode == TARNWICK_FIT_FIX_T12 ? "t12" : "thetaInner") +
           " fixed tau's Wald error is " +
           (std::isfinite(tauRelativeError)
                ? readableNumber(tauRelativeError) + " times its estimate"
                : "not finite") +
           " (tau / thetaInner = " + readableNumber(ratio) +
           ", lineages 1 and 2 failing to meet in the inner population with probability " +
           readableNumber(std::exp(-2.0 * ratio)) +
           "): the likelihood is nearly flat along tau, which is weakly determined: only its "
           "profile interval stands";
}

// Each parameter's estimate (m12's that of the point the fit evaluates: a
// theta "at 0" there is the least theta of the region, and what it divides,
// q = exp(-2 tau / thetaInner), keeps its value), whether it is free and at
// 0, and for a free one its Wald, jackknife and bootstrap errors and
// intervals; `tooUncertain` receives the names of well-determined
// parameters whose Wald or jackknife interval is withheld.
ParameterFits errorsAndIntervals(const Estimate &e, const Uncertainty &wald,
                                 const std::vector<double> &jackknife, const BootstrapSummary *boot,
                                 double z, double zJackknife,
                                 std::vector<std::string> &tooUncertain) {
    ParameterFits parameters;
    const double m12 = meanCoalescenceAge(e.best.x);
    for (int i = 0; i < kReported; ++i) {
        ParameterFit &p = parameters[static_cast<std::size_t>(i)];
        const bool m12Row = i == TARNWICK_PARAM_M12;
        p.estimate = m12Row ? m12 : e.best.x[static_cast<std::size_t>(i)];
        p.free = m12Row || e.base.isFree(i);
        // With t12 and the thetas at 0, m12 is the least theta's trace: at 0.
        p.atBoundary = m12Row ? m12 < kM12Zero * zeroTheta() : e.atZero[i];
        if (!p.free) {
            continue;
        }
        const double value = p.estimate;
        const bool zero = p.atBoundary;
        p.seWald = wald.ok && !zero ? std::sqrt(wald.covariance[i][i]) : kNaN;
        const double relative = p.seWald / value;
        p.weak = !(relative <= kWeakRelativeError);
        // Intervals on the log scale, value exp(+-z SE(log)), only where
        // they mean something: off 0, with a positive error no larger
        // than the estimate.
        const double logJackknife = jackknife[kReported + i];
        const bool waldDefensible = !zero && relative > 0.0 && relative <= kDefensibleLogError;
        const bool jackknifeDefensible =
            !zero && logJackknife > 0.0 && logJackknife <= kDefensibleLogError;
        // A weakly determined parameter's are withheld as a rule (its
        // profile interval stands); a well-determined one's is news.
        if (!zero && !p.weak &&
            (relative > kDefensibleLogError || logJackknife > kDefensibleLogError) &&
            !(e.base.tied && i == kThetaInner)) {
            tooUncertain.push_back(e.base.tied && i == kThetaRoot ? "theta" : kNames[i]);
        }
        if (waldDefensible) {
            p.wald = {value * std::exp(-z * relative), value * std::exp(z * relative)};
        }
        p.seJackknife = zero ? kNaN : jackknife[i];
        if (jackknifeDefensible) {
            p.jackknife = {value * std::exp(-zJackknife * logJackknife),
                           value * std::exp(zJackknife * logJackknife)};
        }
        if (boot != nullptr) {
            p.seBootstrap = boot->error[i];
            p.bootstrap = {boot->lower[i], boot->upper[i]};
        }
    }
    return parameters;
}

// Profile intervals of the free model parameters (a tied theta once, for
// both) and, with one theta, of m12, a coordinate of its own there (s / 2,
// or t12 + theta / 2 for a fixed theta, shifted from t12's afterwards): at
// the chi-square critical value z^2, and for a well-determined parameter of
// linked blocks at zJackknife^2 times the parameter's variance inflation,
// a weak one's at that times `inflation` (written to `inflated`, NaN where
// not computed). A parameter whose profile interval is wide becomes weak.
// With `trustedTauOnly` and two or more blocks m12 is not profiled and only
// tau's inflated interval is computed.
void profileIntervals(const Likelihood &data, const Estimate &e, double z, double zJackknife,
                      std::size_t blocks, double inflation, bool trustedTauOnly,
                      ParameterFits &parameters, Interval (&inflated)[kReported]) {
    for (Interval &v : inflated) {
        v = kNoInterval;
    }
    const ParameterFit &m12 = parameters[TARNWICK_PARAM_M12];
    Submodel probe;
    const bool linkedTauOnly = trustedTauOnly && blocks >= 2;
    const bool m12Profile = !linkedTauOnly && e.base.withMeanAge(m12.estimate, probe) &&
                            !m12.atBoundary && e.base.isFree(kThetaRoot);
    for (int i = 0; i < kReported; ++i) {
        const bool profiled = i == TARNWICK_PARAM_M12 ? m12Profile : e.base.isFreeAxis(i);
        if (!profiled) {
            continue;
        }
        ParameterFit &p = parameters[static_cast<std::size_t>(i)];
        const int natural = i == TARNWICK_PARAM_M12 ? kMeanAge : i;
        const double logError = p.seWald / p.estimate;
        ProfileMaxima maxima;
        // Weak: a profile interval that reaches 0, is wider than the estimate,
        // or is far wider than the Wald interval (the likelihood is then far
        // from its quadratic approximation, as where another parameter sits
        // at 0 and the Wald error is that of the face).
        const double waldWidth = p.wald.upper - p.wald.lower;
        const auto tooWide = [&](double width) {
            return !(width / p.estimate <= kWeakRelativeWidth) ||
                   !(width <= kWeakProfileToWald * waldWidth);
        };
        // Where only weakness is read from it (every parameter but tau with
        // `linkedTauOnly`), an upper end that alone makes the interval too
        // wide (its lower end lies at or below the estimate) settles it.
        const std::function<bool(double)> settles = [&](double upper) {
            return tooWide(upper - p.estimate);
        };
        const Interval interval = profileInterval(data, e, natural, z * z, logError, &maxima,
                                                  linkedTauOnly && i != kTau ? &settles : nullptr);
        const bool wide = !(interval.lower > 0.0) || tooWide(interval.upper - interval.lower);
        for (const int j : {i, e.base.tied && i == kThetaRoot ? kThetaInner : i}) {
            ParameterFit &q = parameters[static_cast<std::size_t>(j)];
            q.profile = interval;
            if (wide && i != TARNWICK_PARAM_M12) {
                q.weak = true;
            }
        }
        // Linked blocks: the profile at the critical value times the
        // inflation, a well-determined parameter's own (SE_jackknife /
        // SE_Wald)^2, a weak one's that of the well-determined directions.
        // The inflation is itself a jackknife estimate over B blocks: the
        // critical value is Student's t on B - 1 df, squared.
        const double own = p.weak ? inflation : ownInflation(blocks, p);
        if (own > 1.0 && (!linkedTauOnly || i == kTau)) {
            inflated[i] =
                profileInterval(data, e, natural, zJackknife * zJackknife * own, logError, &maxima);
            if (e.base.tied && i == kThetaRoot) {
                inflated[kThetaInner] = inflated[i];
            }
        }
    }
}

// The Wald correlations c_ij / sqrt(c_ii c_jj) of the free parameters.
void setCorrelations(const Uncertainty &wald, const ParameterFits &parameters, FitValues &fit) {
    for (int i = 0; i < kReported; ++i) {
        for (int j = 0; j < kReported; ++j) {
            const double c =
                wald.covariance[i][j] / std::sqrt(wald.covariance[i][i] * wald.covariance[j][j]);
            fit.correlation[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
                parameters[static_cast<std::size_t>(i)].free &&
                        parameters[static_cast<std::size_t>(j)].free && wald.ok
                    ? c
                    : kNaN;
        }
    }
}

void addCaveat(std::string &caveat, const std::string &note) {
    if (!note.empty()) {
        caveat += (caveat.empty() ? "" : "; ") + note;
    }
}

// The caveat of withheld Wald and jackknife intervals, "" for none.
std::string withheldCaveat(const std::vector<std::string> &tooUncertain) {
    if (tooUncertain.empty()) {
        return std::string();
    }
    std::string names;
    for (std::size_t k = 0; k < tooUncertain.size(); ++k) {
        names += (k == 0 ? "" : k + 1 == tooUncertain.size() ? " and " : ", ") + tooUncertain[k];
    }
    return "no Wald or jackknife interval of " + names +
           ": its jackknife error of the logarithm exceeds 1, which puts the ends of such an "
           "interval more than a factor 7 from the estimate, where its normal approximation "
           "has failed";
}

// The caveats of the estimates at the boundary.
std::string boundaryCaveat(const Estimate &e) {
    std::string caveat;
    for (int i = 0; i < kNaturals; ++i) {
        if (!e.atZero[i] || (e.base.tied && i == kThetaInner)) {
            continue;
        }
        const std::string name = e.base.tied && i == kThetaRoot ? "theta" : kNames[i];
        // A theta at the boundary is reported as the least theta the module
        // evaluates, so the message names that value rather than 0.
        const bool theta = i == kThetaRoot || i == kThetaInner;
        addCaveat(caveat,
                  "the estimate of " + name + " is at the boundary " + name + " = " +
                      (theta ? numberText(zeroTheta()) + ", the least the model evaluates" : "0"));
    }
    return caveat;
}

// What the tests leave for the caveats: the goodness of fit, and the
// caveat of the rootings ("" where none or not compared).
struct TestOutcome {
    GoodnessOfFit model{};
    std::string rootings;
};

// The tests of the fit: tau = 0 (unless omitted), the symmetry of taxa 1
// and 2, the goodness of fit on 4 - `freeCount` df plus one for each free
// parameter held at 0, and the rootings (unless omitted; climbed from the
// estimate without refits), written into `fit`.
TestOutcome fitTests(const std::vector<Counts> &blocks, const Counts &total, const Likelihood &data,
                     const Estimate &e, const FitSettings &settings, const RateModel &rates,
                     int freeCount, FitValues &fit) {
    const int omit = settings.omit;
    TestOutcome outcome;
    const double tauInflation = tauContrastInflation(blocks, total);
    const TauZeroTest tauZero = (omit & TARNWICK_FIT_OMIT_TAU_ZERO_TEST) == 0
                                    ? tauZeroTest(data, e, tauInflation)
                                    : TauZeroTest{};
    if (tauZero.applies) {
        fit.tauZero = {tauZero.statistic, tauZero.p, tauZero.adjustedP};
    }
    double pairInflation = kNaN;
    if (total[2] + total[3] > 0.0) {
        const Symmetry s = symmetryTest(blocks, total);
        fit.symmetry = {s.d, s.p, s.z};
        pairInflation = s.m * s.error * s.error;
    }
    // A free parameter at 0 is held there: it adds a degree of freedom, and
    // the df printed are those of the p.
    int goodnessDf = 4 - freeCount;
    for (int i = 0; i < kNaturals; ++i) {
        goodnessDf += e.atZero[i] && !(e.base.tied && i == kThetaInner) ? 1 : 0;
    }
    fit.df = goodnessDf;
    outcome.model = goodnessOfFit(fit.deviance, goodnessDf, total, pairInflation, tauInflation);
    fit.goodnessP = outcome.model.p;
    fit.goodnessAdjustedP = outcome.model.adjustedP;
    if ((omit & TARNWICK_FIT_OMIT_ROOTINGS) == 0) {
        const bool oneStep = (omit & TARNWICK_FIT_OMIT_REFITS) != 0;
        const Rootings rootings =
            compareRootings(blocks, total, settings.mode, settings.fixedValue, fit.logLikelihood,
                            rates, oneStep ? &e.best.x : nullptr);
        std::copy(rootings.logLikelihood.begin(), rootings.logLikelihood.end(),
                  fit.rootings.logLikelihood.begin());
        fit.rootings.favoured = rootings.favoured;
        fit.rootings.p = rootings.p;
        fit.rootings.adjustedP = rootings.adjustedP;
        outcome.rootings = rootingCaveat(rootings);
    }
    return outcome;
}

// The fit of blocks of counts (and their sum `total`) under the rate model
// `rates` with `rateParameters` rate parameters estimated.
FitValues fit(const std::vector<Counts> &blocks, const Counts &total, const FitSettings &settings,
              const RateModel &rates, int rateParameters, std::string &caveat) {
    const int mode = settings.mode;
    const double level = settings.level;
    const int replicates = settings.replicates;
    const long evaluationsBefore = evaluationCount();
    const Likelihood data(total, rates);
    if (!(data.sites() > 0.0)) {
        throw badData("the counts hold no site");
    }
    const bool withTauZeroTest = (settings.omit & TARNWICK_FIT_OMIT_TAU_ZERO_TEST) == 0;
    const Estimate e = estimate(data, mode, settings.fixedValue, withTauZeroTest);
    const Parameters x = e.best.x;
    const double z = normalQuantile(0.5 + level / 2.0);
    // The jackknife's intervals over B blocks stand on Student's t with B - 1
    // degrees of freedom: with ten blocks the normal quantile covers 89-93 %.
    const double zJackknife = studentCritical(level, static_cast<double>(blocks.size()) - 1.0);

    FitValues values;
    const Uncertainty wald = waldCovariance(data, e, e.best.x);
    std::vector<double> full(2 * kReported, kNaN);
    full[TARNWICK_PARAM_M12] = meanCoalescenceAge(e.best.x);
    for (int i = 0; i < kReported; ++i) {
        if (i < kNaturals) {
            full[i] = x[i];
        }
        full[kReported + i] = full[i] > 0.0 ? std::log(full[i]) : kNaN;
    }
    const Statistics statistics = freshFitStatistics(mode, settings.fixedValue, rates);
    const bool oneStep = (settings.omit & TARNWICK_FIT_OMIT_REFITS) != 0;
    const std::vector<double> jackknife = jackknifeErrors(
        blocks, total, full, oneStep ? oneStepStatistics(data, e.best) : statistics);
    const BootstrapSummary boot =
        replicates > 0 ? bootstrap(blocks, replicates, static_cast<std::uint64_t>(settings.seed),
                                   level, kReported, statistics)
                       : BootstrapSummary{};

    std::vector<std::string> tooUncertain;
    ParameterFits &parameters = values.parameters;
    parameters = errorsAndIntervals(e, wald, jackknife, replicates > 0 ? &boot : nullptr, z,
                                    zJackknife, tooUncertain);
    values.inflation = varianceInflation(blocks.size(), parameters);
    Interval inflated[kReported];
    profileIntervals(data, e, z, zJackknife, blocks.size(), values.inflation,
                     settings.trustedTauOnly, parameters, inflated);
    const bool fixedTheta = e.base.tied && !e.base.isFree(kThetaRoot);
    if (fixedTheta) {
        shiftToMeanAge(x[kThetaRoot], inflated, parameters);
    }
    trustedIntervals(blocks.size(), inflated, e.base.tied && !fixedTheta, parameters);
    if (fixedTheta) {
        shiftTrustedToMeanAge(x[kThetaRoot], parameters);
    }
    if (settings.trustedTauOnly && blocks.size() >= 2) {
        for (int i = 0; i < kReported; ++i) {
            if (i != kTau) {
                parameters[static_cast<std::size_t>(i)].trustedMethod = TARNWICK_INTERVAL_NONE;
                parameters[static_cast<std::size_t>(i)].trusted = {kNaN, kNaN};
            }
        }
    }
    setCorrelations(wald, parameters, values);

    values.logLikelihood = e.best.logLikelihood;
    values.deviance = std::fmax(0.0, 2.0 * (data.saturated() - values.logLikelihood));
    values.sites = data.sites();
    values.blocks = static_cast<double>(blocks.size());
    // An estimated rate parameter is free too (the rate fit's own).
    const TestOutcome tests =
        fitTests(blocks, total, data, e, settings, rates, e.base.size + rateParameters, values);
    values.iterations = e.iterations;
    std::string why;
    const double tauRelativeError = e.atZero[kTau] ? 0.0
                                                   : parameters[TARNWICK_PARAM_TAU].seWald /
                                                         parameters[TARNWICK_PARAM_TAU].estimate;
    values.identifiabilityLost = identifiabilityLost(mode, x, e, wald.ok, tauRelativeError, why);
    values.level = level;
    values.mode = mode;
    values.replicates = replicates > 0 ? boot.replicates : 0;
    std::copy(total.begin(), total.end(), values.counts.begin());
    values.evaluations = static_cast<double>(evaluationCount() - evaluationsBefore);

    // The tree and the model come first: every other caveat presumes them.
    addCaveat(caveat, tests.rootings);
    addCaveat(caveat, fewBlocksCaveat(blocks.size()));
    if (tests.model.rejected) {
        addCaveat(caveat, goodnessOfFitCaveat(tests.model, values.deviance));
    }
    if (values.identifiabilityLost) {
        addCaveat(caveat, why);
    } else {
        addCaveat(caveat, ridgeCaveat(mode, x, tauRelativeError));
    }
    addCaveat(caveat, withheldCaveat(tooUncertain));
    addCaveat(caveat, boundaryCaveat(e));
    return values;
}

}  // namespace

FitValues fitCounts(const std::vector<Counts> &blocks, const Counts &total,
                    const FitSettings &settings, std::string &caveat) {
    checkSettings(settings.mode, settings.fixedValue, settings.replicates, settings.seed,
                  settings.level, blocks.size());
    if ((settings.omit & ~(TARNWICK_FIT_OMIT_ROOTINGS | TARNWICK_FIT_OMIT_TAU_ZERO_TEST |
                           TARNWICK_FIT_OMIT_REFITS)) != 0) {
        throw badArgument(
            "omit must hold no bits but TARNWICK_FIT_OMIT_ROOTINGS (1), "
            "TARNWICK_FIT_OMIT_TAU_ZERO_TEST (2) and TARNWICK_FIT_OMIT_REFITS (4), not " +
            std::to_string(settings.omit));
    }
    const TraceLines lines(settings.trace);
    caveat.clear();
    const RateFit rates =
        settings.rates != nullptr
            ? fitRates(total, settings.mode, settings.fixedValue, settings.level, *settings.rates)
            : RateFit{};
    FitValues values = fit(blocks, total, settings, rates.model, rates.freeParameters(), caveat);
    if (settings.rates != nullptr) {
        writeRateFields(rates, values, caveat);
    }
    return values;
}

// The fit entries' one body; without a rate request one rate, and the rate
// fields are left NaN. A fit that fails writes no field.
void fitEntry(const int *blockCount, const double *counts, const int *mode,
              const double *fixedValue, const int *bootstrap, const double *seed,
              const double *level, const int *trace, const RateRequest *request, int omit,
              double *result, int *status, char *message, const int *messageSize) {
    Report report(status, message, messageSize);
    report.run([&] {
        Counts total{};
        const std::vector<Counts> blocks = readBlocks(blockCount, counts, total);
        FitSettings settings;
        settings.mode = *mode;
        settings.fixedValue = *fixedValue;
        settings.replicates = *bootstrap;
        settings.seed = *seed;
        settings.level = *level;
        settings.omit = omit;
        settings.rates = request;
        settings.trace = trace != nullptr && *trace != 0;
        std::string caveat;
        packFit(fitCounts(blocks, total, settings, caveat), result);
        report.set(TARNWICK_OK, caveat);
    });
}

}  // namespace tarnwick_inference
