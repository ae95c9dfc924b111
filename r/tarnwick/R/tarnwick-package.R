#' tarnwick: site-pattern probabilities and inference for three taxa
#'
#' For the rooted species tree ((1,2),3), with gene trees from the coalescent
#' inside the species tree and substitutions under the Jukes-Cantor model,
#' tarnwick computes the probabilities of the five site-pattern classes of
#' one aligned site (\code{pxxx}, \code{pxxy}, \code{pyxx}, \code{pxyx},
#' \code{pxyz}: the letters name the bases of taxa 1, 2 and 3, equal letters
#' equal bases), evolves sequences along a branch, counts the site patterns
#' of three aligned sequences and fits the species tree to the counts.
#'
#' Parameters, always in this order and in expected substitutions per site:
#' \code{tau} (the inner branch, between the two speciations), \code{t12}
#' (the age of the split of taxa 1 and 2), \code{thetaRoot} and
#' \code{thetaInner} (population-size parameters of the root and of the
#' inner-branch population).
#'
#' \itemize{
#'   \item \code{\link{tarnwick_probs}}: the five probabilities of parameter sets.
#'   \item \code{\link{tarnwick_simulate}}: a sequence evolved along one branch.
#'   \item \code{\link{tarnwick_count}}: site-pattern counts of an alignment.
#'   \item \code{\link{tarnwick_fit}}: the species tree fitted to counts.
#'   \item \code{\link{tarnwick_symmetry_test}}: are taxa 1 and 2 exchangeable?
#' }
#'
#' Every number is computed by the package's compiled code: the tarnwick
#' module, whose probabilities are the IEEE binary64 results of a fixed order
#' of evaluation (the same bits from every build), and the inference library
#' beside it. The module's two batch entries can also be called directly,
#' exactly as on the module:
#' \code{.C("tripleProb", tau, t12, thetaRoot, thetaInner, double(1), double(1),
#' double(1), double(1), double(1), PACKAGE = "tarnwick")} and
#' \code{.C("simnucleotides", seq, length(seq), branch, integer(length(seq)),
#' PACKAGE = "tarnwick")}. The module writes three trace lines on the
#' process's standard output per call of \code{tripleProb}; the package's
#' functions keep them off it unless asked (\code{trace = TRUE}).
#'
#' @keywords internal
#' @importFrom stats coef confint logLik nobs vcov
#' @importFrom graphics plot
#' @useDynLib tarnwick, .registration = TRUE, .fixes = "C_"
"_PACKAGE"

# The library's messages name arguments as R spells them (TARNWICK_HOST_R).
host_r <- library_layout$HOST_R

.onLoad <- function(libname, pkgname) {
  .C(C_tarnwick_set_host, host_r)
  invisible()
}
