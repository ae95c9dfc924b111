#' Evolve a sequence along one branch
#'
#' Evolves each site of \code{seq} independently along one branch of length
#' \code{branch} under the Jukes-Cantor model, with the module's
#' \code{simnucleotides}: one draw of the C runtime's generator per site.
#'
#' The draws come from the C runtime's \code{rand()}, the generator the
#' module shares with everything else in the R process, not from R's own
#' generator: \code{set.seed()} does not reach it, and without \code{seed}
#' the draws continue from wherever that generator stands. A \code{seed}
#' seeds it with \code{srand(seed)} immediately before the draws (both under
#' one lock), so one seed always gives one sequence on one C runtime (glibc,
#' the Windows UCRT and macOS's libc each give their own sequence).
#'
#' Each draw is r / 32768 for a whole r from 0 to 32767, so every transition
#' probability is in effect rounded to a multiple of 2^-15. On short branches
#' that rounding is large relative to the probability of a change; a warning
#' names the branch length when it moves any transition probability by more
#' than 1\% of its value.
#'
#' @param seq The ancestral sequence: whole numbers 1 to 4 (the module's
#'   codes, one per site), or a character vector of the bases A, C, G and T
#'   in either case (one string, single letters, or several strings taken one
#'   after another).
#' @param branch The branch length in expected substitutions per site: one
#'   finite number, at least 0.
#' @param seed \code{NULL}, or a whole number from 0 to 4294967295 that seeds
#'   the C runtime's generator first.
#' @return The evolved sequence, of the same kind as \code{seq}: integer codes
#'   for numeric codes (A, C, G, T are 1, 2, 3, 4), else a character vector of
#'   the same shape and letter case, with the names of \code{seq}.
#' @examples
#' tarnwick_simulate(rep(1:4, 5), branch = 0.5, seed = 7)
#' tarnwick_simulate("ACGTACGTACGTACGTACGT", branch = 0.5, seed = 7)
#' evolved <- tarnwick_simulate(rep(1:4, 2500), branch = 0.1, seed = 1)
#' mean(evolved != rep(1:4, 2500))   # about 3/4 (1 - exp(-4/3 * 0.1))
#' identical(tarnwick_simulate(1:4, 1, seed = 3), tarnwick_simulate(1:4, 1, seed = 3))
#' @export
tarnwick_simulate <- function(seq, branch, seed = NULL) {
  call <- sys.call()
  branch <- number_argument(branch, "branch", call)
  use_seed <- !is.null(seed)
  seed <- if (use_seed) number_argument(seed, "seed", call) else 0
  if (is.character(seq)) {
    return(simulate_letters(seq, branch, use_seed, seed, call))
  }
  if (!is.numeric(seq) || is.factor(seq)) {
    abort(sprintf("seq must be codes 1 to 4 or a character vector of the bases A, C, G and T, not %s",
                  class(seq)[[1L]]), call = call)
  }
  bad <- if (is.integer(seq)) which(is.na(seq)) else which(is.na(seq) | seq != trunc(seq))
  if (length(bad) > 0L) {
    i <- bad[[1L]]
    abort(sprintf("seq[%d] = %s is not a code from 1 to 4", i, format(seq[[i]])), call = call)
  }
  out <- simulate_codes(seq, branch, use_seed, seed, call)
  names(out) <- names(seq)
  out
}

# The evolved codes of `codes`, from the library's seeded call of
# simnucleotides. The library checks the codes; `name_code(i)` names the
# i-th when it is not one from 1 to 4, else the library's message does.
simulate_codes <- function(codes, branch, use_seed, seed, call, name_code = NULL) {
  n <- length(codes)
  if (n > .Machine$integer.max) {
    abort(sprintf("seq has more than %d sites", .Machine$integer.max), call = call)
  }
  r <- .C(C_tarnwick_simulate, as.integer(codes), as.integer(n), branch, as.integer(use_seed),
          seed, out = integer(n), status = integer(1), where = integer(2),
          message = raw(message_size), message_size, NAOK = TRUE)
  if (r$status != 0L && r$where[[1L]] == 0L && !is.null(name_code)) {
    abort(name_code(r$where[[2L]] + 1L), call = call)
  }
  stop_for_status(r$status, r$message, call)
  warn_draw_resolution(branch, call)
  r$out
}

# Warns when the module's 15-bit draw moves a transition probability of a
# branch of this length by more than this share of its value.
draw_tolerance <- 0.01

warn_draw_resolution <- function(branch, call) {
  error <- .C(C_tarnwick_draw_resolution, branch, relativeError = double(1))$relativeError
  if (error > draw_tolerance) {
    warning(simpleWarning(sprintf(
      "branch = %s: the module's draw (r / 32768) moves a Jukes-Cantor transition probability by %s%% of its value",
      format(branch), format(signif(100 * error, 3))), call))
  }
}

# Bases in either case and their codes; every other byte is 0.
base_codes <- local({
  codes <- integer(256)
  codes[as.integer(charToRaw("ACGTacgt")) + 1L] <- c(1:4, 1:4)
  codes
})

simulate_letters <- function(seq, branch, use_seed, seed, call) {
  missing <- which(is.na(seq))
  if (length(missing) > 0L) {
    abort(sprintf("seq[%d] is NA, not a sequence of bases", missing[[1L]]), call = call)
  }
  sizes <- nchar(seq, type = "bytes")
  bytes <- charToRaw(if (length(seq) == 1L) seq else paste(seq, collapse = ""))
  # Any other byte becomes code 0, which the library refuses by its index.
  name_byte <- function(at) {
    element <- findInterval(at - 1L, cumsum(c(0, sizes))[-length(sizes) - 1L])
    position <- at - sum(sizes[seq_len(element - 1L)])
    byte <- as.integer(bytes[at])
    shown <- if (byte < 0x20L || byte > 0x7eL) sprintf("\\x%02x", byte) else rawToChar(bytes[at])
    sprintf("seq[%d] holds \"%s\" at position %d: only the bases A, C, G and T evolve",
            element, shown, position)
  }
  out <- simulate_codes(base_codes[as.integer(bytes) + 1L], branch, use_seed, seed, call, name_byte)
  lower <- bytes >= as.raw(0x61L)
  letters <- charToRaw("ACGT")[out]
  letters[lower] <- charToRaw("acgt")[out[lower]]
  evolved <- if (length(seq) == 1L) {
    rawToChar(letters)
  } else if (all(sizes == 1L)) {
    c("A", "C", "G", "T", "a", "c", "g", "t")[out + 4L * lower]
  } else {
    ends <- cumsum(sizes)
    substring(rawToChar(letters), ends - sizes + 1L, ends)
  }
  names(evolved) <- names(seq)
  evolved
}
