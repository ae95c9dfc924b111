/*
 * Converts a typed fit to a flat array of doubles and back. packFit first fills the array with the
 * no-value mark, then writes the per-parameter fields, the fit-wide fields and, if there is one,
 * the rate model; unpackFit reads the same offsets in the same order. The two directions mirror
 * each other through paired helpers, so a field added or moved on one side needs the same change
 * on the other. NaN stands for an absent value, and flags travel as 1 or 0.
 */
#include "fit/result_layout.hpp"

#include <cmath>
#include <cstddef>

#include "tarnwick_inference.h"

namespace tarnwick_inference {
namespace {

double flag(bool on) { return on ? 1.0 : 0.0; }
// Only an exact 1 counts as set, so a slot left at NaN reads as false, because NaN compares
// unequal to everything.
bool isSet(double field) { return field == 1.0; }
// A whole-number field (a method, a rate parameter) as an int; `none` where
// it is not a number.
int wholeField(double field, int none) { return field == field ? static_cast<int>(field) : none; }

// The two ends of an interval at their offsets, parameter j's.
void packInterval(const Interval &v, int lower, int upper, int j, double *result) {
    // Both offsets point at the slot of parameter 0, and j steps to the parameter wanted;
    // intervalAt reads with the same arithmetic.
    result[lower + j] = v.lower;
    result[upper + j] = v.upper;
}

Interval intervalAt(const double *result, int lower, int upper, int j) {
    return {result[lower + j], result[upper + j]};
}

// Each quantity has its own run of slots, one per parameter, so the fields of one parameter are
// spread over the array and not adjacent. The index j must stay below TARNWICK_PARAMS, or the
// write lands in the slots of another quantity.
void packParameter(const ParameterFit &p, int j, double *result) {
    result[TARNWICK_FIT_ESTIMATE + j] = p.estimate;
    result[TARNWICK_FIT_FREE + j] = flag(p.free);
    result[TARNWICK_FIT_WEAK + j] = flag(p.weak);
    result[TARNWICK_FIT_AT_BOUNDARY + j] = flag(p.atBoundary);
    result[TARNWICK_FIT_SE_WALD + j] = p.seWald;
    result[TARNWICK_FIT_SE_JACKKNIFE + j] = p.seJackknife;
    result[TARNWICK_FIT_SE_BOOTSTRAP + j] = p.seBootstrap;
    packInterval(p.wald, TARNWICK_FIT_WALD_LOWER, TARNWICK_FIT_WALD_UPPER, j, result);
    packInterval(p.jackknife, TARNWICK_FIT_JACKKNIFE_LOWER, TARNWICK_FIT_JACKKNIFE_UPPER, j,
                 result);
    packInterval(p.profile, TARNWICK_FIT_PROFILE_LOWER, TARNWICK_FIT_PROFILE_UPPER, j, result);
    packInterval(p.bootstrap, TARNWICK_FIT_BOOTSTRAP_LOWER, TARNWICK_FIT_BOOTSTRAP_UPPER, j,
                 result);
    // The no-value mark keeps "no method given" apart from a method that was given, whatever its
    // number. The interval in the next line is written in both cases.
    result[TARNWICK_FIT_TRUSTED_METHOD + j] = p.trustedGiven ? p.trustedMethod : kNoValue;
    packInterval(p.trusted, TARNWICK_FIT_TRUSTED_LOWER, TARNWICK_FIT_TRUSTED_UPPER, j, result);
}

ParameterFit unpackParameter(const double *result, int j) {
    ParameterFit p;
    p.estimate = result[TARNWICK_FIT_ESTIMATE + j];
    p.free = isSet(result[TARNWICK_FIT_FREE + j]);
    p.weak = isSet(result[TARNWICK_FIT_WEAK + j]);
    p.atBoundary = isSet(result[TARNWICK_FIT_AT_BOUNDARY + j]);
    p.seWald = result[TARNWICK_FIT_SE_WALD + j];
    p.seJackknife = result[TARNWICK_FIT_SE_JACKKNIFE + j];
    p.seBootstrap = result[TARNWICK_FIT_SE_BOOTSTRAP + j];
    p.wald = intervalAt(result, TARNWICK_FIT_WALD_LOWER, TARNWICK_FIT_WALD_UPPER, j);
    p.jackknife = intervalAt(result, TARNWICK_FIT_JACKKNIFE_LOWER, TARNWICK_FIT_JACKKNIFE_UPPER, j);
    p.profile = intervalAt(result, TARNWICK_FIT_PROFILE_LOWER, TARNWICK_FIT_PROFILE_UPPER, j);
    p.bootstrap = intervalAt(result, TARNWICK_FIT_BOOTSTRAP_LOWER, TARNWICK_FIT_BOOTSTRAP_UPPER, j);
    // A NaN field becomes TARNWICK_INTERVAL_NONE here, since converting NaN to int is undefined.
    // That number alone does not tell whether a method was given, so the next line tests the raw
    // field and callers need trustedGiven as well.
    p.trustedMethod = wholeField(result[TARNWICK_FIT_TRUSTED_METHOD + j], TARNWICK_INTERVAL_NONE);
    p.trustedGiven = !std::isnan(result[TARNWICK_FIT_TRUSTED_METHOD + j]);
    p.trusted = intervalAt(result, TARNWICK_FIT_TRUSTED_LOWER, TARNWICK_FIT_TRUSTED_UPPER, j);
    return p;
}

// Runs only when the fit has a rate model; otherwise packFit leaves all these slots at the
// no-value mark.
void packRates(const RateValues &r, double *result) {
    result[TARNWICK_FIT_GAMMA_SHAPE] = r.gammaShape;
    result[TARNWICK_FIT_GAMMA_SE] = r.gammaError;
    result[TARNWICK_FIT_GAMMA_LOWER] = r.gammaInterval.lower;
    result[TARNWICK_FIT_GAMMA_UPPER] = r.gammaInterval.upper;
    result[TARNWICK_FIT_INVARIANT] = r.invariant;
    result[TARNWICK_FIT_INVARIANT_SE] = r.invariantError;
    result[TARNWICK_FIT_INVARIANT_LOWER] = r.invariantInterval.lower;
    result[TARNWICK_FIT_INVARIANT_UPPER] = r.invariantInterval.upper;
    result[TARNWICK_FIT_GAMMA_CATEGORIES] = r.categories;
    result[TARNWICK_FIT_GAMMA_MEDIAN] = flag(r.median);
    // This slot doubles as the sign that a rate model is present: it holds a number even when no
    // rate parameter was estimated, and unpackFit decides by it whether to read the other rate
    // fields.
    result[TARNWICK_FIT_RATES_ESTIMATED] = r.estimated;
    result[TARNWICK_FIT_RATES_NULL_LOGLIK] = r.nullLogLikelihood;
    result[TARNWICK_FIT_RATES_STATISTIC] = r.test.statistic;
    result[TARNWICK_FIT_RATES_P] = r.test.p;
    result[TARNWICK_FIT_RATES_WEAK] = flag(r.weak);
}

RateValues unpackRates(const double *result) {
    RateValues r;
    r.gammaShape = result[TARNWICK_FIT_GAMMA_SHAPE];
    r.gammaError = result[TARNWICK_FIT_GAMMA_SE];
    r.gammaInterval = {result[TARNWICK_FIT_GAMMA_LOWER], result[TARNWICK_FIT_GAMMA_UPPER]};
    r.invariant = result[TARNWICK_FIT_INVARIANT];
    r.invariantError = result[TARNWICK_FIT_INVARIANT_SE];
    r.invariantInterval = {result[TARNWICK_FIT_INVARIANT_LOWER],
                           result[TARNWICK_FIT_INVARIANT_UPPER]};
    r.categories = result[TARNWICK_FIT_GAMMA_CATEGORIES];
    r.median = isSet(result[TARNWICK_FIT_GAMMA_MEDIAN]);
    // unpackFit calls this function only when the field is a number, so the fallback matters only
    // to a caller that skips that test.
    r.estimated = wholeField(result[TARNWICK_FIT_RATES_ESTIMATED], TARNWICK_RATES_ESTIMATE_NONE);
    r.nullLogLikelihood = result[TARNWICK_FIT_RATES_NULL_LOGLIK];
    r.test.statistic = result[TARNWICK_FIT_RATES_STATISTIC];
    r.test.p = result[TARNWICK_FIT_RATES_P];
    r.weak = isSet(result[TARNWICK_FIT_RATES_WEAK]);
    return r;
}

}  // namespace

// A const at namespace scope is local to its source file by default; the extern declaration in the
// included header is what makes this one visible to other files.
const int kModeField = TARNWICK_FIT_MODE;

void packFit(const FitValues &fit, double *result) {
    // Has to come before all other writes: the rate fields of a fit without a rate model, and
    // slots that no field uses, keep their value from this loop instead of whatever the caller's
    // memory held.
    for (int i = 0; i < TARNWICK_FIT_RESULT_SIZE; ++i) {
        result[i] = kNoValue;
    }
    for (int j = 0; j < TARNWICK_PARAMS; ++j) {
        packParameter(fit.parameters[static_cast<std::size_t>(j)], j, result);
        for (int k = 0; k < TARNWICK_PARAMS; ++k) {
            // The matrix is stored row by row. If TARNWICK_PARAMS were 4, row 1, column 2 would
            // sit 4 * 1 + 2 = 6 slots after the start.
            result[TARNWICK_FIT_CORRELATION + TARNWICK_PARAMS * j + k] =
                fit.correlation[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)];
        }
    }
    result[TARNWICK_FIT_LOGLIK] = fit.logLikelihood;
    result[TARNWICK_FIT_DEVIANCE] = fit.deviance;
    result[TARNWICK_FIT_DF] = fit.df;
    result[TARNWICK_FIT_SITES] = fit.sites;
    result[TARNWICK_FIT_BLOCKS] = fit.blocks;
    result[TARNWICK_FIT_INFLATION] = fit.inflation;
    result[TARNWICK_FIT_TAU0_STATISTIC] = fit.tauZero.statistic;
    result[TARNWICK_FIT_TAU0_P] = fit.tauZero.p;
    result[TARNWICK_FIT_TAU0_P_ADJUSTED] = fit.tauZero.adjustedP;
    result[TARNWICK_FIT_SYMMETRY_D] = fit.symmetry.d;
    result[TARNWICK_FIT_SYMMETRY_P] = fit.symmetry.p;
    result[TARNWICK_FIT_SYMMETRY_Z] = fit.symmetry.z;
    result[TARNWICK_FIT_GOF_P] = fit.goodnessP;
    result[TARNWICK_FIT_GOF_P_ADJUSTED] = fit.goodnessAdjustedP;
    // The container's own size sets how many slots are written, so it must not exceed the run
    // reserved at this offset, or the values would spill into other fields. The counts below
    // follow the same rule.
    for (std::size_t r = 0; r < fit.rootings.logLikelihood.size(); ++r) {
        result[TARNWICK_FIT_TREE_LOGLIK + r] = fit.rootings.logLikelihood[r];
    }
    result[TARNWICK_FIT_TREE_FAVOURED] = fit.rootings.favoured;
    result[TARNWICK_FIT_TREE_P] = fit.rootings.p;
    result[TARNWICK_FIT_TREE_P_ADJUSTED] = fit.rootings.adjustedP;
    result[TARNWICK_FIT_ITERATIONS] = fit.iterations;
    result[TARNWICK_FIT_EVALUATIONS] = fit.evaluations;
    result[TARNWICK_FIT_IDENTIFIABILITY] = flag(fit.identifiabilityLost);
    result[TARNWICK_FIT_LEVEL] = fit.level;
    result[TARNWICK_FIT_MODE] = fit.mode;
    result[TARNWICK_FIT_REPLICATES] = fit.replicates;
    for (std::size_t k = 0; k < fit.counts.size(); ++k) {
        result[TARNWICK_FIT_COUNTS + k] = fit.counts[k];
    }
    // Dereferenced only after this check, as a fit may carry no rate model.
    if (fit.rates) {
        packRates(*fit.rates, result);
    }
    result[TARNWICK_FIT_LIKELIHOOD] = fit.loci.likelihood;
    result[TARNWICK_FIT_LOCI] = fit.loci.loci;
    result[TARNWICK_FIT_DISTINCT_LOCI] = fit.loci.distinctLoci;
    result[TARNWICK_FIT_ILS] = fit.loci.ils;
    result[TARNWICK_FIT_LOCI_GOF_STATISTIC] = fit.loci.goodnessStatistic;
    result[TARNWICK_FIT_LOCI_GOF_DF] = fit.loci.goodnessDf;
}

