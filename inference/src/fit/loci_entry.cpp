// The entry of the fit of loci by their full likelihood.
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "common/report.hpp"
#include "fit/loci_fit.hpp"
#include "model/locus_likelihood.hpp"
#include "tarnwick_inference.h"

// Two C entries to the full-likelihood fit of loci: the shorter forwards to the longer with
// nothing omitted. The longer turns raw pointers into a LociData, checking the omit bits, the
// counts, the thread number and the blocks in that order, and then hands it to fitLoci. The checks
// throw inside the callable given to the report, so a failed one keeps the fit from starting.
extern "C" void tarnwick_fit_loci(const int *locusCount, const double *counts, const int *block,
                                  const int *mode, const double *fixedValue, const int *bootstrap,
                                  const double *seed, const double *level, const int *threads,
                                  double *result, int *status, char *message,
                                  const int *messageSize) {
    const int omit = 0;
    tarnwick_fit_loci_omitting(locusCount, counts, block, mode, fixedValue, bootstrap, seed, level,
                               threads, &omit, result, status, message, messageSize);
}

extern "C" void tarnwick_fit_loci_omitting(const int *locusCount, const double *counts,
                                           const int *block, const int *mode,
                                           const double *fixedValue, const int *bootstrap,
                                           const double *seed, const double *level,
                                           const int *threads, const int *omit, double *result,
                                           int *status, char *message, const int *messageSize) {
    using namespace tarnwick_inference;
    Report report(status, message, messageSize);
    report.run([&] {
        constexpr int kKnown = TARNWICK_FIT_OMIT_ROOTINGS | TARNWICK_FIT_OMIT_TAU_ZERO_TEST |
                               TARNWICK_FIT_OMIT_PROFILES;
        // The null test must come first, as the mask dereferences omit. With known bits 1, 2 and 8
        // the mask is 11: 10 passes, while 4 leaves a bit outside it and is refused.
        if (omit == nullptr || (*omit & ~kKnown) != 0) {
            throw badArgument(
                "omit must hold TARNWICK_FIT_OMIT_* bits (rootings 1, the test of tau = 0 2, "
                "profiles 8), not " +
                (omit == nullptr ? std::string("NULL") : std::to_string(*omit)));
        }
        LociData data;
        data.loci = readLoci(locusCount, counts);
        static const char *const names[5] = {"nXXX", "nXXY", "nYXX", "nXYX", "nXYZ"};
        for (std::size_t i = 0; i < data.loci.size(); ++i) {
            for (int k = 0; k < 5; ++k) {
                const double n = data.loci[i][static_cast<std::size_t>(k)];
                // Averaged counts show up as fractions: 2.5 differs from its floor 2 and is
                // refused. A NaN, unequal to itself, is refused too.
                if (n != std::floor(n)) {
                    throw badData(
                        std::string("the full likelihood needs one sequence per species at each "
                                    "locus, but ") +
                        names[k] + " of locus " + std::to_string(i + 1) + " is " + numberText(n) +
                        ", not a whole number (counts averaged over several samples of a "
                        "species); name one sample per species");
                }
            }
        }
        if (*threads < 0) {
            throw badArgument("threads must be 0 (every processor) or more, not " +
                              std::to_string(*threads));
        }
        // A negative first entry asks for the default blocks just as NULL does, so only later
        // negatives reach the error below.
        if (block == nullptr || block[0] < 0) {
            data.block = defaultLocusBlocks(data.loci.size());
        } else {
            // Reads one entry per locus, so the caller's array must be at least as long as the
            // number of loci.
            data.block.assign(block, block + data.loci.size());
        }
        int largest = -1;
        for (const int b : data.block) {
            if (b < 0) {
                throw badArgument("block must hold block numbers from 0, not " + std::to_string(b));
            }
            largest = std::max(largest, b);
        }
        data.blocks = largest + 1;
        // Block numbers must run from 0 without gaps, because fitLoci sizes its block scores by
        // the largest number and takes B from it. Blocks {0, 2, 2} give B = 3 with block 1 unused,
        // which is refused: an empty block would add a degree of freedom and a leave-out estimate
        // equal to the full one.
        std::vector<bool> used(static_cast<std::size_t>(data.blocks), false);
        for (const int b : data.block) {
            used[static_cast<std::size_t>(b)] = true;
        }
        for (std::size_t b = 0; b < used.size(); ++b) {
            if (!used[b]) {
                throw badArgument("block " + std::to_string(b) + " holds no locus");
            }
        }
        // hardware_concurrency may return 0 when the count is unknown, hence the floor of one
        // worker.
        const int workers =
            *threads == 0 ? static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))
                          : *threads;
        std::string caveat;
        fitLoci(data, *mode, *fixedValue, *bootstrap, static_cast<std::uint64_t>(*seed), *level,
                workers, result, caveat, *omit);
        // Reached only when nothing above threw; the caveat may name estimates at their boundary,
        // which still count as a successful fit.
        report.set(TARNWICK_OK, caveat);
    });
}
