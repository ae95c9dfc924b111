/*
 * Reads blocks of site-pattern counts into a total and scores parameter sets against such counts.
 * A score takes two steps: probabilities() rejects unusable points and fills the merged classes,
 * then logLikelihood() weighs their logarithms by the counts, so the second step needs a true
 * result from the first. The two upper bounds use the counts alone.
 */
#include "model/likelihood.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "common/report.hpp"
#include "model/module_kernels.hpp"
#include "model/region.hpp"

namespace tarnwick_inference {
namespace {

// A class without sites adds 0 whatever p is; 0 * log(0) would otherwise turn the whole sum into
// NaN.
double nLogP(double n, double p) { return n > 0.0 ? n * std::log(p) : 0.0; }

thread_local long evaluations = 0;

}  // namespace

std::vector<Counts> readBlocks(const int *blockCount, const double *counts, Counts &total) {
    // Must precede the cast below, where a negative count would wrap to a huge size.
    if (*blockCount < 1) {
        throw badArgument("blockCount must be at least 1, not " + std::to_string(*blockCount));
    }
    std::vector<Counts> blocks(static_cast<std::size_t>(*blockCount));
    total = Counts{};
    for (int b = 0; b < *blockCount; ++b) {
        for (int k = 0; k < 5; ++k) {
            const double n = counts[5 * b + k];
            // Written as a negation so that NaN, which fails every comparison, is rejected too.
            if (!(n >= 0.0) || !std::isfinite(n)) {
                static const char *const names[5] = {"nXXX", "nXXY", "nYXX", "nXYX", "nXYZ"};
                throw badArgument(std::string("counts must be finite and >= 0, but ") + names[k] +
                                  " of block " + std::to_string(b + 1) + " is " + numberText(n));
            }
            blocks[static_cast<std::size_t>(b)][k] = n;
            total[k] += n;
        }
    }
    return blocks;
}

long evaluationCount() { return evaluations; }

Likelihood::Likelihood(const Counts &counts, const RateModel &rates)
    : counts_(counts),
      merged_{counts[0], counts[1], counts[2] + counts[3], counts[4]},
      sites_(counts[0] + counts[1] + counts[2] + counts[3] + counts[4]),
      rates_(rates) {}

bool Likelihood::probabilities(const Parameters &x, Merged &pi) const {
    const double parameters[4] = {x[kTau], x[kT12], x[kThetaRoot], x[kThetaInner]};
    if (!insideRegion(parameters)) {
        return false;
    }
    double p[5];
    if (rates_.uniform()) {
        sitePatternProbabilities(&x[kTau], &x[kT12], &x[kThetaRoot], &x[kThetaInner], p);
        ++evaluations;
    } else if (!mixtureProbabilities(rates_, parameters, p, evaluations)) {
        return false;
    }
    pi = {p[0], p[1], p[2] + p[3], p[4]};
    for (const double value : pi) {
        if (!(value > 0.0) || !std::isfinite(value)) {
            return false;
        }
    }
    return true;
}

double Likelihood::logLikelihood(const Merged &pi) const {
    // The merged class holds yxx and xyx at probability pi[2] / 2 each.
    return nLogP(counts_[0], pi[0]) + nLogP(counts_[1], pi[1]) + nLogP(merged_[2], pi[2] * 0.5) +
           nLogP(counts_[4], pi[3]);
}

// Without sites the frequencies are 0 / 0, but nLogP ignores p for zero counts, so the bound is 0.
double Likelihood::mergedBound() const {
    Merged frequencies{};
    for (int j = 0; j < kMerged; ++j) {
        frequencies[j] = merged_[j] / sites_;
    }
    return logLikelihood(frequencies);
}

// Keeps yxx and xyx apart, so it is never below mergedBound(). With 3 and 1 of 10 sites they add 3
// log 0.3 + log 0.1 = -5.91 here, against 4 log 0.2 = -6.44 there.
double Likelihood::saturated() const {
    double total = 0.0;
    for (const double n : counts_) {
        total += nLogP(n, n / sites_);
    }
    return total;
}

}  // namespace tarnwick_inference
