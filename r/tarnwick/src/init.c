/*
 * Registers the package's compiled entries for .C. The module's two batch
 * entries, tripleProb and simnucleotides, take every argument by address and
 * are called exactly as on the module; the inference library's entries carry
 * everything the R functions do. Only these names resolve: the package's
 * other symbols are not found by .C.
 */
#include <R.h>
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>
#include <Rinternals.h>

#include "tarnwick.h"
#include "tarnwick_inference.h"

/* When R loads the shared library it calls the init function at the end, which first hands the
   inference library a callback for interrupts and then gives R the table of .C entries. Each type
   array lists one routine's arguments in order, and the table ties it to the routine's name and
   address, with the argument count taken from the array's length. On a .C call R compares the
   arguments with that count and those types, and stops with an error before the routine runs if
   they differ. The arrays must therefore follow the C prototypes position by position. */
static R_NativePrimitiveArgType tripleProbTypes[] = {REALSXP, REALSXP, REALSXP, REALSXP, REALSXP,
                                                     REALSXP, REALSXP, REALSXP, REALSXP};
/* R does not coerce to the declared type: a call that passes 1 where INTSXP stands is rejected,
   since 1 is a double in R, while 1L is accepted. */
static R_NativePrimitiveArgType simnucleotidesTypes[] = {INTSXP, INTSXP, REALSXP, INTSXP};

static R_NativePrimitiveArgType probabilitiesTypes[] = {
    INTSXP, REALSXP, REALSXP, REALSXP, REALSXP, INTSXP, REALSXP, INTSXP, INTSXP, RAWSXP, INTSXP};
static R_NativePrimitiveArgType simulateTypes[] = {INTSXP, INTSXP, REALSXP, INTSXP, REALSXP,
                                                   INTSXP, INTSXP, INTSXP,  RAWSXP, INTSXP};
static R_NativePrimitiveArgType checkParametersTypes[] = {REALSXP, REALSXP, REALSXP, REALSXP,
                                                          INTSXP,  INTSXP,  RAWSXP,  INTSXP};
/* A RAWSXP argument reaches C as a pointer to unsigned bytes with no length attached, so the size
   of such a buffer must be known to the routine by other means. */
static R_NativePrimitiveArgType regionTextTypes[] = {RAWSXP, INTSXP};
static R_NativePrimitiveArgType drawResolutionTypes[] = {REALSXP, REALSXP};
/* STRSXP arrives as a char **, one pointer per string, even when the R vector holds a single
   string. */
static R_NativePrimitiveArgType countSequencesTypes[] = {STRSXP, INTSXP, INTSXP, REALSXP, REALSXP,
                                                         INTSXP, INTSXP, RAWSXP, INTSXP};
static R_NativePrimitiveArgType countFileTypes[] = {STRSXP,  STRSXP,  INTSXP, INTSXP,
                                                    REALSXP, REALSXP, INTSXP, RAWSXP,
                                                    INTSXP,  INTSXP,  RAWSXP, INTSXP};
static R_NativePrimitiveArgType countGenomeTypes[] = {
    STRSXP, STRSXP, STRSXP, STRSXP, STRSXP,  INTSXP,  INTSXP,  INTSXP, STRSXP,
    INTSXP, INTSXP, STRSXP, INTSXP, REALSXP, REALSXP, REALSXP, INTSXP, RAWSXP,
    INTSXP, INTSXP, RAWSXP, INTSXP, INTSXP,  INTSXP,  RAWSXP,  INTSXP};
static R_NativePrimitiveArgType fitTypes[] = {INTSXP,  REALSXP, INTSXP,  REALSXP, INTSXP, REALSXP,
                                              REALSXP, INTSXP,  REALSXP, INTSXP,  RAWSXP, INTSXP};
/* The same sequence as fitTypes with one more INTSXP ahead of the second REALSXP, giving 13
   arguments instead of 12. */
static R_NativePrimitiveArgType fitLociTypes[] = {INTSXP, REALSXP, INTSXP,  INTSXP, REALSXP,
                                                  INTSXP, REALSXP, REALSXP, INTSXP, REALSXP,
                                                  INTSXP, RAWSXP,  INTSXP};
static R_NativePrimitiveArgType fitRatesTypes[] = {
    INTSXP, REALSXP, INTSXP,  REALSXP, INTSXP,  REALSXP, REALSXP, INTSXP, REALSXP,
    INTSXP, INTSXP,  REALSXP, INTSXP,  REALSXP, INTSXP,  RAWSXP,  INTSXP};
