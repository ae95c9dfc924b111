#' Site-pattern probabilities of parameter sets
#'
#' The probabilities of the five site-pattern classes on the species tree
#' ((1,2),3), one row per parameter set, as the module's \code{tripleProb}
#' computes them: the same bits, whichever machine or compiler built the
#' package.
#'
#' The four arguments are recycled to a common length, as in
#' \code{data.frame()}: each length must divide the longest, and a length of
#' zero gives zero rows. Every parameter set must lie in the region where the
#' closed form is accurate (every probability in [0, 1], the five adding up
#' to 1 within a few units in the last place); a value outside it stops with
#' a message that names the argument (and its element, when there are
#' several sets) and states the region, as the command line does.
#' The loop over the sets runs in compiled code.
#'
#' @param tau Length of the inner branch, between the two speciations.
#' @param t12 Age of the split of taxa 1 and 2.
#' @param thetaRoot Population-size parameter of the root population.
#' @param thetaInner Population-size parameter of the inner-branch population,
#'   ancestral to taxa 1 and 2.
#' @param trace \code{TRUE} lets the module's trace lines (three per
#'   parameter set) through to the process's standard output; by default they
#'   go nowhere. They bypass R's console, so \code{sink()} does not catch
#'   them.
#' @param gamma_shape \code{NULL} for the module's one rate, or alpha (0.01
#'   to 1e6): the probabilities of sites whose rates follow a discrete gamma
#'   distribution of that shape with mean 1, the mixture over its categories
#'   of the module's probabilities at the parameters times each category's
#'   rate.
#' @param gamma_categories Its categories of equal probability, 1 to 64.
#' @param gamma_median \code{TRUE} puts each category at its median rate
#'   (rescaled to mean 1) instead of its mean rate.
#' @param invariant \code{NULL} or a proportion (0 to 0.99) of sites that
#'   never change; they add to \code{pxxx}.
#' @return A data frame with one row per parameter set: the four parameters,
#'   then \code{pxxx}, \code{pxxy}, \code{pyxx}, \code{pxyx} and \code{pxyz}
#'   (the letters name the bases of taxa 1, 2 and 3; equal letters, equal
#'   bases). \code{pyxx} equals \code{pxyx} by the symmetry of taxa 1 and 2.
#'   Always a data frame, whatever the number of sets.
#' @seealso \code{\link{tarnwick_fit}} for the inverse: parameters from counts.
#' @examples
#' tarnwick_probs(tau = 0.3, t12 = 0.1, thetaRoot = 0.5, thetaInner = 0.2)
#' grid <- tarnwick_probs(tau = 0.3, t12 = c(0.1, 0.5, 2), thetaRoot = 0.5, thetaInner = 0.2)
#' grid[c("t12", "pxxx", "pxxy", "pxyz")]
#' rowSums(grid[c("pxxx", "pxxy", "pyxx", "pxyx", "pxyz")])
#' try(tarnwick_probs(0.3, c(0.1, -1), 0.5, 0.2))
#' tarnwick_probs(0.05, 0.1, 0.05, 0.05, gamma_shape = 0.5, invariant = 0.1)
#' @export
tarnwick_probs <- function(tau, t12, thetaRoot, thetaInner, trace = FALSE, gamma_shape = NULL,
                           gamma_categories = library_layout$DEFAULT_GAMMA_CATEGORIES,
                           gamma_median = FALSE, invariant = NULL) {
  call <- sys.call()
  parameters <- list(tau = tau, t12 = t12, thetaRoot = thetaRoot, thetaInner = thetaInner)
  for (name in names(parameters)) {
    x <- parameters[[name]]
    if (!is.numeric(x) || is.factor(x)) {
      abort(sprintf("%s must be numeric, not %s", name, class(x)[[1L]]), call = call)
    }
  }
  sizes <- lengths(parameters)
  n <- if (any(sizes == 0L)) 0L else max(sizes)
  if (n > 0L && any(n %% sizes != 0L)) {
    abort(sprintf("tau, t12, thetaRoot and thetaInner must recycle to one length: %s",
                  paste(names(sizes), "has length", sizes, collapse = ", ")), call = call)
  }
  if (n > .Machine$integer.max) {
    abort(sprintf("at most %d parameter sets at once", .Machine$integer.max), call = call)
  }
  n <- as.integer(n)
  parameters <- lapply(parameters, function(x) rep_len(as.double(x), n))
  trace <- flag_argument(trace, "trace", call)
  rates <- rate_arguments(gamma_shape, gamma_categories, gamma_median, invariant, call)
  if (is.null(rates)) {
    r <- .C(C_tarnwick_probabilities, n, parameters$tau, parameters$t12,
            parameters$thetaRoot, parameters$thetaInner, trace,
            probabilities = double(5 * n), status = integer(1), where = integer(2),
            message = raw(message_size), message_size, NAOK = TRUE)
    stop_for_status(r$status, r$message, call)
  } else {
    r <- .C(C_tarnwick_probabilities_rates, n, parameters$tau, parameters$t12,
            parameters$thetaRoot, parameters$thetaInner, rates$shape, rates$categories,
            rates$median, rates$invariant, trace, probabilities = double(5 * n),
            status = integer(1), where = integer(2), message = raw(message_size),
            message_size, NAOK = TRUE)
    stop_for_rate_status(r$status, r$message, call)
  }
  p <- r$probabilities
  classes <- list(
    pxxx = p[seq_len(n)], pxxy = p[n + seq_len(n)], pyxx = p[2 * n + seq_len(n)],
    pxyx = p[3 * n + seq_len(n)], pxyz = p[4 * n + seq_len(n)]
  )
  new_data_frame(c(parameters, classes), n)
}
# The signature's default from the library, as the value it is.
formals(tarnwick_probs)$gamma_categories <- as.numeric(library_layout$DEFAULT_GAMMA_CATEGORIES)
