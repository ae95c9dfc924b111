// The likelihood-ratio test of a zero inner branch (tau = 0, the star tree).
#ifndef TARNWICK_INFERENCE_TAU_ZERO_TEST_HPP
#define TARNWICK_INFERENCE_TAU_ZERO_TEST_HPP

#include <vector>

#include "fit/estimate.hpp"
#include "model/likelihood.hpp"

namespace tarnwick_inference {

struct TauZeroTest {
    bool applies = false;  // tau is free and the star tree can be fitted
    double statistic = 0.0;
    double p = 1.0;
    // The p of the statistic over the inflation of the tau contrast (NaN
    // with fewer than two blocks).
    double adjustedP = 0.0;
};

// How much linked sites inflate the variance of the contrast the test of
// tau = 0 rests on, C = (n_xxy - (n_yxx + n_xyx) / 2) / n (near tau = 0 the
// estimate of tau is C over a constant): its delete-one-block jackknife
// variance over its variance for independent sites, (f_xxy + f_pair / 4 -
// (f_xxy - f_pair / 2)^2) / n with f the class frequencies. Unlike the
// errors of tau it exists where tau is at 0. NaN with fewer than two blocks.
double tauContrastInflation(const std::vector<Counts> &blocks, const Counts &total);

// The maximum of the likelihood with tau = 0 over the mode's other free
// parameters, their boundaries included (t12 = 0, a theta at 0): the star
// tree's best fit, against which the statistic is measured.
Maximum starTreeMaximum(const Likelihood &data, const Estimate &e);

// 2 (l_max - l_star), referred to the mixture 1/2 chi2_0 + 1/2 chi2_1 of a
// parameter on the boundary of its range; `inflation` (tauContrastInflation,
// NaN: none) divides the statistic for the adjusted p.
TauZeroTest tauZeroTest(const Likelihood &data, const Estimate &e, double inflation);

// P(T >= s) for T ~ 1/2 chi2_0 + 1/2 chi2_1: 1 at s = 0 (the atom of chi2_0),
// 1/2 P(chi2_1 >= s) above it.
double halfChiSquareMixtureP(double statistic);

}  // namespace tarnwick_inference

#endif