FitValues unpackFit(const double *result) {
    // The loops over rootings and counts further down take their lengths from this
    // default-constructed object, so those containers must have their full size from the start.
    FitValues fit;
    for (int j = 0; j < TARNWICK_PARAMS; ++j) {
        fit.parameters[static_cast<std::size_t>(j)] = unpackParameter(result, j);
        for (int k = 0; k < TARNWICK_PARAMS; ++k) {
            fit.correlation[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)] =
                result[TARNWICK_FIT_CORRELATION + TARNWICK_PARAMS * j + k];
        }
    }
    fit.logLikelihood = result[TARNWICK_FIT_LOGLIK];
    fit.deviance = result[TARNWICK_FIT_DEVIANCE];
    fit.df = result[TARNWICK_FIT_DF];
    fit.sites = result[TARNWICK_FIT_SITES];
    fit.blocks = result[TARNWICK_FIT_BLOCKS];
    fit.inflation = result[TARNWICK_FIT_INFLATION];
    // The braces fill members by position, so this order must match the declaration of the struct:
    // statistic, p, adjusted p. Swapping two entries would still compile and silently exchange
    // their values.
    fit.tauZero = {result[TARNWICK_FIT_TAU0_STATISTIC], result[TARNWICK_FIT_TAU0_P],
                   result[TARNWICK_FIT_TAU0_P_ADJUSTED]};
    // Again by position, with p before z.
    fit.symmetry = {result[TARNWICK_FIT_SYMMETRY_D], result[TARNWICK_FIT_SYMMETRY_P],
                    result[TARNWICK_FIT_SYMMETRY_Z]};
    fit.goodnessP = result[TARNWICK_FIT_GOF_P];
    fit.goodnessAdjustedP = result[TARNWICK_FIT_GOF_P_ADJUSTED];
    for (std::size_t r = 0; r < fit.rootings.logLikelihood.size(); ++r) {
        fit.rootings.logLikelihood[r] = result[TARNWICK_FIT_TREE_LOGLIK + r];
    }
    fit.rootings.favoured = result[TARNWICK_FIT_TREE_FAVOURED];
    fit.rootings.p = result[TARNWICK_FIT_TREE_P];
    fit.rootings.adjustedP = result[TARNWICK_FIT_TREE_P_ADJUSTED];
    fit.iterations = result[TARNWICK_FIT_ITERATIONS];
    fit.evaluations = result[TARNWICK_FIT_EVALUATIONS];
    // An unwritten slot reads as false here, so a missing value cannot be told from a flag that
    // was stored as 0.
    fit.identifiabilityLost = isSet(result[TARNWICK_FIT_IDENTIFIABILITY]);
    fit.level = result[TARNWICK_FIT_LEVEL];
    fit.mode = result[TARNWICK_FIT_MODE];
    fit.replicates = result[TARNWICK_FIT_REPLICATES];
    for (std::size_t k = 0; k < fit.counts.size(); ++k) {
        fit.counts[k] = result[TARNWICK_FIT_COUNTS + k];
    }
    // A number equals itself and NaN does not, so the comparison holds exactly when packRates
    // filled the slot. Otherwise fit.rates stays as default-constructed.
    if (result[TARNWICK_FIT_RATES_ESTIMATED] == result[TARNWICK_FIT_RATES_ESTIMATED]) {
        fit.rates = unpackRates(result);
    }
    // Filled by position too, in the order likelihood, loci, distinct loci, ils, goodness
    // statistic and its degrees of freedom; packFit writes the same six by name.
    fit.loci = {result[TARNWICK_FIT_LIKELIHOOD],         result[TARNWICK_FIT_LOCI],
                result[TARNWICK_FIT_DISTINCT_LOCI],      result[TARNWICK_FIT_ILS],
                result[TARNWICK_FIT_LOCI_GOF_STATISTIC], result[TARNWICK_FIT_LOCI_GOF_DF]};
    return fit;
}

}  // namespace tarnwick_inference