static R_NativePrimitiveArgType probabilitiesRatesTypes[] = {
    INTSXP,  REALSXP, REALSXP, REALSXP, REALSXP, REALSXP, INTSXP, INTSXP,
    REALSXP, INTSXP,  REALSXP, INTSXP,  INTSXP,  RAWSXP,  INTSXP};
static R_NativePrimitiveArgType profileRatesTypes[] = {
    INTSXP, REALSXP, INTSXP,  REALSXP, INTSXP,  INTSXP, REALSXP, REALSXP,
    INTSXP, INTSXP,  REALSXP, REALSXP, REALSXP, INTSXP, RAWSXP,  INTSXP};
static R_NativePrimitiveArgType symmetryTypes[] = {INTSXP, REALSXP, REALSXP,
                                                   INTSXP, RAWSXP,  INTSXP};
static R_NativePrimitiveArgType summaryTypes[] = {REALSXP, STRSXP, STRSXP, STRSXP, RAWSXP,
                                                  INTSXP,  INTSXP, INTSXP, RAWSXP, INTSXP};
static R_NativePrimitiveArgType intervalReasonTypes[] = {REALSXP, INTSXP, INTSXP, RAWSXP,
                                                         INTSXP,  INTSXP, RAWSXP, INTSXP};
static R_NativePrimitiveArgType trustedCutoffTypes[] = {REALSXP, INTSXP, REALSXP, REALSXP,
                                                        INTSXP,  RAWSXP, INTSXP};
/* Twelve arguments, as in fitTypes, but positions 6 and 8 hold INTSXP and REALSXP here and the
   reverse there, so the types tell the two calls apart where the count cannot. */
static R_NativePrimitiveArgType profileTypes[] = {INTSXP,  REALSXP, INTSXP,  REALSXP,
                                                  INTSXP,  INTSXP,  REALSXP, REALSXP,
                                                  REALSXP, INTSXP,  RAWSXP,  INTSXP};
/* The four scan arrays from here on share their first 15 types and their last 11, which here makes
   the whole list of 26. A change to the common head or tail has to be made in all four, because
   nothing ties them together. */
static R_NativePrimitiveArgType scanTypes[] = {
    STRSXP, STRSXP, STRSXP, STRSXP,  STRSXP,  INTSXP, INTSXP, INTSXP, STRSXP,
    INTSXP, STRSXP, STRSXP, REALSXP, INTSXP,  INTSXP, INTSXP, STRSXP, INTSXP,
    INTSXP, STRSXP, STRSXP, REALSXP, REALSXP, INTSXP, RAWSXP, INTSXP};

/* Adds REALSXP, INTSXP at positions 16 and 17, between the shared head and tail: 15 + 2 + 11 = 28. */
static R_NativePrimitiveArgType scanModelTypes[] = {
    STRSXP, STRSXP, STRSXP,  STRSXP,  STRSXP,  INTSXP,  INTSXP, INTSXP, STRSXP, INTSXP,
    STRSXP, STRSXP, REALSXP, INTSXP,  INTSXP,  REALSXP, INTSXP, INTSXP, STRSXP, INTSXP,
    INTSXP, STRSXP, STRSXP,  REALSXP, REALSXP, INTSXP,  RAWSXP, INTSXP};
/* Adds three REALSXP and an INTSXP between the shared parts: 15 + 4 + 11 = 30. */
static R_NativePrimitiveArgType scanUnitsTypes[] = {
    STRSXP, STRSXP, STRSXP,  STRSXP, STRSXP, INTSXP,  INTSXP,  INTSXP,  STRSXP, INTSXP,
    STRSXP, STRSXP, REALSXP, INTSXP, INTSXP, REALSXP, REALSXP, REALSXP, INTSXP, INTSXP,
    STRSXP, INTSXP, INTSXP,  STRSXP, STRSXP, REALSXP, REALSXP, INTSXP,  RAWSXP, INTSXP};
/* Adds REALSXP, INTSXP, STRSXP, REALSXP, REALSXP, INTSXP between the shared parts: 15 + 6 + 11 =
   32. Neighbours of equal type can be swapped without R noticing, so their order rests on the
   prototype alone. */
static R_NativePrimitiveArgType scanLikelihoodTypes[] = {
    STRSXP, STRSXP,  STRSXP, STRSXP, STRSXP,  INTSXP,  INTSXP,  INTSXP,  STRSXP,  INTSXP, STRSXP,
    STRSXP, REALSXP, INTSXP, INTSXP, REALSXP, INTSXP,  STRSXP,  REALSXP, REALSXP, INTSXP, INTSXP,
    STRSXP, INTSXP,  INTSXP, STRSXP, STRSXP,  REALSXP, REALSXP, INTSXP,  RAWSXP,  INTSXP};
