// The maximum full likelihood of loci (model/locus_likelihood.hpp) in one
// fitting mode: the estimate by Newton's method with the active set of
// parameters at 0, Wald errors from the observed information, profile
// intervals, the delete-one-block jackknife by one Newton step from the
// estimate, the block bootstrap, and the test of tau = 0.
#ifndef TARNWICK_INFERENCE_LOCI_FIT_HPP
#define TARNWICK_INFERENCE_LOCI_FIT_HPP

#include <cstdint>
#include <string>
#include <vector>

#include "fit/fit_values.hpp"
#include "model/likelihood.hpp"
#include "model/locus_likelihood.hpp"

namespace tarnwick_inference {

// Loci in genome order with the jackknife block of each.
struct LociData {
    std::vector<Counts> loci;
    std::vector<int> block;  // 0 .. blocks - 1
    int blocks = 1;
};

// The default jackknife blocks of loci in genome order: runs of consecutive
// loci of nearly equal numbers, kLociPerDefaultBlock loci each where that
// gives kLociJackknifeBlocksFewest to kLociJackknifeBlocks blocks, else the
// nearer of those two numbers of blocks (one locus each where there are
// fewer loci than kLociJackknifeBlocksFewest), so that neighbouring, linked
// loci fall together even in a short region.
inline constexpr int kLociJackknifeBlocks = 100;
inline constexpr int kLociJackknifeBlocksFewest = 20;
inline constexpr std::size_t kLociPerDefaultBlock = 100;
std::vector<int> defaultLocusBlocks(std::size_t loci);

// Throws bad data naming the first count of `loci` that is not a whole
// number: the full likelihood takes one sequence per species at a locus.
void checkWholeLoci(const std::vector<Counts> &loci);

// Fits `mode` (a TARNWICK_FIT_* mode; TARNWICK_FIT_ALL_FREE is two free
// thetas): the fields of a fit that apply, and the loci's (the likelihood
// maximised, the loci, the ILS probability, their goodness of fit), as the
// fit's typed result (fit/result_layout.hpp packs it); `caveat` receives what the
// fit must say beside its numbers. `omit` holds TARNWICK_FIT_OMIT_* bits of
// the parts left out (the test of tau = 0, the profile intervals: then the
// interval to trust is the jackknife's with two or more blocks, else
// Wald's).
FitValues fitLoci(const LociData &data, int mode, double fixedValue, int replicates,
                  std::uint64_t seed, double level, int threads, std::string &caveat, int omit = 0);

}  // namespace tarnwick_inference

#endif
