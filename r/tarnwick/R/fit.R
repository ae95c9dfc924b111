#' Fit the species tree to site-pattern counts
#'
#' Maximum composite likelihood estimates of the species tree ((1,2),3) from
#' site-pattern counts: the log-likelihood is the sum over the five classes
#' of the count times the log of the class probability. The counts carry
#' three degrees of freedom (\code{pyxx} equals \code{pxyx}), so at most
#' three parameters are free: by default \code{tau}, \code{t12} and one
#' population size \code{theta} (\code{thetaRoot = thetaInner = theta}).
#'
#' What the data determine: \code{tau} and \code{m12}, the mean age of the
#' coalescence of lineages 1 and 2 (\code{t12 + theta / 2} with one theta),
#' are well estimated; how \code{m12} splits into \code{t12} and
#' \code{theta} rests on the \code{xyz} class alone, so \code{t12} and
#' \code{theta} are weakly identified and flagged so. Which interval to
#' trust for each parameter the inference library decides (the
#' \code{trusted_*} columns; \code{confint(fit)} and \code{print(fit)}
#' quote it), the same in every host. Fixing theta
#' (\code{theta = X}) is the best-conditioned fit. Fixing \code{thetaInner}
#' or \code{t12} instead loses identifiability where \code{tau / thetaInner}
#' is large (no incomplete lineage sorting); the fit says so with a warning.
#' If the two population sizes really differ, the one-theta fit still
#' reproduces the counts and \code{tau} is biased.
#'
#' Sites along a genome are linked: neighbouring columns share genealogies,
#' and Wald standard errors, which treat them as independent, come out too
#' small. The delete-one-block jackknife over blocks of columns (by default
#' one block per locus of a multi-locus file, else 100 blocks) and the block
#' bootstrap resample whole blocks and stay honest.
#'
#' @param x Counts or an alignment: a \code{\link{tarnwick_count}} result
#'   (its blocks, when it has them, are the jackknife's); the five counts
#'   \code{nXXX}, \code{nXXY}, \code{nYXX}, \code{nXYX}, \code{nXYZ} (named,
#'   or in that order); a matrix or data frame of them with one row per block;
#'   or anything \code{tarnwick_count()} reads.
#' @param theta \code{NULL} to estimate one theta, or a number that fixes
#'   \code{thetaRoot = thetaInner = theta}.
#' @param fix \code{NULL}, or one named number that fixes that parameter and
#'   frees the other three, with two thetas: \code{c(thetaRoot = )},
#'   \code{c(thetaInner = )}, \code{c(t12 = )} or \code{c(tau = )}. All four
#'   free is refused: the counts cannot tell them apart.
#' @param block For an alignment: the blocks of the jackknife and the
#'   bootstrap, as \code{block} of \code{tarnwick_count()}; \code{NULL} takes
#'   the jackknife's default.
#' @param block_size,samples,region,callable,keep_filtered,min_depth,min_gq,mask,force_samples,soft_mask
#'   For a file: as for
#'   \code{\link{tarnwick_count}} (\code{block_size} gives jackknife blocks of
#'   that many bases). A variants-only VCF without \code{callable} is refused:
#'   its \code{nXXX} is unknown.
#' @param blocks The former name of \code{block}, still accepted.
#' @param bootstrap The number of block-bootstrap replicates; 0 for none.
#' @param seed A whole number from 0 to 2^53 that seeds the inference
#'   library's own generator for the bootstrap, needed when \code{bootstrap}
#'   is above 0 (as \code{--seed} is on the command line and \code{seed} in
#'   Python), so that the same call draws the same replicates; \code{NULL}
#'   without a bootstrap. \code{set.seed()} does not reach this generator.
#' @param taxa For an alignment: three names that choose and order the taxa,
#'   as in \code{tarnwick_count()}.
#' @param level The confidence level of every interval.
#' @param trace \code{TRUE} lets the module's trace lines through to the
#'   process's standard output while the model is evaluated.
#' @param gamma_shape \code{NULL} for one rate, or alpha (0.01 to 1e6): the
#'   sites' rates follow a discrete gamma distribution of that shape with
#'   mean 1, and every stage of the fit uses the mixture of the module's
#'   probabilities over its categories (see \code{vignette} text and
#'   docs/rate-variation.md in the sources).
#' @param gamma_categories The gamma distribution's categories of equal
#'   probability, 1 to 64, each at its mean rate.
#' @param gamma_median \code{TRUE} puts each category at its median rate.
#' @param invariant \code{NULL} or a proportion (0 to 0.99) of invariant sites.
#' @param estimate_gamma,estimate_invariant \code{TRUE} estimates alpha (or
#'   the invariant proportion) by its profile likelihood and tests one rate
#'   against it (the likelihood ratio under a 50:50 mixture of chi-squared 0
#'   and 1). Only with \code{theta} fixed: with theta free the counts' three
#'   degrees of freedom are spent, and every alpha fits equally well. Never
#'   both.
#' @param likelihood \code{"sites"} (the default) fits the composite
#'   likelihood of the five site-pattern totals; \code{"loci"} the full
#'   likelihood of loci, each locus's sites on one gene tree
#'   (docs/full-likelihood.md): \code{x} is then a file (its loci: MAF
#'   blocks, the loci of a multi-locus file, else segments of
#'   \code{locus_length} bases, by default 1kb), a \code{tarnwick_count()}
#'   result whose blocks are the loci, or a matrix or data frame with one row
#'   of counts per locus.
#' @param locus_length For \code{likelihood = "loci"} and a file: loci of
#'   this many bases of the reference (\code{"1kb"}, \code{5000}).
#' @param two_thetas For \code{likelihood = "loci"}: \code{TRUE} fits
#'   \code{thetaRoot} and \code{thetaInner} both.
#' @param threads For \code{likelihood = "loci"}: threads evaluating the
#'   loci (0: every processor).
#' @param mutation_rate,generation_time \code{NULL}, or the mutation rate per
#'   site per generation (and the generation time in years): the fit then
#'   carries \code{units}, a data frame of \code{tau}, \code{t12} and
#'   \code{t12 + tau} in years (generations without \code{generation_time})
#'   and the thetas as effective population sizes (theta / (4 mutation
#'   rate)), each with the ends of its interval to trust, and its print shows
#'   them; the library converts them (see \file{docs/model.md}).
#' @return An object of class \code{tarnwick_fit}, with methods for
#'   \code{print}, \code{summary}, \code{coef}, \code{vcov}, \code{confint},
#'   \code{logLik} (so \code{AIC} works), \code{nobs} and \code{plot}. It is a
#'   list whose fields carry the names of the command line's JSON output:
#'   \item{counts}{the five summed counts;}
#'   \item{mode}{\code{"one-theta"}, \code{"fixed-theta"},
#'     \code{"fixed-thetaRoot"}, \code{"fixed-thetaInner"}, \code{"fixed-t12"}
#'     or \code{"fixed-tau"};}
#'   \item{parameters}{a data frame with one row per parameter (\code{tau},
#'     \code{m12}, \code{t12}, then \code{theta} or \code{thetaRoot} and
#'     \code{thetaInner}): \code{name}, \code{estimate}, the flags
#'     \code{free}, \code{weak} and \code{boundary} (an estimate at 0), the
#'     standard errors \code{se_wald}, \code{se_jackknife},
#'     \code{se_bootstrap} and the interval ends \code{wald_lower} ...
#'     \code{bootstrap_upper} (Wald and jackknife intervals on the log
#'     scale, profile-likelihood intervals, bootstrap percentile intervals),
#'     and the interval to trust as the library chooses it:
#'     \code{trusted_method} (\code{"none"}, \code{"wald"},
#'     \code{"jackknife"}, \code{"profile"}, \code{"bootstrap"} or
#'     \code{"profile-inflated"}), \code{trusted_lower},
#'     \code{trusted_upper}; \code{NA} where a value does not apply;}
#'   \item{correlation}{the correlations of the free parameters' estimates;}
#'   \item{loglik, deviance, df}{the log-likelihood at the estimate, the
#'     deviance G^2 against the saturated fit and its degrees of freedom;}
#'   \item{sites, blocks, level, replicates}{as used;}
#'   \item{tau0}{the likelihood-ratio test of \code{tau = 0}: \code{statistic}
#'     and \code{p} (under a 50:50 mixture of chi-squared 0 and 1), and
#'     \code{p_adjusted} for linked sites;}
#'   \item{gof}{goodness of fit: \code{p} of the deviance and \code{p_adjusted}
#'     for linked sites; \code{inflation}, the block jackknife's variance
#'     inflation;}
#'   \item{rooting}{\code{loglik} of the three rootings, the one the data
#'     \code{favoured}, \code{p} of the fitted one against it and
#'     \code{p_adjusted} for linked sites;}
#'   \item{symmetry}{\code{D}, \code{p} and \code{z} of
#'     \code{\link{tarnwick_symmetry_test}};}
#'   \item{iterations, evaluations}{scoring iterations, and calls of the
#'     module's \code{tripleProb} in all;}
#'   \item{rates}{\code{NULL} without a rate argument; else a list:
#'     \code{gamma_shape} (\code{Inf} for one rate), \code{one_rate},
#'     \code{gamma_categories}, \code{gamma_median}, \code{invariant},
#'     \code{estimated} (\code{"none"}, \code{"gamma"} or
#'     \code{"invariant"}), the estimated one's standard error and profile
#'     interval (\code{gamma_shape_se}, \code{gamma_shape_ci},
#'     \code{invariant_se}, \code{invariant_ci}), and the test against the
#'     null (one rate, or no invariant sites): \code{null_loglik},
#'     \code{statistic}, \code{p}, and \code{weak};}
#'   \item{identifiable, warning}{whether the free parameters are
#'     identifiable here, and the fit's caveat (also given as a warning), or
#'     \code{""}.}
#' @seealso \code{\link{tarnwick_count}}, \code{\link{tarnwick_probs}},
#'   \code{\link{confint.tarnwick_fit}}, \code{\link{plot.tarnwick_fit}}.
#' @examples
#' truth <- tarnwick_probs(tau = 0.01, t12 = 0.01, thetaRoot = 0.01, thetaInner = 0.01)
#' counts <- round(1e6 * unlist(truth[c("pxxx", "pxxy", "pyxx", "pxyx", "pxyz")]))
#' fit <- tarnwick_fit(setNames(counts, c("nXXX", "nXXY", "nYXX", "nXYX", "nXYZ")))
#' fit
#' path <- system.file("extdata", "three_taxa.fa.gz", package = "tarnwick")
#' fit <- tarnwick_fit(path)
#' summary(fit)
#' confint(fit, method = "jackknife")
#' AIC(fit, tarnwick_fit(path, theta = 0.02))
#' deep <- tarnwick_probs(0.05, 0.1, 0.05, 0.05, gamma_shape = 0.5)
#' counts <- round(1e6 * unlist(deep[c("pxxx", "pxxy", "pyxx", "pxyx", "pxyz")]))
#' counts <- setNames(counts, c("nXXX", "nXXY", "nYXX", "nXYX", "nXYZ"))
#' coef(tarnwick_fit(counts, gamma_shape = 0.5))
#' tarnwick_fit(counts, theta = 0.05, estimate_gamma = TRUE)$rates$gamma_shape
#' @export
tarnwick_fit <- function(x, theta = NULL, fix = NULL, block = NULL, bootstrap = 0, seed = NULL,
                         taxa = NULL, level = library_layout$DEFAULT_LEVEL, trace = FALSE,
                         block_size = NULL,
                         samples = NULL, region = NULL, callable = NULL, keep_filtered = FALSE,
                         min_depth = NULL, min_gq = NULL, mask = NULL, force_samples = FALSE,
                         soft_mask = FALSE,
                         blocks = NULL, gamma_shape = NULL,
                         gamma_categories = library_layout$DEFAULT_GAMMA_CATEGORIES,
                         gamma_median = FALSE, invariant = NULL, estimate_gamma = FALSE,
                         estimate_invariant = FALSE, likelihood = "sites", locus_length = NULL,
                         two_thetas = FALSE, threads = 0, mutation_rate = NULL,
                         generation_time = NULL) {
  call <- sys.call()
  if (!is.character(likelihood) || length(likelihood) != 1L ||
      !(likelihood %in% c("sites", "loci"))) {
    abort("likelihood must be \"sites\" or \"loci\"", call = call)
  }
  if (likelihood == "loci") {
    return(fit_units(fit_loci(x, theta, fix, bootstrap, seed, taxa, level, samples, region, callable,
                    keep_filtered, min_depth, min_gq, mask, force_samples, locus_length,
                    two_thetas, threads, call,
                    list(block = block, blocks = blocks, block_size = block_size,
                         gamma_shape = gamma_shape, invariant = invariant,
                         estimate = estimate_gamma || estimate_invariant)),
                     mutation_rate, generation_time, call))
  }
  if (!is.null(locus_length) || !identical(two_thetas, FALSE) || !identical(threads, 0)) {
    abort("locus_length, two_thetas and threads apply with likelihood = \"loci\"", call = call)
  }
  data <- fit_data(x, taxa, if (is.null(block)) blocks else block, call,
                   genome_options(block_size, samples, region, callable, keep_filtered, call,
                                  min_depth, min_gq, mask, force_samples, soft_mask),
                   need_invariant = TRUE)
  mode <- fit_mode(theta, fix, call)
  bootstrap <- whole_argument(bootstrap, "bootstrap", call, 0, .Machine$integer.max,
                              "a whole number from 0 to 2147483647")
  if (is.null(seed)) {
    if (bootstrap > 0) {
      abort("bootstrap needs a seed, so that its replicates can be drawn again", call = call)
    }
    seed <- 0
  } else {
    seed <- whole_argument(seed, "seed", call, 0, 2^53,
                           "a whole number from 0 to 9007199254740992")
  }
  settings <- list(
    mode = mode, bootstrap = as.integer(bootstrap), seed = seed,
    trace = flag_argument(trace, "trace", call),
    rates = rate_arguments(gamma_shape, gamma_categories, gamma_median, invariant, call,
                           estimate_gamma, estimate_invariant)
  )
  level <- number_argument(level, "level", call)
  outcome <- run_fit(data$counts, settings, level, call)
  if (nzchar(outcome$caveat)) {
    warning(simpleWarning(outcome$caveat, call))
  }
  fit <- new_fit(outcome, data, settings, call)
  fit_units(fit, mutation_rate, generation_time, call)
}
# The signature's defaults from the library, as the values they are, for
# args() and the manual.
formals(tarnwick_fit)[c("level", "gamma_categories")] <-
  list(library_layout$DEFAULT_LEVEL, as.numeric(library_layout$DEFAULT_GAMMA_CATEGORIES))

