// The C entries of the model: the region's check and text, and the
// validated batch calls of the module for the hosts: many parameter sets
// through its kernels (trace lines only when asked for), a seeded
// simulation through simnucleotides, and the full likelihood of loci at
// one parameter set.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "common/report.hpp"
#include "model/locus_likelihood.hpp"
#include "model/module_kernels.hpp"
#include "model/rate_mixture.hpp"
#include "model/region.hpp"
#include "tarnwick.h"
#include "tarnwick_inference.h"

namespace tarnwick_inference {
namespace {

// The draw of the module: r / 32768 for r in 0 .. 32767.
constexpr double kDraws = 32768.0;
// 2^32 - 1, the largest value of a 32-bit unsigned seed; a double holds each whole number up to it
// exactly.
constexpr double kLargestSeed = 4294967295.0;

// Seeding and drawing under one lock, so that a seeded sequence is never
// interleaved with another caller's draws.
std::mutex generatorLock;

// How many of the 32768 draws fall below the threshold c: the draw r / 32768
// chooses a code while it is strictly below its running sum.
double drawsBelow(double c) {
    // The draws strictly below c are r = 0 up to ceil(32768 c) - 1. For c = 0.25 that is 8192
    // draws; when 32768 c is 10.3 it is 11, r = 0 to 10.
    const double n = std::ceil(c * kDraws);
    // Keeps the count between 0 and 32768 even if rounding carries a running sum just past 1.
    return n < 0.0 ? 0.0 : (n > kDraws ? kDraws : n);
}

// Checks the count parameter sets (arrays of count each) against the
// region before any is evaluated. One set is named as the command line
// names it, without an element; each of several by its element.
long checkedSets(const int *n, const double *tau, const double *t12, const double *thetaRoot,
                 const double *thetaInner, int *where) {
    const long count = *n;
    // A count of 0 is allowed: the loop does not run and the callers write no probabilities.
    if (count < 0) {
        throw badArgument("n must not be negative");
    }
    for (long i = 0; i < count; ++i) {
        const double p[4] = {tau[i], t12[i], thetaRoot[i], thetaInner[i]};
        // The index is stored before the check, so that a set that fails is already identified
        // when the exception leaves. It counts from 0.
        if (where != nullptr) {
            where[1] = static_cast<int>(i);
        }
        checkParameters(p, kParameterNames, count > 1 ? i : -1, where);
    }
    return count;
}

}  // namespace
}  // namespace tarnwick_inference

// Evaluates the sets one by one, but only after checkedSets has passed them all, so a set outside
// the region is reported before any probability is written.
extern "C" void tarnwick_probabilities(const int *n, const double *tau, const double *t12,
                                       const double *thetaRoot, const double *thetaInner,
                                       const int *trace, double *probabilities, int *status,
                                       int *where, char *message, const int *messageSize) {
    using namespace tarnwick_inference;
    Report report(status, message, messageSize);
    report.run([&] {
        const long count = checkedSets(n, tau, t12, thetaRoot, thetaInner, where);
        // A null trace pointer means no trace lines. The object lives until the end of the lambda
        // and so covers the whole loop.
        const TraceLines lines(trace != nullptr && *trace != 0);
        for (long i = 0; i < count; ++i) {
            double r[5];
            sitePatternProbabilities(&tau[i], &t12[i], &thetaRoot[i], &thetaInner[i], r);
            // The output is laid out by pattern, with count values for each of the five. With 3
            // sets, pattern k = 1 of set i = 2 goes to element 1 * 3 + 2 = 5.
            for (int k = 0; k < 5; ++k) {
                probabilities[k * count + i] = r[k];
            }
        }
    });
}