static R_NativePrimitiveArgType scanColumnsTypes[] = {RAWSXP, INTSXP, INTSXP};
static R_NativePrimitiveArgType setHostTypes[] = {INTSXP};
static R_NativePrimitiveArgType fitUnitsTypes[] = {REALSXP, REALSXP, REALSXP, REALSXP, RAWSXP,
                                                   INTSXP,  INTSXP,  RAWSXP,  INTSXP};

/* Through void (*)(void), the type every function pointer converts to and
 * from without a warning, to R's DL_FUNC. */
#define ENTRY(name, types) \
    { #name, (DL_FUNC)(void (*)(void)) & name, sizeof(types) / sizeof(types[0]), types }

/* Each name is the C identifier turned into a string, so renaming a function also renames what R
   code must call. The count comes from sizeof, which works only because the arrays themselves are
   named here; a pointer would give a wrong count. R reads rows until it meets a NULL name, so the
   last row must stay last. */
static const R_CMethodDef cEntries[] = {
    ENTRY(tripleProb, tripleProbTypes),
    ENTRY(simnucleotides, simnucleotidesTypes),
    ENTRY(tarnwick_probabilities, probabilitiesTypes),
    ENTRY(tarnwick_simulate, simulateTypes),
    ENTRY(tarnwick_check_parameters, checkParametersTypes),
    ENTRY(tarnwick_region_text, regionTextTypes),
    ENTRY(tarnwick_draw_resolution, drawResolutionTypes),
    ENTRY(tarnwick_count_sequences, countSequencesTypes),
    ENTRY(tarnwick_count_file, countFileTypes),
    ENTRY(tarnwick_count_genome, countGenomeTypes),
    ENTRY(tarnwick_fit, fitTypes),
    ENTRY(tarnwick_symmetry_test, symmetryTypes),
    ENTRY(tarnwick_fit_summary, summaryTypes),
    ENTRY(tarnwick_interval_reason, intervalReasonTypes),
    ENTRY(tarnwick_trusted_cutoff, trustedCutoffTypes),
    ENTRY(tarnwick_profile, profileTypes),
    ENTRY(tarnwick_fit_rates, fitRatesTypes),
    ENTRY(tarnwick_fit_loci, fitLociTypes),
    ENTRY(tarnwick_probabilities_rates, probabilitiesRatesTypes),
    ENTRY(tarnwick_profile_rates, profileRatesTypes),
    ENTRY(tarnwick_scan, scanTypes),
    ENTRY(tarnwick_scan_model, scanModelTypes),
    ENTRY(tarnwick_scan_units, scanUnitsTypes),
    ENTRY(tarnwick_scan_likelihood, scanLikelihoodTypes),
    ENTRY(tarnwick_scan_columns, scanColumnsTypes),
    ENTRY(tarnwick_set_host, setHostTypes),
    ENTRY(tarnwick_fit_units, fitUnitsTypes),
    {NULL, NULL, 0, NULL}};

/* R_CheckUserInterrupt jumps out of the call when an interrupt is pending;
 * within R_ToplevelExec the jump ends at its boundary instead, which then
 * answers FALSE, so the library's long loops can stop and unwind. */
static void checkUserInterrupt(void *unused) {
    (void)unused;
    /* An R error raised in here would end at the same boundary and be reported as an interrupt
       too. */
    R_CheckUserInterrupt();
}

/* R_ToplevelExec answers TRUE when the callback returned normally, so the result is inverted: 0
   means carry on, 1 means stop. R clears its pending flag as it takes the jump, so a caller that
   ignores a 1 may get 0 next time. Like the rest of R's API, this must run on R's main thread. */
static int interruptPending(void) { return R_ToplevelExec(checkUserInterrupt, NULL) ? 0 : 1; }

/* R finds this function by its name, R_init_ followed by the library's name, so the two must
   change together. The attribute keeps it exported when the build hides symbols by default. */
void attribute_visible R_init_tarnwick(DllInfo *dll) {
    const tarnwick_interrupt_check check = interruptPending;
    tarnwick_set_interrupt_check(&check);
    /* The tables go in the order .C, .Call, .Fortran, .External; the three NULLs register nothing
       for the other interfaces. */
    R_registerRoutines(dll, cEntries, NULL, NULL, NULL);
    /* Turns off R's fallback search of the library's exported symbols, so a new entry cannot be
       called from R until it has a row in cEntries. */
    R_useDynamicSymbols(dll, FALSE);
}