# The fit with its times in years (or generations) and its thetas as
# effective sizes, converted by the library; the fit as it is without a
# mutation rate.
fit_units <- function(fit, mutation_rate, generation_time, call) {
  if (is.null(mutation_rate)) {
    if (!is.null(generation_time)) {
      abort("generation_time needs mutation_rate (per site per generation)", call = call)
    }
    return(fit)
  }
  rate <- number_argument(mutation_rate, "mutation_rate", call)
  generation <- if (is.null(generation_time)) 0 else
    number_argument(generation_time, "generation_time", call)
  r <- .C(C_tarnwick_fit_units, as.double(fit$result), rate, generation,
          units = double(units_size), text = raw(1024L), 1024L, status = integer(1),
          message = raw(message_size), message_size, NAOK = TRUE)
  stop_for_status(r$status, r$message, call)
  field <- function(at) r$units[at + 1:3]
  rows <- rbind(field(0L), field(3L), field(6L), field(9L), field(12L))
  fit$units <- data.frame(
    quantity = c("tau", "t12", "t12 + tau", if (is_one_theta(fit)) "theta" else "thetaRoot",
                 "thetaInner"),
    estimate = rows[, 1L], lower = rows[, 2L], upper = rows[, 3L],
    unit = c(rep(if (r$units[[units_years + 1L]] == 1) "years" else "generations", 3L),
             rep("individuals", 2L)))
  if (is_one_theta(fit)) {
    fit$units <- fit$units[-5L, ]
  }
  fit$units_text <- buffer_text(r$text)
  fit
}

