/*
 * Estimates the spread of statistics by recomputing them from altered sums of block counts through
 * the caller's callback. The jackknife subtracts one block at a time from the total and turns the
 * results into pseudo-values; the bootstrap sums blocks drawn at random and keeps the statistics
 * of each draw. A callback failure ends the jackknife with NaN for every error, while the
 * bootstrap drops that replicate and goes on.
 */
#include "fit/resample.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/random.hpp"
#include "common/report.hpp"

namespace tarnwick_inference {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double sitesOf(const Counts &c) { return c[0] + c[1] + c[2] + c[3] + c[4]; }

// The quantile of sorted values at probability p, interpolating between
// order statistics (R's type 7).
double quantile(const std::vector<double> &sorted, double p) {
    if (sorted.empty()) {
        return kNaN;
    }
    // Five values at p = 0.025 give h = 0.1, so the result lies a tenth of the way from the first
    // value to the second. The cap on hi keeps p = 1 inside the vector.
    const double h = (static_cast<double>(sorted.size()) - 1.0) * p;
    const std::size_t lo = static_cast<std::size_t>(std::floor(h));
    const std::size_t hi = std::min(lo + 1, sorted.size() - 1);
    return sorted[lo] + (h - static_cast<double>(lo)) * (sorted[hi] - sorted[lo]);
}

}  // namespace

std::vector<double> jackknifeErrors(const std::vector<Counts> &blocks, const Counts &total,
                                    const std::vector<double> &full, const Statistics &statistics) {
    const std::size_t k = full.size();
    std::vector<double> errors(k, kNaN);
    const double n = sitesOf(total);
    std::vector<double> weights;
    std::vector<std::vector<double>> leftOut;
    for (const Counts &block : blocks) {
        pollInterrupt();
        const double m = sitesOf(block);
        // An empty block would make n / m divide by zero, and a block holding all sites would
        // leave no counts and make h - 1 zero. The negated test also skips a NaN.
        if (!(m > 0.0) || m >= n) {
            continue;
        }
        Counts rest{};
        for (int c = 0; c < 5; ++c) {
            rest[c] = total[c] - block[c];
        }
        std::vector<double> values(k, kNaN);
        if (!statistics(rest, values)) {
            return errors;
        }
        weights.push_back(m);
        leftOut.push_back(values);
    }
    const std::size_t b = leftOut.size();
    if (b < 2) {
        return errors;
    }
    for (std::size_t j = 0; j < k; ++j) {
        double estimate = 0.0;
        for (std::size_t i = 0; i < b; ++i) {
            estimate += (full[j] - leftOut[i][j]) + weights[i] * leftOut[i][j] / n;
        }
        double variance = 0.0;
        for (std::size_t i = 0; i < b; ++i) {
            const double h = n / weights[i];
            // With n = 100, two blocks of 50, a full value of 0.5 and left-out values of 0.4 and
            // 0.6, h is 2, the pseudo-values are 0.6 and 0.4 about an estimate of 0.5, and the
            // error is 0.1.
            const double pseudo = h * full[j] - (h - 1.0) * leftOut[i][j];
            variance += (pseudo - estimate) * (pseudo - estimate) / (h - 1.0);
        }
        errors[j] = std::sqrt(variance / static_cast<double>(b));
    }
    return errors;
}

BootstrapSummary bootstrap(const std::vector<Counts> &blocks, int replicates, std::uint64_t seed,
                           double level, std::size_t statisticCount, const Statistics &statistics) {
    BootstrapSummary summary;
    summary.error.assign(statisticCount, kNaN);
    summary.lower.assign(statisticCount, kNaN);
    summary.upper.assign(statisticCount, kNaN);
    Generator generator(seed);
    std::vector<std::vector<double>> draws(statisticCount);
    const std::uint64_t count = blocks.size();
    // Reused by every replicate, so the callback has to overwrite each entry when it returns true.
    std::vector<double> values(statisticCount);
    for (int r = 0; r < replicates; ++r) {
        pollInterrupt();
        Counts sample{};
        for (std::uint64_t i = 0; i < count; ++i) {
            const Counts &block = blocks[generator.below(count)];
            for (int c = 0; c < 5; ++c) {
                sample[c] += block[c];
            }
        }
        if (!statistics(sample, values)) {
            continue;
        }
        ++summary.replicates;
        for (std::size_t j = 0; j < statisticCount; ++j) {
            draws[j].push_back(values[j]);
        }
    }
    // The divisor d.size() - 1 needs two draws; with fewer, the NaN set above stays.
    if (summary.replicates < 2) {
        return summary;
    }
    for (std::size_t j = 0; j < statisticCount; ++j) {
        std::vector<double> &d = draws[j];
        double mean = 0.0;
        for (const double v : d) {
            mean += v;
        }
        mean /= static_cast<double>(d.size());
        double sum = 0.0;
        for (const double v : d) {
            sum += (v - mean) * (v - mean);
        }
        summary.error[j] = std::sqrt(sum / static_cast<double>(d.size() - 1));
        std::sort(d.begin(), d.end());
        // A level of 0.95 takes the quantiles at 0.025 and 0.975.
        summary.lower[j] = quantile(d, (1.0 - level) / 2.0);
        summary.upper[j] = quantile(d, (1.0 + level) / 2.0);
    }
    return summary;
}

}  // namespace tarnwick_inference
