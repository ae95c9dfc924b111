// The C entries of the fit: the fit itself (with rates, or leaving parts
// out), the profile deviance, the symmetry test, the summary for a reader,
// the reason an interval is withheld, the fit in years and individuals,
// and the fit of loci by their full likelihood. Each hands its arguments to
// the stage that computes it.
#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "common/report.hpp"
#include "fit/fit.hpp"
#include "fit/inflation.hpp"
#include "fit/interval_reason.hpp"
#include "fit/loci_fit.hpp"
#include "fit/rate_fit.hpp"
#include "fit/result_layout.hpp"
#include "fit/summary_text.hpp"
#include "fit/symmetry.hpp"
#include "fit/units.hpp"
#include "model/likelihood.hpp"
#include "model/locus_likelihood.hpp"
#include "model/rate_mixture.hpp"
#include "tarnwick_inference.h"

namespace {

// The text of a string argument passed by address: "" for none.
std::string argumentText(const char *const *text) {
    // Both levels are checked because the address itself may be null, or may point to a null
    // string; either one reads as "". An absent argument and an empty one therefore look the same
    // to the callers.
    return text != nullptr && *text != nullptr ? std::string(*text) : std::string();
}

}  // namespace

// The null and the 0 handed on stand for no rate request and an empty omit mask, the two places
// where the sibling entries differ. No Report is made here: status, message and messageSize go
// straight on to fitEntry.
extern "C" void tarnwick_fit(const int *blockCount, const double *counts, const int *mode,
                             const double *fixedValue, const int *bootstrap, const double *seed,
                             const double *level, const int *trace, double *result, int *status,
                             char *message, const int *messageSize) {
    tarnwick_inference::fitEntry(blockCount, counts, mode, fixedValue, bootstrap, seed, level,
                                 trace, nullptr, 0, result, status, message, messageSize);
}

// The caller's omit is read here, before fitEntry is entered, so it must point to an int. A mask
// of 0 makes the same call as tarnwick_fit.
extern "C" void tarnwick_fit_omitting(const int *blockCount, const double *counts, const int *mode,
                                      const double *fixedValue, const int *bootstrap,
                                      const double *seed, const double *level, const int *trace,
                                      const int *omit, double *result, int *status, char *message,
                                      const int *messageSize) {
    tarnwick_inference::fitEntry(blockCount, counts, mode, fixedValue, bootstrap, seed, level,
                                 trace, nullptr, *omit, result, status, message, messageSize);
}

// Works in two stages: the rate settings are read under a Report of their own, then the ordinary
// fit runs with them. The omit mask is fixed at 0, so rates and omissions can't be combined
// through this entry.
extern "C" void tarnwick_fit_rates(const int *blockCount, const double *counts, const int *mode,
                                   const double *fixedValue, const int *bootstrap,
                                   const double *seed, const double *level, const int *trace,
                                   const double *gammaShape, const int *categories,
                                   const int *median, const double *invariant,
                                   const int *estimateRates, double *result, int *status,
                                   char *message, const int *messageSize) {
    using namespace tarnwick_inference;
    // Declared outside the lambda because fitEntry later receives its address; it has to outlive
    // the first stage.
    RateRequest request;
    // Becomes true only once readRateRequest has returned. A throw there leaves it false, which is
    // how the code after report.run learns that the settings were refused.
    bool accepted = false;
    Report report(status, message, messageSize);
    report.run([&] {
        request = readRateRequest(gammaShape, categories, median, invariant, estimateRates, *mode);
        accepted = true;
    });
    // After a refusal the fit must not start: fitEntry gets the same status and message and could
    // overwrite the reason already reported.
    if (accepted) {
        fitEntry(blockCount, counts, mode, fixedValue, bootstrap, seed, level, trace, &request, 0,
                 result, status, message, messageSize);
    }
}

// Passes a null rate model to profileEntry, where tarnwick_profile_rates passes one built from its
// arguments. The parameter, n and values pointers go on unread.
extern "C" void tarnwick_profile(const int *blockCount, const double *counts, const int *mode,
                                 const double *fixedValue, const int *parameter, const int *n,
                                 const double *values, double *deviance, double *maximum,
                                 int *status, char *message, const int *messageSize) {
    tarnwick_inference::profileEntry(blockCount, counts, mode, fixedValue, parameter, n, values,
                                     nullptr, deviance, maximum, status, message, messageSize);
}