units_size <- library_layout$UNITS_SIZE
units_years <- library_layout$UNITS_YEARS

# The modes of one theta: the library's codes up to TARNWICK_FIT_FIXED_THETA.
is_one_theta <- function(fit) {
  fit$mode %in% library_layout$FIT_MODE_NAMES[seq_len(library_layout$FIT_FIXED_THETA + 1L)]
}

# A tarnwick_fit from the library's result and caveat (`outcome`), the data
# and settings it was fitted with, and the user's call.
new_fit <- function(outcome, data, settings, call) {
  code <- settings$mode$code
  fit <- c(
    list(counts = stats::setNames(outcome$result[fit_field$counts + 1:5], class_names),
         mode = fit_modes[[code + 1L]],
         parameters = parameter_table(outcome$result, code)),
    scalar_fields(outcome$result, code),
    list(rates = if (is.null(settings$rates)) NULL else rate_fields(outcome$result)),
    list(warning = outcome$caveat, taxa = data$taxa, call = call, data = data$counts,
         settings = settings, result = outcome$result)
  )
  structure(fit, class = "tarnwick_fit")
}

# Where the fields lie in the result of the library's tarnwick_fit, counted
# from 0: the layout's TARNWICK_FIT_* offsets (constants.R) by their names in
# lower case, so TARNWICK_FIT_SE_WALD is fit_field$se_wald. Field F of
# parameter j is result[F + j], a scalar field result[F].
fit_field <- local({
  fields <- library_layout[grep("^FIT_", names(library_layout))]
  stats::setNames(fields, tolower(sub("^FIT_", "", names(fields))))
})

# How the library formed the interval to trust (TARNWICK_INTERVAL_*, from 0).
interval_methods <- library_layout$INTERVAL_NAMES
# The rootings the library compares, by its index from 0.
rootings <- library_layout$ROOTING_NAMES
result_size <- library_layout$FIT_RESULT_SIZE

