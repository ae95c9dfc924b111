/*
 * Tests whether the loci's transform intervals fill equal bins of [0, 1] evenly, then rescales the
 * statistic for dependence within blocks. Each locus is spread over the bins in its own block's
 * row; the rows summed give the observed counts, and their scatter gives the between-block
 * variance. Too few loci return before any statistic, fewer than two blocks before the rescaling.
 */
#include "fit/loci_goodness_of_fit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "math/incomplete_gamma.hpp"

namespace tarnwick_inference {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double upperTail(int df, double statistic) {
    double lower = 0.0;
    double upper = 0.0;
    regularizedGamma(0.5 * df, 0.5 * statistic, lower, upper);
    return upper;
}

// Adds to `share` (k bins of [0, 1]) the shares of [a, b] in each bin, all
// of it in the bin of a where the interval has no length.
void spread(double a, double b, std::size_t bins, double *share) {
    a = std::min(std::max(a, 0.0), 1.0);
    b = std::min(std::max(b, a), 1.0);
    const auto binOf = [&](double v) {
        // The cap puts v = 1 in the last bin: with 10 bins it would otherwise index bin 10.
        return std::min(bins - 1, static_cast<std::size_t>(v * static_cast<double>(bins)));
    };
    const double width = b - a;
    if (!(width > 1e-12)) {
        share[binOf(a)] += 1.0;
        return;
    }
    // The shares of one locus sum to 1: [0.15, 0.35] in 10 bins adds 0.25, 0.5 and 0.25 to bins 1
    // to 3.
    for (std::size_t j = binOf(a); j <= binOf(b); ++j) {
        const double lo = std::max(a, static_cast<double>(j) / bins);
        const double hi = std::min(b, static_cast<double>(j + 1) / bins);
        if (hi > lo) {
            share[j] += (hi - lo) / width;
        }
    }
}

}  // namespace

LociGoodnessOfFit lociGoodnessOfFit(const std::vector<double> &below,
                                    const std::vector<double> &atMost,
                                    const std::vector<int> &block, int blocks) {
    LociGoodnessOfFit g{kNaN, 0, kNaN, kNaN, kNaN};
    const std::size_t n = below.size();
    if (n < 2 * kLociPerBin) {
        return g;
    }
    // Whole division: 57 loci give 5 bins expecting 11.4 each. The return above guarantees two
    // bins, so df is at least 1.
    const std::size_t bins = std::min<std::size_t>(kTransformBins, n / kLociPerBin);
    const auto size = static_cast<std::size_t>(std::max(blocks, 1));
    std::vector<double> inBlock(size, 0.0);
    std::vector<double> byBin(size * bins, 0.0);
    std::vector<double> observed(bins, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        // Below two blocks `block` is not read and may be empty; otherwise its entries index the
        // rows unchecked.
        const auto b = blocks >= 2 ? static_cast<std::size_t>(block[i]) : 0;
        inBlock[b] += 1.0;
        spread(below[i], atMost[i], bins, &byBin[b * bins]);
    }
    for (std::size_t b = 0; b < size; ++b) {
        for (std::size_t j = 0; j < bins; ++j) {
            observed[j] += byBin[b * bins + j];
        }
    }
    const double expected = static_cast<double>(n) / bins;
    g.statistic = 0.0;
    for (const double o : observed) {
        g.statistic += (o - expected) * (o - expected) / expected;
    }
    g.df = static_cast<int>(bins) - 1;
    g.p = upperTail(g.df, g.statistic);
    if (blocks < 2) {
        return g;
    }
    const double share = 1.0 / bins;
    const double total = static_cast<double>(n);
    double mean = 0.0;
    for (std::size_t j = 0; j < bins; ++j) {
        double v = 0.0;
        for (std::size_t b = 0; b < size; ++b) {
            // These deviations sum to 0 over the blocks, so no mean is subtracted. A block with 10
            // of 100 loci expects 2 of a bin's 20; holding 5 gives 0.03.
            const double r = (byBin[b * bins + j] - inBlock[b] * observed[j] / total) / total;
            v += r * r;
        }
        v *= blocks / (blocks - 1.0);
        mean += (1.0 - share) * v / (share * (1.0 - share) / total);
    }
    g.designEffect = mean / g.df;
    g.adjustedP = upperTail(g.df, g.statistic / g.designEffect);
    return g;
}

}  // namespace tarnwick_inference
