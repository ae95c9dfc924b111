// The validated entry of the full likelihood of loci at one parameter set.
#include <string>
#include <vector>

#include "common/report.hpp"
#include "model/locus_likelihood.hpp"
#include "model/region.hpp"
#include "tarnwick_inference.h"

// The largest refinement: every panel halved six times, 64 times the nodes
// in each direction.
static constexpr int kLargestRefinement = 6;

// Writes one log-likelihood per locus, in the caller's order. The refinement and the counts are
// checked before the first result is written, so a rejected value there leaves logLikelihood
// untouched.
extern "C" void tarnwick_locus_log_likelihood(const int *locusCount, const double *counts,
                                              const double *tau, const double *t12,
                                              const double *thetaRoot, const double *thetaInner,
                                              const int *refinement, double *logLikelihood,
                                              int *status, int *where, char *message,
                                              const int *messageSize) {
    using namespace tarnwick_inference;
    Report report(status, message, messageSize);
    report.run([&] {
        // Each step doubles the nodes in both directions, so a case's node grid grows fourfold;
        // the cap bounds time and memory.
        if (*refinement < 0 || *refinement > kLargestRefinement) {
            throw badArgument("refinement must be a whole number from 0 to " +
                              std::to_string(kLargestRefinement) + ", not " +
                              std::to_string(*refinement));
        }
        const double p[4] = {*tau, *t12, *thetaRoot, *thetaInner};
        checkParameters(p, kParameterNames, -1, where);
        const std::vector<Counts> loci = readLoci(locusCount, counts);
        // Loci with equal counts are integrated once: counts A, B, A give distinct {A, B} and
        // index {0, 1, 0}, and the loop below copies A's result to both places.
        const LocusSet set(loci);
        std::vector<double> distinct;
        locusLogLikelihoods(set.distinct(), {*tau, *t12, *thetaRoot, *thetaInner},
                            locusRule(*refinement), distinct);
        for (std::size_t i = 0; i < loci.size(); ++i) {
            logLikelihood[i] = distinct[set.index()[i]];
        }
    });
}