# The library's parameter indices.
parameter_index <- c(tau = library_layout$PARAM_TAU, t12 = library_layout$PARAM_T12,
                     thetaRoot = library_layout$PARAM_THETA_ROOT, thetaInner = library_layout$PARAM_THETA_INNER,
                     m12 = library_layout$PARAM_M12)

# Modes of the library, in order of their codes, by the names the command
# line reports; fix = c(name = value) chooses codes 2 to 5.
fit_modes <- library_layout$FIT_MODE_NAMES
# The parameters the modes of codes 2 to 5 fix, by those modes' names.
fixable <- sub("^fixed-", "", fit_modes[seq(library_layout$FIT_FIX_THETA_ROOT,
                                            library_layout$FIT_FIX_TAU) + 1L])

# The parameters a fit in mode `code` reports, in order (tau and m12 lead),
# with their indices: one theta (thetaRoot's slot) in the modes of one theta.
reported_parameters <- function(code) {
  if (code <= library_layout$FIT_FIXED_THETA) {
    stats::setNames(library_layout$TIED_PARAMETERS, library_layout$TIED_PARAMETER_NAMES)
  } else {
    stats::setNames(library_layout$SPLIT_PARAMETERS, library_layout$SPLIT_PARAMETER_NAMES)
  }
}

nan_to_na <- function(x) {
  x[is.nan(x)] <- NA_real_
  x
}

parameter_table <- function(result, code) {
  reported <- reported_parameters(code)
  per <- function(field) nan_to_na(result[fit_field[[field]] + reported + 1L])
  numeric_fields <- c("estimate", "se_wald", "se_jackknife", "se_bootstrap",
                      "wald_lower", "wald_upper", "jackknife_lower", "jackknife_upper",
                      "profile_lower", "profile_upper", "bootstrap_lower", "bootstrap_upper")
  columns <- lapply(stats::setNames(numeric_fields, numeric_fields), per)
  flags <- lapply(c(free = "free", weak = "weak", boundary = "at_boundary"),
                  function(f) per(f) == 1)
  method <- per("trusted_method")
  trusted <- list(trusted_method = ifelse(is.na(method), NA_character_, interval_methods[method + 1L]),
                  trusted_lower = per("trusted_lower"), trusted_upper = per("trusted_upper"))
  table <- c(list(name = names(reported), estimate = columns$estimate), flags,
             columns[numeric_fields[-1L]], trusted)
  data.frame(table, row.names = names(reported), stringsAsFactors = FALSE)
}

scalar_fields <- function(result, code) {
  at <- function(field) nan_to_na(result[fit_field[[field]] + 1L])
  reported <- reported_parameters(code)
  free <- names(reported)[parameter_table(result, code)$free %in% TRUE]
  index <- reported[free]
  correlation <- matrix(nan_to_na(result[fit_field$correlation + outer(5L * index, index, "+") + 1L]),
                        nrow = length(free), dimnames = list(free, free))
  list(
    correlation = correlation,
    loglik = at("loglik"), deviance = at("deviance"), df = at("df"), sites = at("sites"),
    blocks = at("blocks"), level = at("level"),
    tau0 = list(statistic = at("tau0_statistic"), p = at("tau0_p"),
                p_adjusted = at("tau0_p_adjusted")),
    symmetry = list(D = at("symmetry_d"), p = at("symmetry_p"), z = at("symmetry_z")),
    gof = list(p = at("gof_p"), p_adjusted = at("gof_p_adjusted")),
    inflation = at("inflation"),
    rooting = list(loglik = stats::setNames(nan_to_na(result[fit_field$tree_loglik + 1:3]),
                                            rootings),
                   favoured = rootings[at("tree_favoured") + 1L], p = at("tree_p"),
                   p_adjusted = at("tree_p_adjusted")),
    iterations = at("iterations"), evaluations = at("evaluations"), replicates = at("replicates"),
    identifiable = at("identifiability") != 1
  )
}

# The library's mode code and fixed value for theta and fix.
fit_mode <- function(theta, fix, call) {
  if (!is.null(theta) && !is.null(fix)) {
    abort(sprintf("fit fixes at most one parameter, not theta and %s",
                  if (is.null(names(fix))) "fix" else names(fix)[[1L]]), call = call)
  }
  if (!is.null(fix)) {
    if (!is.numeric(fix) || length(fix) != 1L || is.null(names(fix))) {
      abort(paste("fix must be one named number, such as c(thetaInner = 0.01), naming one of",
                  paste(c("theta", fixable), collapse = ", "),
                  "(two or more fixed parameters are not fitted)"), call = call)
    }
    if (names(fix) == "theta") {
      theta <- unname(fix)
    } else {
      code <- match(names(fix), fixable)
      if (is.na(code)) {
        abort(sprintf("fix names \"%s\", not one of %s", names(fix),
                      paste(c("theta", fixable), collapse = ", ")), call = call)
      }
      return(list(code = code + 1L, value = as.double(fix)))
    }
  }
  if (!is.null(theta)) {
    return(list(code = 1L, value = number_argument(theta, "theta", call)))
  }
  list(code = 0L, value = 0)
}

invariant_unknown <- paste(
  "the count of xxx sites is unknown: the file lists variant sites only; give callable (a BED",
  "of the regions where absent sites are monomorphic) or a file of all sites",
  "(tarnwick_count and tarnwick_symmetry_test work without)")

# Block counts (a 5 x B matrix, one column per block) and taxon names.
fit_data <- function(x, taxa, blocks, call, genome = NULL, need_invariant = FALSE) {
  counted <- inherits(x, "tarnwick_count")
  if (counted || is.numeric(x) || is.data.frame(x)) {
    if (!is.null(blocks) || !is.null(taxa) || genome_given(genome)) {
      abort("block and taxa apply to an alignment; x holds counts already", call = call)
    }
    if (counted && need_invariant && identical(x$invariant_known, FALSE)) {
      abort(invariant_unknown, "tarnwick_bad_data", call)
    }
    if (counted) {
      return(list(counts = counts_matrix(if (is.null(x$blocks)) x$counts else x$blocks, call),
                  taxa = x$taxa))
    }
    return(list(counts = counts_matrix(x, call), taxa = NULL))
  }
  counted <- count_alignment(x, taxa, if (is.null(blocks)) "default" else blocks, call, genome)
  if (need_invariant && identical(counted$invariant_known, FALSE)) {
    abort(invariant_unknown, "tarnwick_bad_data", call)
  }
  if (identical(counted$blocks, NULL)) {
    return(list(counts = counts_matrix(counted$counts, call), taxa = counted$taxa))
  }
  list(counts = counts_matrix(counted$blocks[class_names], call), taxa = counted$taxa)
}

