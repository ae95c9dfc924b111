# Rates that vary among sites: the arguments gamma_shape, gamma_categories,
# gamma_median, invariant (and for fits estimate_gamma, estimate_invariant)
# as the inference library's rate entries take them, and the rate fields of
# a fit.

# NULL when no rate argument is given (the module's one rate), else a list
# of the library's rate arguments; the library judges the ranges.
rate_arguments <- function(gamma_shape, gamma_categories, gamma_median, invariant, call,
                           estimate_gamma = FALSE, estimate_invariant = FALSE) {
  estimate_gamma <- flag_argument(estimate_gamma, "estimate_gamma", call)
  estimate_invariant <- flag_argument(estimate_invariant, "estimate_invariant", call)
  median <- flag_argument(gamma_median, "gamma_median", call)
  categories <- whole_argument(gamma_categories, "gamma_categories", call, -2^31 + 1, 2^31 - 1,
                               "a whole number of categories")
  if (!is.null(gamma_shape) && estimate_gamma == 1L) {
    abort("gamma_shape fixes alpha and estimate_gamma = TRUE estimates it: give one", call = call)
  }
  if (!is.null(invariant) && estimate_invariant == 1L) {
    abort(paste("invariant fixes the invariant proportion and estimate_invariant = TRUE",
                "estimates it: give one"), call = call)
  }
  if (is.null(gamma_shape) && estimate_gamma == 0L) {
    if (categories != library_layout$DEFAULT_GAMMA_CATEGORIES) {
      abort("gamma_categories needs gamma_shape or estimate_gamma = TRUE", call = call)
    }
    if (median == 1L) {
      abort("gamma_median needs gamma_shape or estimate_gamma = TRUE", call = call)
    }
  }
  if (is.null(gamma_shape) && is.null(invariant) && estimate_gamma + estimate_invariant == 0L) {
    return(NULL)
  }
  list(
    shape = if (is.null(gamma_shape)) Inf else number_argument(gamma_shape, "gamma_shape", call),
    categories = as.integer(categories), median = median,
    invariant = if (is.null(invariant)) 0 else number_argument(invariant, "invariant", call),
    estimate = estimate_gamma + 2L * estimate_invariant
  )
}

# The library's names of the rate arguments, as R's.
rate_message <- function(text) {
  text <- gsub("gammaShape", "gamma_shape", text, fixed = TRUE)
  gsub("categories must", "gamma_categories must", text, fixed = TRUE)
}

stop_for_rate_status <- function(status, buffer, call) {
  if (status != 0L) {
    class <- status_classes[as.character(status)]
    abort(rate_message(buffer_text(buffer)), if (is.na(class)) "tarnwick_bad_data" else unname(class),
          call)
  }
  invisible()
}

# Where the rate fields lie in the result, counted from 0.
rate_field <- list(
  gamma_shape = library_layout$FIT_GAMMA_SHAPE, gamma_shape_se = library_layout$FIT_GAMMA_SE,
  gamma_shape_lower = library_layout$FIT_GAMMA_LOWER,
  gamma_shape_upper = library_layout$FIT_GAMMA_UPPER, invariant = library_layout$FIT_INVARIANT,
  invariant_se = library_layout$FIT_INVARIANT_SE,
  invariant_lower = library_layout$FIT_INVARIANT_LOWER,
  invariant_upper = library_layout$FIT_INVARIANT_UPPER,
  gamma_categories = library_layout$FIT_GAMMA_CATEGORIES,
  gamma_median = library_layout$FIT_GAMMA_MEDIAN, estimated = library_layout$FIT_RATES_ESTIMATED,
  null_loglik = library_layout$FIT_RATES_NULL_LOGLIK,
  statistic = library_layout$FIT_RATES_STATISTIC, p = library_layout$FIT_RATES_P,
  weak = library_layout$FIT_RATES_WEAK
)
rate_estimated <- library_layout$RATES_ESTIMATE_NAMES

# The rates of a fit, with the names of the command line's JSON "rates".
rate_fields <- function(result) {
  at <- function(field) nan_to_na(result[rate_field[[field]] + 1L])
  list(
    gamma_shape = at("gamma_shape"), one_rate = is.infinite(at("gamma_shape")),
    gamma_categories = as.integer(at("gamma_categories")),
    gamma_median = at("gamma_median") == 1, invariant = at("invariant"),
    estimated = rate_estimated[[at("estimated") + 1L]],
    gamma_shape_se = at("gamma_shape_se"),
    gamma_shape_ci = c(at("gamma_shape_lower"), at("gamma_shape_upper")),
    invariant_se = at("invariant_se"),
    invariant_ci = c(at("invariant_lower"), at("invariant_upper")),
    null_loglik = at("null_loglik"), statistic = at("statistic"), p = at("p"),
    weak = at("weak") == 1
  )
}