// Like tarnwick_probabilities, but averaged over a model of rates among sites. A set can still
// fail during evaluation here, so the results are gathered in a local buffer first.
extern "C" void tarnwick_probabilities_rates(const int *n, const double *tau, const double *t12,
                                             const double *thetaRoot, const double *thetaInner,
                                             const double *gammaShape, const int *categories,
                                             const int *median, const double *invariant,
                                             const int *trace, double *probabilities, int *status,
                                             int *where, char *message, const int *messageSize) {
    using namespace tarnwick_inference;
    Report report(status, message, messageSize);
    report.run([&] {
        const long count = checkedSets(n, tau, t12, thetaRoot, thetaInner, where);
        RateModel rates;
        try {
            rates = rateModel(*gammaShape, *categories, *median != 0, *invariant);
        } catch (const Failure &) {
            // A failure of the rate model is marked with the one code 4, whichever of its
            // arguments caused it, and is then thrown on with its own message.
            if (where != nullptr) {
                where[0] = 4;
            }
            throw;
        }
        std::vector<double> out(static_cast<std::size_t>(5 * count));
        const TraceLines lines(trace != nullptr && *trace != 0);
        for (long i = 0; i < count; ++i) {
            const double p[4] = {tau[i], t12[i], thetaRoot[i], thetaInner[i]};
            if (where != nullptr) {
                where[1] = static_cast<int>(i);
            }
            double r[5];
            long calls = 0;
            // With uniform rates the kernel is called directly, with the same arguments as in
            // tarnwick_probabilities.
            if (rates.uniform()) {
                sitePatternProbabilities(&tau[i], &t12[i], &thetaRoot[i], &thetaInner[i], r);
            } else if (!mixtureProbabilities(rates, p, r, calls)) {
                // A set that passed checkedSets can still end here, because the limit applies to
                // the thetas of the fastest category. The position reported is 2, that of
                // thetaRoot in p.
                if (where != nullptr) {
                    where[0] = 2;
                }
                throw badArgument("set " + std::to_string(i + 1) +
                                  ": the fastest rate category's thetas exceed " +
                                  numberText(largestTheta()) +
                                  ", outside the region where the probabilities are accurate");
            }
            for (int k = 0; k < 5; ++k) {
                out[static_cast<std::size_t>(k * count + i)] = r[k];
            }
        }
        // Reached only when every set has succeeded, so a failure halfway leaves the caller's
        // array untouched.
        std::copy(out.begin(), out.end(), probabilities);
    });
}

// Checks the count, branch, seed and then each code before it touches the generator, so a rejected
// call neither reseeds it nor uses up draws.
extern "C" void tarnwick_simulate(const int *seq, const int *siteCount, const double *branch,
                                  const int *useSeed, const double *seed, int *out, int *status,
                                  int *where, char *message, const int *messageSize) {
    using namespace tarnwick_inference;
    Report report(status, message, messageSize);
    report.run([&] {
        const int count = *siteCount;
        if (count < 0) {
            throw badArgument("the site count must not be negative");
        }
        // NaN and both infinities fail the first test and are reported as not finite, minus
        // infinity included; a branch of 0 is allowed.
        if (!std::isfinite(*branch) || *branch < 0.0) {
            if (where != nullptr) {
                where[0] = 1;
            }
            // The command line's words for the same value.
            throw badArgument(std::string(std::isfinite(*branch) ? "branch must not be negative"
                                                                 : "branch must be finite") +
                              ", not " + numberText(*branch));
        }
        const bool seeded = *useSeed != 0;
        // The condition is written as a negated range so that NaN, which fails each comparison, is
        // rejected too. The floor test turns away values such as 1.5, so the later cast to
        // unsigned loses nothing.
        if (seeded && !(*seed >= 0.0 && *seed <= kLargestSeed && std::floor(*seed) == *seed)) {
            if (where != nullptr) {
                where[0] = 2;
            }
            throw badArgument("seed must be a whole number from 0 to 4294967295, not " +
                              numberText(*seed));
        }
        for (int i = 0; i < count; ++i) {
            // The position in where counts from 0 and the one in the message from 1: a bad first
            // code gives where[1] = 0 and "seq[1]".
            if (seq[i] < 1 || seq[i] > 4) {
                if (where != nullptr) {
                    where[0] = 0;
                    where[1] = i;
                }
                throw badArgument("seq[" + std::to_string(i + 1) + "] = " + std::to_string(seq[i]) +
                                  " is not a code from 1 to 4");
            }
        }
        // rand has one state for the whole process, so the lock is held from seeding to the last
        // draw. Unseeded calls take it as well, since their draws would otherwise break into
        // another call's seeded sequence.
        const std::lock_guard<std::mutex> lock(generatorLock);
        // Without a seed the draws carry on from the generator's present state.
        if (seeded) {
            std::srand(static_cast<unsigned>(*seed));
        }
        simnucleotides(seq, siteCount, branch, out);
    });
}