# Five counts, or one row of five per block (columns named as the classes,
# or five unnamed columns in their order), as a 5 x B matrix of doubles.
counts_matrix <- function(x, call) {
  wrong <- function() {
    abort(paste("counts must be the five counts nXXX, nXXY, nYXX, nXYX, nXYZ (named, or in",
                "that order), or one row of them per block"), "tarnwick_bad_data", call)
  }
  if (is.data.frame(x)) {
    if (!all(class_names %in% names(x))) wrong()
    rows <- as.matrix(x[class_names])
  } else if (is.matrix(x)) {
    if (!is.null(colnames(x))) {
      if (!all(class_names %in% colnames(x))) wrong()
      rows <- x[, class_names, drop = FALSE]
    } else {
      if (ncol(x) != 5L) wrong()
      rows <- x
    }
  } else {
    if (length(x) != 5L) wrong()
    if (!is.null(names(x))) {
      if (!setequal(names(x), class_names)) wrong()
      x <- x[class_names]
    }
    rows <- matrix(x, nrow = 1L)
  }
  if (!is.numeric(rows) || nrow(rows) == 0L) wrong()
  values <- as.double(t(rows))
  # Expected counts n p (from genotype frequencies) need not be whole.
  if (any(!is.finite(values) | values < 0)) {
    abort("counts must be finite numbers, at least 0", "tarnwick_bad_data", call)
  }
  matrix(values, nrow = 5L, dimnames = list(class_names, NULL))
}

# One call of the library's fit: its result and caveat.
run_fit <- function(counts, settings, level, call) {
  rates <- settings$rates
  if (!is.null(rates)) {
    r <- .C(C_tarnwick_fit_rates, as.integer(ncol(counts)), as.double(counts),
            settings$mode$code, settings$mode$value, settings$bootstrap, settings$seed, level,
            settings$trace, rates$shape, rates$categories, rates$median, rates$invariant,
            rates$estimate, result = double(result_size), status = integer(1),
            message = raw(message_size), message_size, NAOK = TRUE)
    stop_for_rate_status(r$status, r$message, call)
    return(list(result = r$result, caveat = rate_message(buffer_text(r$message))))
  }
  r <- .C(C_tarnwick_fit, as.integer(ncol(counts)), as.double(counts), settings$mode$code,
          settings$mode$value, settings$bootstrap, settings$seed, level, settings$trace,
          result = double(result_size), status = integer(1), message = raw(message_size),
          message_size, NAOK = TRUE)
  stop_for_status(r$status, r$message, call)
  list(result = r$result, caveat = buffer_text(r$message))
}

# The parameter table of `object` refitted at another confidence level: on
# its blocks and replicates (all), or on the summed counts alone, where only
# the estimates and the Wald and profile intervals are wanted.
refit_parameters <- function(object, level, all = TRUE) {
  settings <- object$settings
  counts <- object$data
  if (!all) {
    counts <- matrix(rowSums(counts), nrow = 5L)
    settings$bootstrap <- 0L
  }
  settings$trace <- 0L
  outcome <- run_fit(counts, settings, level, object$call)
  parameter_table(outcome$result, settings$mode$code)
}

#' @export
print.tarnwick_fit <- function(x, ...) {
  cat(fit_summary_text(x))
  invisible(x)
}

# The fit's result as the library laid it out, result_size numbers.
library_result <- function(x) {
  result <- rep(NaN, result_size)
  given <- as.double(x$result)
  result[seq_len(min(length(given), result_size))] <- given[seq_len(min(length(given), result_size))]
  result
}

# The library's reason for giving no `method` ("wald" or "jackknife")
# interval of parameter `name` of fit `x`; "" where it gives one.
interval_reason <- function(x, name, method) {
  r <- .C(C_tarnwick_interval_reason, library_result(x),
          as.integer(c(parameter_index, theta = library_layout$PARAM_THETA_ROOT)[[name]]),
          as.integer(match(method, interval_methods) - 1L), text = raw(message_size),
          message_size, status = integer(1), message = raw(message_size), message_size,
          NAOK = TRUE)
  stop_for_status(r$status, r$message, sys.call(-1L))
  buffer_text(r$text)
}

# The library's profile deviance at the ends of the interval to trust of
# parameter `name` of fit `x` (cutoff) and the variance inflation that
# widened it (factor); NA for an interval not from the profile.
trusted_cutoff <- function(x, name) {
  r <- .C(C_tarnwick_trusted_cutoff, library_result(x),
          as.integer(c(parameter_index, theta = library_layout$PARAM_THETA_ROOT)[[name]]),
          cutoff = double(1), factor = double(1), status = integer(1),
          message = raw(message_size), message_size, NAOK = TRUE)
  stop_for_status(r$status, r$message, sys.call(-1L))
  list(cutoff = nan_to_na(r$cutoff), factor = nan_to_na(r$factor))
}

# The inference library's summary of the fit, the lines every host prints
# (the command line's default output for one data set).
fit_summary_text <- function(x, label = "") {
  result <- library_result(x)
  taxa <- if (is.null(x$taxa)) "" else paste(x$taxa, collapse = ",")
  caveat <- if (is.null(x$warning)) "" else x$warning
  size <- library_layout$SUMMARY_SIZE
  repeat {
    r <- .C(C_tarnwick_fit_summary, result, taxa, as.character(label), caveat,
            text = raw(size), size, length = integer(1), status = integer(1),
            message = raw(message_size), message_size, NAOK = TRUE)
    if (r$status == status_too_small && r$length > size) {
      size <- r$length
      next
    }
    stop_for_status(r$status, r$message, sys.call(-1L))
    return(paste0(buffer_text(r$text), if (is.null(x$units_text)) "" else x$units_text))
  }
}

