// Each window against the genome: tau's z and p against the genome-wide
// tau, read on an empirical null that the outlying windows cannot pull,
// and the false-discovery q values across windows.
#ifndef TARNWICK_INFERENCE_SCAN_REFERENCE_HPP
#define TARNWICK_INFERENCE_SCAN_REFERENCE_HPP

#include <vector>

#include "scan/table.hpp"

namespace tarnwick_inference {

// Fewer windows with a z than this keep the theoretical null (centre 0,
// spread 1): the median and MAD of a handful say little.
inline constexpr int kFewestWindowsForNull = 30;
// MAD times this estimates a normal's standard deviation, 1 / Phi^-1(3/4).
inline constexpr double kMadToSd = 1.482602218505602;

// z = (tau_w - tau_G) / s and its two-sided p. With sub-blocks s is the
// window's jackknife standard error of tau and p is from Student's t with
// K - 1 degrees of freedom (K the sub-blocks that hold sites). Otherwise
// (and where the jackknife's error is 0, as when every sub-block puts tau
// at 0) s is read off the window's profile interval: the distance from
// tau_w to the interval's end on the side of tau_G, over the normal
// quantile of the level (so the interval's asymmetry, and its end at 0 for
// a tau near 0, carry over), and p is normal. The genome-wide estimate's
// own error is left out: it is far smaller than a window's.
void setGenomeContrast(WindowRow &row, double genomeTau);

// The windows' z against the genome read on the bulk of the windows: each
// (z, p) becomes the normal score u = sign(z) Phi^-1(1 - p / 2); with c the
// median of the scores and s = max(1, kMadToSd median |u - c|), the row's z
// becomes (u - c) / s and its p the two-sided normal p of that. Outlying
// windows move c and s by little (a median and a MAD), where they pull the
// genome-wide tau and would make every precise window differ from it; s
// never falls below 1, so the null is never narrower than the theory's.
// With fewer than kFewestWindowsForNull scores, c = 0 and s = 1.
EmpiricalNull setEmpiricalNull(std::vector<WindowRow> &rows);

// Sets the q values of every row from their p values (tau's p and D's).
void setFalseDiscovery(std::vector<WindowRow> &rows);

}  // namespace tarnwick_inference

#endif