// Takes the gamma shape and the invariant share as given and builds a RateModel from them, where
// tarnwick_fit_rates builds a RateRequest that also carries estimateRates. The two stages and the
// accepted flag work as they do there.
extern "C" void tarnwick_profile_rates(const int *blockCount, const double *counts, const int *mode,
                                       const double *fixedValue, const int *parameter, const int *n,
                                       const double *values, const double *gammaShape,
                                       const int *categories, const int *median,
                                       const double *invariant, double *deviance, double *maximum,
                                       int *status, char *message, const int *messageSize) {
    using namespace tarnwick_inference;
    RateModel rates;
    bool accepted = false;
    Report report(status, message, messageSize);
    report.run([&] {
        // The C interface has no bool, so a nonzero median counts as true. All four pointers are
        // read here and must be given.
        rates = rateModel(*gammaShape, *categories, *median != 0, *invariant);
        accepted = true;
    });
    if (accepted) {
        profileEntry(blockCount, counts, mode, fixedValue, parameter, n, values, &rates, deviance,
                     maximum, status, message, messageSize);
    }
}

extern "C" void tarnwick_symmetry_test(const int *blockCount, const double *counts, double *result,
                                       int *status, char *message, const int *messageSize) {
    using namespace tarnwick_inference;
    Report report(status, message, messageSize);
    report.run([&] {
        // Filled by readBlocks as its third argument, next to the blocks it returns; both are
        // needed by the test, and total again for the two counts reported below.
        Counts total{};
        const std::vector<Counts> blocks = readBlocks(blockCount, counts, total);
        const Symmetry s = symmetryTest(blocks, total);
        // Results are stored only after readBlocks and symmetryTest have both returned, so a throw
        // from either leaves the caller's array as it was. The array must reach to the highest
        // TARNWICK_SYMMETRY_* index used here.
        result[TARNWICK_SYMMETRY_D] = s.d;
        result[TARNWICK_SYMMETRY_P] = s.p;
        result[TARNWICK_SYMMETRY_Z] = s.z;
        result[TARNWICK_SYMMETRY_SE_JACKKNIFE] = s.error;
        result[TARNWICK_SYMMETRY_M] = s.m;
        // The classes are held in the order xxx, xxy, yxx, xyx, xyz, so 2 and 3 are the two that
        // the test reports.
        result[TARNWICK_SYMMETRY_YXX] = total[2];
        result[TARNWICK_SYMMETRY_XYX] = total[3];
        result[TARNWICK_SYMMETRY_JACKKNIFE_P] = s.jackknifeP;
    });
}