# The number of free model parameters (m12, derived from them, not counted).
free_count <- function(x) {
  sum(x$parameters$free %in% TRUE & x$parameters$name != "m12")
}

#' Summaries, estimates and intervals of a species-tree fit
#'
#' Methods for the result of \code{\link{tarnwick_fit}}.
#' \code{coef()} gives the estimates of the free parameters, with \code{m12}
#' (derived from them, and well determined where \code{t12} and \code{theta}
#' are not), and \code{vcov()} their covariance from the observed information
#' (Wald); \code{logLik()} the maximised composite log-likelihood with the
#' number of free parameters (\code{m12} not counted) as its degrees of
#' freedom, so \code{AIC()} compares fits of one data set
#' (a composite likelihood of linked sites: compare, do not read the
#' absolute value). \code{confint()} gives by default the interval to
#' trust for each parameter (\code{method = "trusted"}), as the inference
#' library chooses it and every host quotes it: its kind is the
#' \code{"method"} attribute of the result (\code{"none"}, with \code{NA}
#' ends, where no interval can be trusted). \code{method} asks for one kind:
#' \code{"profile"} (profile likelihood), \code{"wald"} and
#' \code{"jackknife"} (on the log scale, from the observed information or
#' the delete-one-block jackknife; with linked sites the jackknife ones are
#' honest and the Wald ones too narrow) and \code{"bootstrap"} (block
#' bootstrap percentile intervals, when the fit drew replicates).
#'
#' @param object A \code{tarnwick_fit}.
#' @param parm The parameters (names or positions among \code{tau},
#'   \code{m12}, \code{t12}, ...); by default the free ones.
#' @param level The confidence level; another level than the fit's refits the
#'   same data.
#' @param method The kind of interval.
#' @param ... Unused.
#' @return \code{summary()}: an object of class \code{summary.tarnwick_fit},
#'   printed, as the fit itself is, as the inference library's summary: the
#'   lines the command line writes for one data set (the estimates with the
#'   intervals to trust, the tests of \code{tau = 0}, of symmetry, of the
#'   rooting and of goodness of fit, warnings and caveats).
#'   \code{coef()}: a named vector. \code{vcov()}: a matrix.
#'   \code{confint()}: a matrix with one row per parameter and columns for
#'   the lower and upper ends. \code{logLik()}: an object of class
#'   \code{logLik}. \code{nobs()}: the number of sites.
#' @examples
#' path <- system.file("extdata", "three_taxa.fa.gz", package = "tarnwick")
#' fit <- tarnwick_fit(path)
#' coef(fit)
#' sqrt(diag(vcov(fit)))
#' confint(fit)
#' confint(fit, "tau", level = 0.9, method = "jackknife")
#' logLik(fit)
#' @name tarnwick_fit-methods
NULL

#' @rdname tarnwick_fit-methods
#' @export
summary.tarnwick_fit <- function(object, ...) {
  structure(list(fit = object), class = "summary.tarnwick_fit")
}

#' @export
print.summary.tarnwick_fit <- function(x, ...) {
  cat(fit_summary_text(x$fit))
  invisible(x)
}

free_parameters <- function(object) {
  object$parameters$name[object$parameters$free %in% TRUE]
}

profiled_parameters <- function(object) {
  p <- object$parameters
  p$name[p$free %in% TRUE & !(is.na(p$profile_lower) & is.na(p$profile_upper))]
}

#' @rdname tarnwick_fit-methods
#' @export
coef.tarnwick_fit <- function(object, ...) {
  p <- object$parameters
  free <- p$free %in% TRUE
  stats::setNames(p$estimate[free], p$name[free])
}

#' @rdname tarnwick_fit-methods
#' @export
vcov.tarnwick_fit <- function(object, ...) {
  free <- free_parameters(object)
  se <- object$parameters[free, "se_wald"]
  correlation <- object$correlation[free, free, drop = FALSE]
  correlation * outer(se, se)
}

#' @rdname tarnwick_fit-methods
#' @export
confint.tarnwick_fit <- function(object, parm, level = object$level,
                                 method = c("trusted", "profile", "wald", "jackknife", "bootstrap"),
                                 ...) {
  method <- match.arg(method)
  p <- object$parameters
  if (missing(parm)) {
    parm <- free_parameters(object)
  } else if (is.numeric(parm)) {
    parm <- p$name[parm]
  }
  unknown <- setdiff(parm, p$name)
  if (length(unknown) > 0L || anyNA(parm)) {
    abort(sprintf("parm names no parameter of this fit (%s)", paste(p$name, collapse = ", ")),
          call = sys.call())
  }
  level <- number_argument(level, "level", sys.call())
  if (!isTRUE(all.equal(level, object$level))) {
    p <- refit_parameters(object, level, all = method %in% c("trusted", "jackknife", "bootstrap"))
  }
  if (method == "bootstrap" && !(object$replicates > 0)) {
    warning("the fit drew no bootstrap replicates: fit with bootstrap = B", call. = FALSE)
  }
  if (method == "jackknife" && !(object$blocks > 1)) {
    warning("the jackknife needs two or more blocks", call. = FALSE)
  }
  ends <- cbind(p[parm, paste0(method, "_lower")], p[parm, paste0(method, "_upper")])
  if (method == "wald" || (method == "jackknife" && object$blocks > 1)) {
    # The library gives no interval on the log scale at the boundary, or
    # where the error of the log exceeds 1: say why the ends are NA, in the
    # library's words.
    withheld <- parm[p[parm, "free"] & is.na(ends[, 1])]
    if (length(withheld) > 0L) {
      reasons <- vapply(withheld, function(name) interval_reason(object, name, method), "")
      warning(sprintf("no %s interval for %s", method,
                      paste0(withheld, " (", reasons, ")", collapse = ", ")), call. = FALSE)
    }
  }
  tails <- c((1 - level) / 2, 1 - (1 - level) / 2)
  dimnames(ends) <- list(parm, paste(format(100 * tails, trim = TRUE, scientific = FALSE,
                                            digits = 3), "%"))
  if (method == "trusted") {
    # The library's choice for each parameter; NA ends where none can be trusted.
    attr(ends, "method") <- stats::setNames(p[parm, "trusted_method"], parm)
  }
  ends
}

