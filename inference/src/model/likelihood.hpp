// The composite likelihood of site-pattern counts, evaluated through the
// module's tripleProb.
#ifndef TARNWICK_INFERENCE_LIKELIHOOD_HPP
#define TARNWICK_INFERENCE_LIKELIHOOD_HPP

#include <array>
#include <vector>

#include "model/rate_mixture.hpp"

namespace tarnwick_inference {

// The four model parameters in the module's order: tau, t12, thetaRoot, thetaInner.
enum Natural { kTau = 0, kT12 = 1, kThetaRoot = 2, kThetaInner = 3, kNaturals = 4 };
using Parameters = std::array<double, kNaturals>;

// Class counts in the module's order xxx, xxy, yxx, xyx, xyz.
using Counts = std::array<double, 5>;

// The model gives yxx and xyx one probability, so a fit sees four merged
// classes: xxx, xxy, yxx + xyx (probability 2 pyxx) and xyz.
inline constexpr int kMerged = 4;
using Merged = std::array<double, kMerged>;

// The caller's blockCount blocks of five counts (counts[5 * b + k]), checked
// to be finite and >= 0 (expected counts n p need not be whole), and their
// sum in `total`.
std::vector<Counts> readBlocks(const int *blockCount, const double *counts, Counts &total);

class Likelihood {
public:
    // With a rate model, every site's probabilities are the mixture over
    // its rates (the default: one rate, the module's probabilities).
    explicit Likelihood(const Counts &counts, const RateModel &rates = RateModel{});

    const Counts &counts() const { return counts_; }
    const Merged &merged() const { return merged_; }
    double sites() const { return sites_; }
    const RateModel &rates() const { return rates_; }

    // The merged class probabilities at x through tripleProb (the rate
    // model's mixture of its calls); false when x
    // lies outside the region where the module is accurate or a probability
    // is not positive (the likelihood is then minus infinity).
    bool probabilities(const Parameters &x, Merged &pi) const;

    // sum over the five classes of n_k log p_k, from merged probabilities.
    double logLikelihood(const Merged &pi) const;

    // The saturated log-likelihood sum n_k log(n_k / n) over the five classes.
    double saturated() const;

    // The most any parameters can reach: logLikelihood at pi_j = m_j / n over
    // the merged classes (yxx and xyx at one probability, as the model has
    // them). A point that reaches it is a maximum of every face.
    double mergedBound() const;

private:
    Counts counts_;
    Merged merged_;
    double sites_;
    RateModel rates_;
};

// The calls of tripleProb made on this thread so far.
long evaluationCount();

}  // namespace tarnwick_inference

#endif