// Measures how far the 32768 equally likely draws can miss the intended transition probabilities:
// it counts the draws that choose each code and returns the largest relative error over all pairs
// of current base and code.
extern "C" void tarnwick_draw_resolution(const double *branch, double *relativeError) {
    using namespace tarnwick_inference;
    // The module's own transition values: E = exp((b * -4) / 3), same-base
    // (E * 3 + 1) * 0.25, other-base (1 - E) * 0.25, chosen by running sums.
    const double e = std::exp((*branch * -4.0) / 3.0);
    const double same = (e * 3.0 + 1.0) * 0.25;
    const double other = (1.0 - e) * 0.25;
    double worst = 0.0;
    // All four bases are tried because the rounding depends on where the larger probability falls
    // in the running sum.
    for (int current = 1; current <= 4; ++current) {
        double below = 0.0;
        double sum = 0.0;
        for (int code = 1; code <= 4; ++code) {
            const double q = code == current ? same : other;
            double drawsOfCode = 0.0;
            if (code < 4) {
                sum += q;
                // For a branch of 3e-6, other is about 1e-6 and 32768 times that is 0.03, which
                // rounds up to one draw. From base 4, code 1 then has probability 1 / 32768, a
                // relative error of about 29.5, while code 2 gets no draw at all, an error of 1.
                const double upTo = drawsBelow(sum);
                drawsOfCode = upTo - below;
                below = upTo;
            } else {
                // The last code takes all the draws that are left, so the four counts add up to
                // 32768 however the sum was rounded.
                drawsOfCode = kDraws - below;
            }
            // A probability of 0 has no relative error. At branch 0 only the current base counts,
            // it gets all the draws, and the result is 0.
            if (q > 0.0) {
                const double error = std::fabs(drawsOfCode / kDraws - q) / q;
                worst = error > worst ? error : worst;
            }
        }
    }
    *relativeError = worst;
}

// Checks a single set without evaluating it; the -1 stands for no element, as for a lone set in
// checkedSets.
extern "C" void tarnwick_check_parameters(const double *tau, const double *t12,
                                          const double *thetaRoot, const double *thetaInner,
                                          int *status, int *where, char *message,
                                          const int *messageSize) {
    using namespace tarnwick_inference;
    Report report(status, message, messageSize);
    report.run([&] {
        const double p[4] = {*tau, *t12, *thetaRoot, *thetaInner};
        checkParameters(p, kParameterNames, -1, where);
    });
}

extern "C" void tarnwick_region_text(char *text, const int *textSize) {
    tarnwick_inference::copyText(tarnwick_inference::regionText(), text, textSize);
}

// The largest refinement: every panel halved six times, 64 times the nodes
// in each direction.
static constexpr int kLargestRefinement = 6;

extern "C" void tarnwick_locus_log_likelihood(const int *locusCount, const double *counts,
                                              const double *tau, const double *t12,
                                              const double *thetaRoot, const double *thetaInner,
                                              const int *refinement, double *logLikelihood,
                                              int *status, int *where, char *message,
                                              const int *messageSize) {
    using namespace tarnwick_inference;
    Report report(status, message, messageSize);
    report.run([&] {
        // 0 is the unrefined rule; each step halves the panels once more, so 6 gives 2^6 = 64
        // times the nodes in each direction and the cost climbs steeply.
        if (*refinement < 0 || *refinement > kLargestRefinement) {
            throw badArgument("refinement must be a whole number from 0 to " +
                              std::to_string(kLargestRefinement) + ", not " +
                              std::to_string(*refinement));
        }
        const double p[4] = {*tau, *t12, *thetaRoot, *thetaInner};
        checkParameters(p, kParameterNames, -1, where);
        // The loci are read only after the refinement and the parameters have passed, so a fault
        // in those is reported first.
        const std::vector<Counts> loci = readLoci(locusCount, counts);
        // Loci with equal counts share one evaluation. If the first and third of three loci are
        // equal, two likelihoods are computed and index() leads both loci to the same one.
        const LocusSet set(loci);
        std::vector<double> distinct;
        locusLogLikelihoods(set.distinct(), {*tau, *t12, *thetaRoot, *thetaInner},
                            locusRule(*refinement), distinct);
        // Spreads the distinct values back over the loci in the caller's order. Nothing is written
        // to logLikelihood before all of them have been computed.
        for (std::size_t i = 0; i < loci.size(); ++i) {
            logLikelihood[i] = distinct[set.index()[i]];
        }
    });
}