#' @rdname tarnwick_fit-methods
#' @export
logLik.tarnwick_fit <- function(object, ...) {
  structure(object$loglik, df = free_count(object), nobs = object$sites, class = "logLik")
}

#' @rdname tarnwick_fit-methods
#' @export
nobs.tarnwick_fit <- function(object, ...) {
  object$sites
}

#' Profile log-likelihood curves of a species-tree fit
#'
#' Draws, one panel per parameter, the profile log-likelihood of the fit
#' (relative to its maximum) against the parameter's value: a sharp peak for
#' a well-determined parameter, a broad plateau for a weakly identified one.
#' Each curve is computed by the inference library at \code{points} values
#' (the maximum over the other free parameters at each), on a grid that
#' reaches past the ends of the profile-likelihood interval (to 0 where the
#' interval does). The dotted line is the cut-off of the fit's level, where
#' the profile crosses the ends of its profile interval; the vertical line is
#' the estimate, and the shaded band the interval to trust (its method in the
#' legend; the legend says so where no interval can be trusted). With linked
#' blocks the interval to trust is the profile at a cut-off the library
#' raises for linked sites (Student's t on B - 1 df for B blocks, squared,
#' times the block jackknife's variance inflation), drawn as a dashed line:
#' the band ends where the curve crosses it, so it is wider than where the
#' curve crosses the dotted line; the legend gives the factor and the
#' degrees of freedom. Each panel's axes fit its curve.
#'
#' @param x A \code{tarnwick_fit}.
#' @param parm The parameters to draw; by default the free ones
#'   (\code{m12} with one theta only).
#' @param points The number of values at which each profile is computed.
#' @param ... Graphical parameters passed on to \code{plot()} for each panel.
#' @return \code{x}, invisibly.
#' @examples
#' path <- system.file("extdata", "three_taxa.fa.gz", package = "tarnwick")
#' plot(tarnwick_fit(path))
#' @export
plot.tarnwick_fit <- function(x, parm = profiled_parameters(x), points = 101L, ...) {
  if (length(parm) == 0L) {
    abort("the fit has no free parameter to profile", call = sys.call())
  }
  points <- whole_argument(points, "points", sys.call(), 3, 10000, "a whole number from 3 to 10000")
  cut <- stats::qchisq(x$level, 1) / 2
  percent <- paste0(format(100 * x$level), "%")
  shape <- if (length(parm) <= 4L) c(1L, length(parm)) else grDevices::n2mfrow(length(parm))
  old <- graphics::par(mfrow = shape, mar = c(4.2, 4.2, 2.4, 0.8))
  on.exit(graphics::par(old))
  for (name in parm) {
    row <- x$parameters[name, ]
    values <- profile_grid(row, points)
    heights <- -profile_deviance(x, name, values) / 2
    known <- is.finite(heights)
    method <- row$trusted_method
    band <- !is.na(method) && method != "none" && is.finite(row$trusted_lower)
    # Linked sites: the band's ends are where the curve crosses the cut-off
    # the library raised (t^2 on B - 1 df times the variance inflation),
    # drawn dashed, past the level's own dotted one.
    raised <- if (band && identical(method, "profile-inflated")) trusted_cutoff(x, name)
    if (!isTRUE(is.finite(raised$cutoff))) raised <- NULL
    # Down to the raised cut-off too, however low.
    lowest <- min(max(min(heights[known], -cut), -4 * cut),
                  if (is.null(raised)) 0 else -raised$cutoff / 2)
    weak <- isTRUE(row$weak)
    colour <- if (weak) "#d1495b" else "#1b6ca8"
    graphics::plot(values[known], heights[known], type = "n", xlim = range(values),
                   ylim = c(lowest * 1.05, 0.05 * cut), xlab = name,
                   ylab = "profile log-likelihood - maximum",
                   main = if (weak) paste(name, "(weakly determined)") else name, ...)
    if (band) {
      upper <- min(if (is.finite(row$trusted_upper)) row$trusted_upper else Inf, max(values))
      graphics::rect(row$trusted_lower, graphics::par("usr")[[3L]], upper,
                     graphics::par("usr")[[4L]], col = grDevices::adjustcolor(colour, 0.15),
                     border = NA)
    }
    graphics::abline(h = -cut, lty = 3, col = "grey40")
    if (!is.null(raised)) {
      graphics::abline(h = -raised$cutoff / 2, lty = 2, col = colour)
    }
    graphics::abline(v = row$estimate, lwd = 1)
    graphics::lines(values[known], heights[known], lwd = 2, col = colour)
    interval <- if (!is.null(raised)) {
      sprintf("%s interval (profile to the raised cut-off)", percent)
    } else if (band) {
      sprintf("%s interval (%s)", percent, method)
    } else if (identical(method, "none")) {
      "no interval to trust"
    } else {
      "interval to trust: not available"
    }
    legend <- c("profile log-likelihood", paste(percent, "cut-off"),
                sprintf("estimate %s", format(signif(row$estimate, 5))), interval)
    col <- c(colour, "grey40", "black", if (band) grDevices::adjustcolor(colour, 0.3) else NA)
    lty <- c(1, 3, 1, NA)
    pch <- c(NA, NA, NA, if (band) 15 else NA)
    if (!is.null(raised)) {
      legend <- c(legend, sprintf("cut-off raised for linked sites (x %.2f, t on %s df)",
                                  raised$factor, format(x$blocks - 1)))
      col <- c(col, colour)
      lty <- c(lty, 2)
      pch <- c(pch, NA)
    }
    graphics::legend("bottom", bty = "n", cex = 0.8, legend = legend, col = col, lty = lty,
                     lwd = c(2, rep(1, length(legend) - 1L)), pch = pch, pt.cex = 2)
  }
  invisible(x)
}

