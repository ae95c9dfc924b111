// Resampling over blocks of linked sites: the delete-one-block jackknife and
// the block bootstrap of any statistic of the class counts.
#ifndef TARNWICK_INFERENCE_RESAMPLE_HPP
#define TARNWICK_INFERENCE_RESAMPLE_HPP

#include <cstdint>
#include <functional>
#include <vector>

#include "model/likelihood.hpp"

namespace tarnwick_inference {

// Statistics of one set of counts; false when they cannot be computed.
using Statistics = std::function<bool(const Counts &, std::vector<double> &)>;

// The weighted delete-one-block jackknife (blocks weighted by their sites):
// with n sites, m_b in block b, h_b = n / m_b, the full estimate t and the
// estimate t_b without block b, the pseudo-values h_b t - (h_b - 1) t_b give
// the variance (1/B) sum_b (pseudo_b - t_J)^2 / (h_b - 1) about the
// jackknife estimate t_J = sum_b (t - t_b) + sum_b m_b t_b / n. Writes one
// standard error per statistic (NaN with fewer than two usable blocks).
std::vector<double> jackknifeErrors(const std::vector<Counts> &blocks, const Counts &total,
                                    const std::vector<double> &full, const Statistics &statistics);

struct BootstrapSummary {
    std::vector<double> error;  // standard deviation over the replicates
    std::vector<double> lower;  // percentile interval
    std::vector<double> upper;
    int replicates = 0;  // replicates whose statistics could be computed
};

// `replicates` resamples of the blocks with replacement, drawn from the
// library's own generator seeded with `seed`; percentile intervals at `level`.
BootstrapSummary bootstrap(const std::vector<Counts> &blocks, int replicates, std::uint64_t seed,
                           double level, std::size_t statisticCount, const Statistics &statistics);

}  // namespace tarnwick_inference

#endif
