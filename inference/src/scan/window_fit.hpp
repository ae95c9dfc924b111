// The fit of one window: the model's estimates with an interval each, the
// probability of incomplete lineage sorting, the symmetry test of taxa 1
// and 2, and what became of the fit (the window's status).
#ifndef TARNWICK_INFERENCE_SCAN_WINDOW_FIT_HPP
#define TARNWICK_INFERENCE_SCAN_WINDOW_FIT_HPP

#include <array>
#include <string>
#include <vector>

#include "scan/windows.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_inference {

struct FitValues;  // fit/fit_values.hpp

enum class WindowStatus { Fitted, Boundary, TooFewSites, NotIdentifiable };
const char *statusName(WindowStatus status);

// Fewer usable sites than this leave a window unfitted (too few sites):
// its counts rarely hold more than a handful of discordant patterns.
inline constexpr double kFewestSites = 100.0;
// The confidence level of every interval of a scan.
inline constexpr double kScanLevel = TARNWICK_SCAN_LEVEL;
// The normal quantile of its two-sided intervals, Phi^-1(0.975).
inline constexpr double kScanCritical = 1.959963984540054;

// Which interval a window reports: the profile-likelihood interval, or the
// delete-one jackknife over the window's sub-blocks (log scale) where two
// or more of them hold sites; with the full likelihood of loci, the
// interval the fit of loci trusts (scan/window_loci_fit.hpp).
enum class IntervalMethod { None, Profile, Jackknife, Loci };
const char *intervalName(IntervalMethod method);

// The interval of the incomplete-lineage-sorting probability P = 2/3
// exp(-2 r), r = tau / theta, at `critical`: P falls with r, so it is the
// interval of r carried through P, ends swapped, and that of r is Wald on
// the log scale, var(log r) = a^2 + b^2 - 2 rho a b with a and b the
// relative standard errors of tau and theta and rho their correlation.
// {NaN, NaN} where the variance is not a finite number >= 0.
struct IlsInterval {
    double lower;
    double upper;
};
IlsInterval ilsInterval(double r, double relativeTau, double relativeTheta, double rho,
                        double critical);

// The binomial standard error of D = (nYXX - nXYX) / m given m = nYXX +
// nXYX, sqrt((1 - D^2) / m): D = 2 p - 1 for p = nYXX / m, whose variance
// is p (1 - p) / m. It assumes independent sites.
double binomialError(double d, double m);

struct WindowFit {
    WindowStatus status = WindowStatus::TooFewSites;
    IntervalMethod interval = IntervalMethod::None;
    // tau, t12, thetaRoot, thetaInner, m12 (TARNWICK_PARAM_* order); NaN
    // where there is no fit. With one theta, thetaRoot = thetaInner. An
    // interval nobody should read (weak, degenerate, beyond what m12 allows)
    // is NaN, with the reason in `notes`.
    std::array<double, TARNWICK_PARAMS> estimate;
    std::array<double, TARNWICK_PARAMS> lower;
    std::array<double, TARNWICK_PARAMS> upper;
    std::array<double, TARNWICK_PARAMS> weak;
    double tauTrusted;  // the fit's interval to trust for tau (TARNWICK_INTERVAL_*), NaN if none
    // The incomplete-lineage-sorting probability 2/3 exp(-2 tau / thetaInner),
    // NaN (reason in `notes`) where theta is weak or at a limit.
    double ils;
    double ilsLower;
    double ilsUpper;
    // The symmetry test: D; its p, from the jackknife z over sub-blocks on
    // Student's t with K - 1 df (the binomial p without sub-blocks); the
    // exact binomial p, which assumes independent sites; the jackknife z;
    // and D's interval (jackknife at the t quantile, else binomial).
    double d;
    double dP;
    double dPBinomial;
    double dZ;
    double dLower;
    double dUpper;
    // The jackknife's standard error of tau over the sub-blocks (NaN
    // without), and the degrees of freedom of a z built on the window's
    // interval (K - 1 for the jackknife, infinity for the profile: normal).
    double tauSe;
    double tauDf;
    // tau's profile-likelihood interval, whichever interval the row reports.
    double tauProfileLower;
    double tauProfileUpper;
    // The three rootings ((1,2),3), ((1,3),2), ((2,3),1): their maximum
    // log-likelihoods, the one favoured (0, 1, 2; -1 without a fit) and the
    // p of ((1,2),3) against it (from the jackknife with sub-blocks).
    std::array<double, 3> rootingLoglik;
    int rootingFavoured = -1;
    double rootingP;
    // Why values of the row are NA: "; "-joined reasons, "" for none.
    std::string notes;
    WindowFit();
};

// The model every window of a scan is fitted in: a TARNWICK_FIT_* mode and
// the value of its fixed parameter (ignored with one theta), by the
// likelihood of the sites' totals or the full likelihood of the window's
// loci (a TARNWICK_LIKELIHOOD_*; scan/window_loci_fit.hpp).
struct ScanModel {
    int mode = TARNWICK_FIT_ONE_THETA;
    double fixedValue = 0.0;
    int likelihood = TARNWICK_LIKELIHOOD_SITES;
};

// Fits the counts of a window (its sub-blocks as the jackknife's blocks)
// by the library's fit (fitCounts) and its public symmetry test
// (tarnwick_symmetry_test). Never fails: a window that cannot be fitted
// keeps its status and NaN estimates.
WindowFit fitWindow(const WindowCounts &window, const ScanModel &model = {});

// A window's fit from a fit over `blocks` blocks (the interval from the
// jackknife with two or more, else the profile); fitOfResult reads the fit
// from tarnwick_fit's result.
WindowFit fitOf(const FitValues &fit, int blocks);
WindowFit fitOfResult(const double *result, int blocks);

// Sets the symmetry test's fields of f (d, dP, dPBinomial, dZ, dLower,
// dUpper) from blocks of counts (counts[5 * b + k]).
void setSymmetry(WindowFit &f, const std::vector<double> &blocks);

// Fits blocks of counts (counts[5 * b + k]) in `model` at the scan's level
// without the test of tau = 0, as fitCounts does: writes `fit` and returns
// TARNWICK_OK, or returns the failure's status. For a `window` (whose row
// reads, with two or more blocks, the profile only for tau and the weak
// parameters, and the interval to trust only for tau) m12's profile and the
// other trusted intervals are left NaN (FitSettings::trustedTauOnly).
int fitOfBlocks(const std::vector<double> &blocks, const ScanModel &model, bool window,
                FitValues &fit);

// fitOfBlocks, writing the fit in tarnwick_fit's result layout.
int callFit(const std::vector<double> &blocks, const ScanModel &model, double *result);

// The blocks a window's fit uses, counts[5 * b + k]: its sub-blocks that
// hold sites, or the window's counts as one block when fewer than two do.
std::vector<double> fitBlocks(const WindowCounts &window);

}  // namespace tarnwick_inference

#endif
