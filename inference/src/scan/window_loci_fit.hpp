// The fit of a scan's windows by the full likelihood of their loci
// (fit/loci_fit.hpp through tarnwick_fit_loci): each window's theta, t12
// and tau (thetaRoot and thetaInner with two thetas) with the intervals the
// fit of loci trusts, its jackknife blocks the window's sub-blocks, and the
// probability of incomplete lineage sorting with an interval; and the
// genome-wide fit of every locus.
#ifndef TARNWICK_INFERENCE_SCAN_WINDOW_LOCI_FIT_HPP
#define TARNWICK_INFERENCE_SCAN_WINDOW_LOCI_FIT_HPP

#include <vector>

#include "scan/context.hpp"
#include "scan/window_fit.hpp"
#include "scan/windows.hpp"

namespace tarnwick_inference {

// A window with fewer loci holding usable sites than this is not fitted by
// its loci (too few loci): the spread of depths over a handful of gene
// trees says little about theta.
inline constexpr int kFewestLoci = TARNWICK_SCAN_FEWEST_LOCI;

// Fits the loci of a window (window.loci, in blocks of window.locusBlock)
// by their full likelihood in `model`'s mode, without the profile intervals
// and the test of tau = 0: the estimates; for each free parameter the
// delete-one jackknife's interval over the sub-blocks (log scale, one
// Newton step without each block, at Student's t quantile with K - 1 df)
// where K >= 2 sub-blocks hold loci, else Wald's on the log scale at the
// normal quantile, NaN with the reason in `notes` where there is none, the
// ends are not finite or meet, or reach the parameter's bound; the ILS
// probability P = 2/3 exp(-2 tau / thetaInner) with its interval
// (ilsInterval on the same relative errors and the observed information's
// correlation), NaN with the reason where theta is at its limit, tau at 0,
// or tau's or theta's interval NaN; tau's jackknife error and degrees of
// freedom for its z (tauProfileLower/Upper hold tau's interval); the
// symmetry test over the window's sub-blocks, as the sites' fit gives it. The rootings are NaN
// (the loci are fitted on ((1,2),3) alone), said in `notes`. Counts that
// are not whole (several samples of a species averaged) are bad data,
// thrown with the reason.
WindowFit fitWindowLoci(const WindowCounts &window, const ScanModel &model);

// The fit of every locus of a scan (`loci`, counts per locus in genome
// order) by their full likelihood, with the fit of loci's default blocks of
// consecutive loci, at the scan's level on `threads` threads, without the
// profile intervals (the interval to trust is the jackknife's over those
// blocks): tarnwick_fit_loci_omitting's result, all NaN where there is no
// locus or it fails.
FitResult genomeLociFit(const std::vector<ClassCounts> &loci, const ScanModel &model, int threads);

// Refuses, as a bad argument, a model the fit of loci cannot fit (a mode
// out of range, a fixed value that is not a positive finite number).
void checkLociModel(const ScanModel &model);

}  // namespace tarnwick_inference

#endif
