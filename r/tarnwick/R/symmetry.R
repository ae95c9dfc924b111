#' The symmetry test of taxa 1 and 2 with respect to taxon 3
#'
#' Under the species tree ((1,2),3), whatever its parameters, taxa 1 and 2
#' are exchangeable: \code{pyxx = pxyx}, so of the \code{m = nYXX + nXYX}
#' columns in those two classes the number in \code{yxx} is Binomial(m, 1/2).
#' The test reports \code{D = (nYXX - nXYX) / m}, the exact two-sided
#' binomial p-value and, with two or more blocks, D over its block-jackknife
#' standard error (honest where sites are linked; the binomial p-value
#' treats every column as independent and rejects too often then).
#'
#' A rejection says that taxa 1 and 2 are not exchangeable with respect to
#' taxon 3: gene flow between taxon 3 and one of them, but equally
#' sequencing errors or a faster rate of substitution in one lineage. It
#' cannot tell these apart, and it says nothing against the tree ((1,2),3)
#' itself.
#'
#' @param x Counts or an alignment, as for \code{\link{tarnwick_fit}}.
#' @param block For an alignment: the jackknife's blocks, as \code{block} of
#'   \code{\link{tarnwick_count}}; \code{NULL} takes the jackknife's default.
#' @param taxa For an alignment: three names that choose and order the taxa.
#' @param block_size,samples,region,callable,keep_filtered,min_depth,min_gq,mask,force_samples,soft_mask
#'   For a file: as for
#'   \code{\link{tarnwick_count}}; the test needs no invariant sites, so a
#'   variants-only VCF serves.
#' @param blocks The former name of \code{block}, still accepted.
#' @return An object of class \code{htest} (and \code{tarnwick_symmetry_test}),
#'   printed as \code{binom.test()} is, with the jackknife's line below:
#'   \code{statistic} (the number of yxx columns), \code{parameter} (m),
#'   \code{p.value} (exact binomial), \code{estimate} (D), \code{null.value}
#'   (D = 0), and \code{jackknife}: \code{z}, \code{se}, \code{p.value} (two-sided
#'   normal) and \code{blocks}.
#' @examples
#' tarnwick_symmetry_test(c(nXXX = 9000, nXXY = 400, nYXX = 130, nXYX = 170, nXYZ = 20))
#' path <- system.file("extdata", "three_taxa.fa.gz", package = "tarnwick")
#' tarnwick_symmetry_test(path)
#' @export
tarnwick_symmetry_test <- function(x, block = NULL, taxa = NULL, block_size = NULL,
                                   samples = NULL, region = NULL, callable = NULL,
                                   keep_filtered = FALSE, blocks = NULL, min_depth = NULL,
                                   min_gq = NULL, mask = NULL, force_samples = FALSE,
                                   soft_mask = FALSE) {
  call <- sys.call()
  data_name <- paste(deparse(substitute(x), width.cutoff = 60L), collapse = " ")
  data <- fit_data(x, taxa, if (is.null(block)) blocks else block, call,
                   genome_options(block_size, samples, region, callable, keep_filtered, call,
                                  min_depth, min_gq, mask, force_samples, soft_mask))
  blocks <- ncol(data$counts)
  r <- .C(C_tarnwick_symmetry_test, as.integer(blocks), as.double(data$counts),
          result = double(symmetry_result_size), status = integer(1),
          message = raw(message_size), message_size, NAOK = TRUE)
  stop_for_status(r$status, r$message, call)
  at <- function(field) nan_to_na(r$result[symmetry_field[[field]] + 1L])
  structure(list(
    statistic = c("number of yxx" = at("yxx")),
    parameter = c("number of yxx and xyx" = at("m")),
    p.value = at("p"),
    estimate = c(D = at("D")),
    null.value = c(D = 0),
    alternative = "two.sided",
    method = "Exact binomial symmetry test of taxa 1 and 2",
    data.name = data_name,
    jackknife = c(z = at("z"), se = at("se_jackknife"), p.value = at("jackknife_p"),
                  blocks = blocks)
  ), class = c("tarnwick_symmetry_test", "htest"))
}

# Where the fields lie in the result of the library's symmetry test, from 0.
symmetry_field <- list(D = library_layout$SYMMETRY_D, p = library_layout$SYMMETRY_P, z = library_layout$SYMMETRY_Z,
                       se_jackknife = library_layout$SYMMETRY_SE_JACKKNIFE, m = library_layout$SYMMETRY_M,
                       yxx = library_layout$SYMMETRY_YXX, xyx = library_layout$SYMMETRY_XYX,
                       jackknife_p = library_layout$SYMMETRY_JACKKNIFE_P)
symmetry_result_size <- library_layout$SYMMETRY_RESULT_SIZE

#' @export
print.tarnwick_symmetry_test <- function(x, digits = getOption("digits"), ...) {
  NextMethod()
  jackknife <- x$jackknife
  if (is.na(jackknife[["z"]])) {
    cat(sprintf("block jackknife: needs two or more blocks (%d here)\n\n", as.integer(jackknife[["blocks"]])))
  } else {
    cat(sprintf("block jackknife over %d blocks: z = %s, p-value = %s\n\n",
                as.integer(jackknife[["blocks"]]), format(jackknife[["z"]], digits = max(1L, digits - 2L)),
                format.pval(jackknife[["p.value"]], digits = max(1L, digits - 3L))))
  }
  invisible(x)
}