# points values around the estimate, reaching past the ends of the profile
# interval by twice their distance from it (to 0 where it does), and off 0 by
# a fraction of the span where the parameter cannot be 0.
profile_grid <- function(row, points) {
  estimate <- row$estimate
  lower <- row$profile_lower
  upper <- row$profile_upper
  left <- if (is.na(lower) || lower <= 0) 0 else max(0, estimate - 2 * (estimate - lower))
  right <- if (is.finite(upper)) estimate + 2 * (upper - estimate) else
    3 * max(estimate, if (is.na(lower)) 0 else lower)
  if (!(right > left)) right <- left + max(abs(estimate), 1e-3)
  # Past the ends of the interval to trust too (a profile at a raised cut-off).
  if (is.finite(row$trusted_upper)) {
    right <- max(right, estimate + 1.25 * (row$trusted_upper - estimate))
  }
  if (is.finite(row$trusted_lower)) {
    left <- max(0, min(left, estimate - 1.25 * (estimate - row$trusted_lower)))
  }
  left <- max(left, 1e-4 * right)
  seq(left, right, length.out = points)
}

# The library's profile deviance 2 (l_max - l_p(v)) of parameter `name` of
# fit `x` at `values`, on the fit's summed counts; NA where the model cannot
# take a value.
profile_deviance <- function(x, name, values) {
  code <- x$settings$mode$code
  index <- c(parameter_index, theta = 2L)[[name]]
  if (is.null(x$rates)) {
    r <- .C(C_tarnwick_profile, 1L, as.double(rowSums(x$data)), as.integer(code),
            as.double(x$settings$mode$value), as.integer(index), length(values),
            as.double(values), deviance = double(length(values)), maximum = double(1),
            status = integer(1), message = raw(message_size), message_size, NAOK = TRUE)
  } else {
    # Under the fit's rate model (an estimated one at its estimate).
    rates <- x$rates
    r <- .C(C_tarnwick_profile_rates, 1L, as.double(rowSums(x$data)), as.integer(code),
            as.double(x$settings$mode$value), as.integer(index), length(values),
            as.double(values), as.double(rates$gamma_shape), as.integer(rates$gamma_categories),
            as.integer(rates$gamma_median), as.double(rates$invariant),
            deviance = double(length(values)), maximum = double(1), status = integer(1),
            message = raw(message_size), message_size, NAOK = TRUE)
  }
  stop_for_status(r$status, r$message, sys.call(-1L))
  nan_to_na(r$deviance)
}

# The fit of loci by their full likelihood: the loci of x (a file's own, or
# segments of locus_length bases; the blocks of a count; the rows of a
# matrix), fitted by the library's tarnwick_fit_loci.
fit_loci <- function(x, theta, fix, bootstrap, seed, taxa, level, samples, region, callable,
                     keep_filtered, min_depth, min_gq, mask, force_samples, locus_length,
                     two_thetas, threads, call, refused) {
  if (!is.null(refused$block) || !is.null(refused$blocks) || !is.null(refused$block_size)) {
    abort(paste("block and block_size do not apply with likelihood = \"loci\": its jackknife",
                "blocks are runs of consecutive loci"), call = call)
  }
  if (!is.null(refused$gamma_shape) || !is.null(refused$invariant) || refused$estimate) {
    abort(paste("likelihood = \"loci\" fits one rate for every site: rates that vary among the",
                "sites of a locus would need a mixture inside each locus's integral over its",
                "gene tree; fit likelihood = \"sites\" with the rate arguments"), call = call)
  }
  file <- !(inherits(x, "tarnwick_count") || is.numeric(x) || is.data.frame(x))
  genome <- function(length) {
    genome_options(length, samples, region, callable, keep_filtered, call, min_depth, min_gq,
                   mask, force_samples)
  }
  if (file && is.null(locus_length)) {
    data <- fit_data(x, taxa, "locus", call, genome(NULL), need_invariant = TRUE)
    if (ncol(data$counts) < 2L) {
      # One alignment holds no loci of its own: segments of the library's
      # default locus length (TARNWICK_DEFAULT_LOCUS_LENGTH).
      data <- fit_data(x, taxa, NULL, call, genome(library_layout$DEFAULT_LOCUS_LENGTH), need_invariant = TRUE)
    }
  } else {
    data <- fit_data(x, taxa, NULL, call, genome(locus_length), need_invariant = TRUE)
  }
  if (file) {
    data$counts <- data$counts[, colSums(data$counts) > 0, drop = FALSE]
  }
  mode <- fit_mode(theta, fix, call)
  if (flag_argument(two_thetas, "two_thetas", call) == 1L) {
    if (mode$code != 0L) {
      abort("two_thetas frees both thetas; it cannot go with theta or fix", call = call)
    }
    mode <- list(code = 6L, value = 0)
  }
  bootstrap <- whole_argument(bootstrap, "bootstrap", call, 0, .Machine$integer.max,
                              "a whole number from 0 to 2147483647")
  if (is.null(seed)) {
    if (bootstrap > 0) {
      abort("bootstrap needs a seed, so that its replicates can be drawn again", call = call)
    }
    seed <- 0
  } else {
    seed <- whole_argument(seed, "seed", call, 0, 2^53,
                           "a whole number from 0 to 9007199254740992")
  }
  threads <- whole_argument(threads, "threads", call, 0, 1024, "a whole number from 0 to 1024")
  level <- number_argument(level, "level", call)
  r <- .C(C_tarnwick_fit_loci, as.integer(ncol(data$counts)), as.double(data$counts), -1L,
          as.integer(mode$code), as.double(mode$value), as.integer(bootstrap), as.double(seed),
          level, as.integer(threads), result = double(result_size), status = integer(1),
          message = raw(message_size), message_size, NAOK = TRUE)
  stop_for_status(r$status, r$message, call)
  caveat <- buffer_text(r$message)
  if (nzchar(caveat)) {
    warning(simpleWarning(caveat, call))
  }
  settings <- list(mode = mode, bootstrap = as.integer(bootstrap), seed = seed, trace = 0L,
                   rates = NULL, likelihood = "loci")
  fit <- new_fit(list(result = r$result, caveat = caveat), data, settings, call)
  fit$likelihood <- "loci"
  fit$loci <- ncol(data$counts)
  fit
}
