// The goodness of fit of the full likelihood of loci: how the loci's
// probability integral transforms spread over (0, 1) against the uniform,
// with linked neighbouring loci allowed for by their jackknife blocks.
#ifndef TARNWICK_INFERENCE_LOCI_GOODNESS_OF_FIT_HPP
#define TARNWICK_INFERENCE_LOCI_GOODNESS_OF_FIT_HPP

#include <cstddef>
#include <vector>

namespace tarnwick_inference {

// The goodness of fit's bins: at most kTransformBins, one for every
// kLociPerBin loci; none below 2 kLociPerBin loci.
inline constexpr std::size_t kTransformBins = 10;
inline constexpr std::size_t kLociPerBin = 10;

struct LociGoodnessOfFit {
    double statistic;     // Pearson's X^2 of the bin counts against the uniform
    int df;               // bins - 1
    double p;             // P(chi2_df >= X^2), loci taken as independent
    double designEffect;  // the Rao-Scott mean design effect over the blocks, at least 1; NaN
                          // with fewer than two blocks
    double adjustedP;     // P(chi2_df >= X^2 / designEffect); NaN where designEffect is
};

// The transforms of n loci, locus i's spread evenly over [below[i],
// atMost[i]] within [0, 1] (all at one point where they are equal), in k =
// min(kTransformBins, n / kLociPerBin) equal bins: O_j is the sum over loci
// of the share of each in bin j, expected n / k each under the model (the
// non-randomised histogram of the transform, which the mid-point of each
// locus's interval would fill unevenly where loci hold few differences), and
// X^2 = sum_j (O_j - n/k)^2 / (n/k). With few differences per locus the
// shares vary less than whole counts would, and X^2 on chi2_(k-1) is
// conservative. Loci whose neighbours share their gene tree have transforms
// that fall together, and X^2 then exceeds chi2_(k-1) under the model: with
// B >= 2 blocks (block[i] in 0 .. B - 1, n_b loci and O_jb of bin j in block
// b) the share O_j / n has the between-block variance V_j = B / (B - 1)
// sum_b ((O_jb - n_b O_j / n) / n)^2, its design effect is d_j = V_j / (p (1
// - p) / n) with p = 1 / k, and the first-order Rao-Scott correction divides
// X^2 by the mean design effect sum_j (1 - p) d_j / (k - 1), taken as at
// least 1. Statistic and p values NaN (df 0) below 2 kLociPerBin loci.
LociGoodnessOfFit lociGoodnessOfFit(const std::vector<double> &below,
                                    const std::vector<double> &atMost,
                                    const std::vector<int> &block, int blocks);

}  // namespace tarnwick_inference

#endif