// Can be called twice: first with textSize 0 and a null text to learn the length from textLength,
// then with a buffer of that size. The first call ends with TARNWICK_STATUS_TOO_SMALL, which is
// the expected answer to it.
extern "C" void tarnwick_fit_summary(const double *result, const char *const *taxa,
                                     const char *const *label, const char *const *caveat,
                                     char *text, const int *textSize, int *textLength, int *status,
                                     char *message, const int *messageSize) {
    using namespace tarnwick_inference;
    Report report(status, message, messageSize);
    report.run([&] {
        // A null text passes while textSize is 0 or less, which permits the call that only asks
        // for the length.
        if (result == nullptr || textSize == nullptr || textLength == nullptr ||
            (text == nullptr && *textSize > 0)) {
            throw badArgument("result, text, textSize and textLength must be given");
        }
        SummaryInput input;
        input.result = result;
        const std::string names = argumentText(taxa);
        if (!names.empty()) {
            std::size_t start = 0;
            int t = 0;
            // t is declared outside the loop because its final value is the verdict: it reaches 3
            // only when no name caused a break.
            for (; t < 3; ++t) {
                const std::size_t comma = names.find(',', start);
                input.taxa[t] =
                    names.substr(start, comma == std::string::npos ? comma : comma - start);
                // The first two names must be followed by a comma and the third must not. "A,B"
                // stops at t = 1, where the comma is missing; "A,B,C,D" stops at t = 2, where
                // there is one too many; "A,,C" stops at t = 1 on the empty name.
                if (input.taxa[t].empty() || (t < 2) == (comma == std::string::npos)) {
                    break;
                }
                // After the third name comma is npos and this sum wraps to 0, which does no harm
                // since the loop ends there.
                start = comma + 1;
            }
            if (t < 3) {
                throw badArgument("taxa must be three non-empty names NAME1,NAME2,NAME3, not '" +
                                  names + "'");
            }
            input.named = true;
        }
        input.label = argumentText(label);
        input.caveat = argumentText(caveat);
        const std::string summary = summaryText(input);
        // One byte more than the characters, for the terminating zero. The length is stored before
        // the size check below, so the caller gets it even when that check throws; it is capped at
        // the largest int.
        const long needed = static_cast<long>(summary.size()) + 1;
        *textLength = needed > 0x7fffffffL ? 0x7fffffff : static_cast<int>(needed);
        // Since needed is at least 1, a textSize of 0 throws here, and copyText is never reached
        // with the null text allowed above.
        if (needed > *textSize) {
            throw Failure(TARNWICK_STATUS_TOO_SMALL, "the summary needs " + std::to_string(needed) +
                                                         " bytes, the text holds " +
                                                         std::to_string(*textSize));
        }
        copyText(summary, text, textSize);
    });
}

// Unlike the summary, this entry has no length output: a short buffer is a bad argument, and the
// size needed appears only in the message.
extern "C" void tarnwick_interval_reason(const double *result, const int *parameter,
                                         const int *method, char *text, const int *textSize,
                                         int *status, char *message, const int *messageSize) {
    using namespace tarnwick_inference;
    Report report(status, message, messageSize);
    report.run([&] {
        if (result == nullptr || parameter == nullptr || method == nullptr || text == nullptr ||
            textSize == nullptr) {
            throw badArgument("result, parameter, method, text and textSize must be given");
        }
        const std::string reason = withheldIntervalReason(result, *parameter, *method);
        // A reason of 40 characters needs 41 bytes, so a textSize of 40 is refused. Passing this
        // check also proves there is room for the terminator when the reason is empty.
        if (static_cast<long>(reason.size()) + 1 > *textSize) {
            throw badArgument("the reason needs " + std::to_string(reason.size() + 1) +
                              " bytes, the text holds " + std::to_string(*textSize));
        }
        // std::string::copy writes no terminating zero, hence the separate store after it.
        reason.copy(text, reason.size());
        text[reason.size()] = '\0';
    });
}

extern "C" void tarnwick_trusted_cutoff(const double *result, const int *parameter, double *cutoff,
                                        double *factor, int *status, char *message,
                                        const int *messageSize) {
    using namespace tarnwick_inference;
    Report report(status, message, messageSize);
    report.run([&] {
        if (result == nullptr || parameter == nullptr || cutoff == nullptr || factor == nullptr) {
            throw badArgument("result, parameter, cutoff and factor must be given");
        }
        // The parameter is checked before the fit is unpacked, so trustedCutoff sees only values
        // from 0 to TARNWICK_PARAM_M12.
        if (*parameter < 0 || *parameter > TARNWICK_PARAM_M12) {
            throw badArgument("parameter must be one of TARNWICK_PARAM_*, not " +
                              std::to_string(*parameter));
        }
        // unpackFit rebuilds the fit from the flat result array, so result must be one that a fit
        // entry has filled.
        const TrustedCutoff found = trustedCutoff(unpackFit(result), *parameter);
        *cutoff = found.cutoff;
        *factor = found.factor;
    });
}

