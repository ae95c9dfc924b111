/*
 * Turns the rate options of a command line into a RateOptions, refusing contradictory or
 * incomplete combinations before it parses any number. An absent option leaves the struct's
 * default in place.
 */
#include "rates.hpp"

#include <climits>

#include "arguments.hpp"
#include "failure.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_cli {

RateOptions rateOptions(const CommandLine &c, bool estimable) {
    RateOptions r;
    const auto shape = c.value("--gamma-shape");
    const auto categories = c.value("--gamma-categories");
    const auto invariant = c.value("--invariant");
    // Where `estimable` is false the estimate options are ignored here, so they neither conflict
    // with a fixed value nor count as given.
    const bool estimateGamma = estimable && c.has("--estimate-gamma");
    const bool estimateInvariant = estimable && c.has("--estimate-invariant");
    if (shape && estimateGamma) {
        throw badInput("--gamma-shape fixes alpha and --estimate-gamma estimates it: give one");
    }
    if (invariant && estimateInvariant) {
        throw badInput(
            "--invariant fixes the invariant proportion and --estimate-invariant estimates it: "
            "give one");
    }
    const bool gamma = shape || estimateGamma;
    for (const char *option : {"--gamma-categories", "--gamma-median"}) {
        if (c.has(option) && !gamma) {
            throw badInput(std::string(option) + " needs --gamma-shape A" +
                           (estimable ? " or --estimate-gamma" : ""));
        }
    }
    if (shape) {
        r.shape = parseFinite("--gamma-shape", *shape);
    }
    if (categories) {
        r.categories =
            static_cast<int>(parsePositiveCount("--gamma-categories", *categories, INT_MAX));
    }
    r.median = c.has("--gamma-median") ? 1 : 0;
    if (invariant) {
        r.invariant = parseFinite("--invariant", *invariant);
    }
    // A set of flags: the invariant flag is or-ed onto the gamma one, so both can be set.
    r.estimate = estimateGamma ? TARNWICK_RATES_ESTIMATE_GAMMA : TARNWICK_RATES_ESTIMATE_NONE;
    r.estimate |= estimateInvariant ? TARNWICK_RATES_ESTIMATE_INVARIANT : 0;
    // Tests presence, not value: --invariant 0 still selects the mixture. Categories or median
    // need no mention, as they were refused above without gamma.
    r.given = gamma || invariant || estimateInvariant;
    return r;
}

}  // namespace tarnwick_cli