extern "C" TARNWICK_INFERENCE_API void tarnwick_fit_units(
    const double *result, const double *mutationRate, const double *generationTime, double *units,
    char *text, const int *textSize, int *status, char *message, const int *messageSize) {
    using namespace tarnwick_inference;
    Report report(status, message, messageSize);
    report.run([&] {
        // generationTime is missing from this check on purpose: null is a valid way to leave it
        // out.
        if (result == nullptr || mutationRate == nullptr || units == nullptr) {
            throw badArgument("result, mutationRate and units must be given");
        }
        // A missing generation time and an explicit 0 become the same value for both fitUnits and
        // fitUnitsText.
        const double generations = generationTime == nullptr ? 0.0 : *generationTime;
        const FitUnits u = fitUnits(result, *mutationRate, generations);
        // The caller's units must have room for every element of FitUnits. They are stored before
        // the text is made, so they are already in place if making it throws.
        std::copy(u.begin(), u.end(), units);
        copyText(fitUnitsText(result, u, *mutationRate, generations), text, textSize);
    });
}

extern "C" void tarnwick_fit_loci(const int *locusCount, const double *counts, const int *block,
                                  const int *mode, const double *fixedValue, const int *bootstrap,
                                  const double *seed, const double *level, const int *threads,
                                  double *result, int *status, char *message,
                                  const int *messageSize) {
    // Needs a variable because the entry called below takes its omit mask by address.
    const int omit = 0;
    tarnwick_fit_loci_omitting(locusCount, counts, block, mode, fixedValue, bootstrap, seed, level,
                               threads, &omit, result, status, message, messageSize);
}

// Checks and completes the arguments before any fitting: every locus gets a block, the block
// numbers are shown to run from 0 without gaps, and the number of threads is settled. Only then
// does fitLoci run, and packFit writes its outcome to result.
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
        // Bits outside the known mask are refused rather than ignored. The mask is 1 + 2 + 8 = 11,
        // so 9 (rootings and profiles) passes, while 4 leaves a bit over and throws.
        if (omit == nullptr || (*omit & ~kKnown) != 0) {
            throw badArgument(
                "omit must hold TARNWICK_FIT_OMIT_* bits (rootings 1, the test of tau = 0 2, "
                "profiles 8), not " +
                (omit == nullptr ? std::string("NULL") : std::to_string(*omit)));
        }
        LociData data;
        data.loci = readLoci(locusCount, counts);
        checkWholeLoci(data.loci);
        if (*threads < 0) {
            throw badArgument("threads must be 0 (every processor) or more, not " +
                              std::to_string(*threads));
        }
        // A null block, or a negative first entry, asks for the default blocks. A negative number
        // further along is not such a request and is refused in the loop below.
        if (block == nullptr || block[0] < 0) {
            data.block = defaultLocusBlocks(data.loci.size());
        } else {
            // Reads one number per locus, so block must be as long as the list that readLoci
            // returned.
            data.block.assign(block, block + data.loci.size());
        }
        int largest = -1;
        for (const int b : data.block) {
            if (b < 0) {
                throw badArgument("block must hold block numbers from 0, not " + std::to_string(b));
            }
            largest = std::max(largest, b);
        }
        // Numbers start at 0, so the count is the largest plus one; this holds only if no number
        // is skipped, which the next two loops check.
        data.blocks = largest + 1;
        std::vector<bool> used(static_cast<std::size_t>(data.blocks), false);
        for (const int b : data.block) {
            used[static_cast<std::size_t>(b)] = true;
        }
        // With block numbers 0, 2, 2 the largest is 2 and three blocks are expected; used[1] stays
        // false, and the call is refused because block 1 holds no locus.
        for (std::size_t b = 0; b < used.size(); ++b) {
            if (!used[b]) {
                throw badArgument("block " + std::to_string(b) + " holds no locus");
            }
        }
        // hardware_concurrency may return 0 when the number of processors is unknown, so at least
        // one worker is kept.
        const int workers =
            *threads == 0 ? static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))
                          : *threads;
        std::string caveat;
        // The seed arrives as a double and is cut to a whole number, so it must be non-negative
        // and fit in 64 bits. fitLoci fills caveat through a reference while it runs.
        packFit(fitLoci(data, *mode, *fixedValue, *bootstrap, static_cast<std::uint64_t>(*seed),
                        *level, workers, caveat, *omit),
                result);
        // Comes after packFit because a caveat goes with a successful fit: the status is
        // TARNWICK_OK and the message carries the caveat's text.
        report.set(TARNWICK_OK, caveat);
    });
}
