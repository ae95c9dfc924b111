#' Genome scan: the species tree's estimates in windows along the genome
#'
#' Fits the model in windows along the reference's chromosomes, with an
#' interval for every estimate, the symmetry test of taxa 1 and 2 and each
#' window's place against the genome-wide fit, as \code{tarnwick scan} does
#' (the inference library computes everything; see \file{docs/scan.md} for
#' every column).
#'
#' Windows are laid on the reference's coordinates (\code{window} bases,
#' starting every \code{step} bases) or hold \code{window_sites} usable sites
#' each; they never cross chromosomes, and the last window of a chromosome
#' ends at its last position and is flagged \code{short}. Each window's
#' intervals, z and p come from the delete-one jackknife over its
#' sub-blocks (twenty by default), sound for linked sites; \code{sub_blocks = 0}
#' gives profile-likelihood intervals, which treat sites as independent.
#' \code{tau_z} is \eqn{(\tau_w - \tau_G)/s} against the genome-wide
#' \eqn{\tau_G}, \code{tau_p} its two-sided p and \code{tau_q} and
#' \code{D_q} Benjamini-Hochberg q values across windows.
#'
#' @param path The input: a FASTA, PHYLIP or MAF file (plain or compressed),
#'   or VCF/BCF, as \code{tarnwick count} reads it.
#' @param window Window length in bases: a number, or text such as
#'   \code{"100kb"} or \code{"1Mb"}. Give this or \code{window_sites}.
#' @param step Distance between window starts (default: the window); smaller
#'   than the window gives overlapping windows.
#' @param window_sites Windows of this many usable sites instead.
#' @param sub_blocks \code{NULL} (the library's default, 20; 10 with
#'   \code{likelihood = "loci"}), 0 (none:
#'   profile intervals and binomial p, for unlinked sites), or the number of
#'   sub-blocks (2 or more) of each window for jackknife intervals, z and p.
#' @param taxa \code{NULL}, or three names or one string \code{"A,B,C"}
#'   (taxon 3 last; the first is the
#'   reference).
#' @param samples,region,callable A sample-to-species file, a region
#'   \code{"chr:start-end"} (1-based, inclusive) and a BED file of callable
#'   regions, as for counting.
#' @param keep_filtered Keep VCF records whose FILTER fails.
#' @param min_depth,min_gq,mask,force_samples,soft_mask The reading filters, as for
#'   counting (\code{\link{tarnwick_count}}).
#' @param theta,fix A fixed parameter for every window and the genome-wide
#'   fit, as for \code{\link{tarnwick_fit}}: \code{theta = X} fixes both
#'   thetas, \code{fix = c(thetaRoot = X)} (or \code{thetaInner},
#'   \code{t12}, \code{tau}) one parameter with two thetas, whose
#'   \code{theta_root} columns then hold thetaRoot and \code{theta} thetaInner.
#'   A fixed value has no interval; a fixed theta gives every window an ILS
#'   probability.
#' @param likelihood \code{"sites"} (the default) fits each window by the
#'   likelihood of its five site-pattern totals; \code{"loci"} by the full
#'   likelihood of its loci (\file{docs/full-likelihood.md}), their jackknife
#'   blocks the window's sub-blocks: t12, theta and the ILS probability then
#'   come with intervals, and the rooting columns are \code{NA}.
#' @param locus_length For \code{likelihood = "loci"}: loci of this many
#'   bases of the reference (a number or text such as \code{"1kb"}); by
#'   default the input's own loci (MAF blocks, the loci of a multi-locus
#'   file), else 1kb. A window splits a locus across its edge.
#' @param two_thetas For \code{likelihood = "loci"}: \code{TRUE} fits
#'   thetaRoot and thetaInner both in every window.
#' @param threads Fitting threads (\code{NULL}: every processor the process
#'   may use). The result is the same for every number.
#' @param progress The library's progress line on standard error, as the
#'   command line draws it: \code{TRUE}, \code{FALSE}, or \code{NULL} for
#'   an interactive session whose standard error is a terminal only (not
#'   RStudio's console nor a knitted document). An interrupt (Ctrl-C, Esc)
#'   stops the scan within a fraction of a second.
#' @param mutation_rate,generation_time \code{NULL}, or the mutation rate per
#'   site per generation (and the years a generation): the columns
#'   \code{tau_years}, \code{t12_years} and \code{root_age_years} (t12 + tau;
#'   \code{_generations} without \code{generation_time}) and \code{ne} and
#'   \code{ne_root} (theta / (4 MU) individuals), each with \code{_lower} and
#'   \code{_upper}, are added as the library converts them.
#' @return A data frame of class \code{tarnwick_scan}, one row per window in
#'   genome order with the columns of \code{tarnwick scan} (\code{chrom},
#'   \code{start}, \code{end} in BED convention first), and the genome-wide
#'   fit as the one-row data frame \code{attr(x, "genome")}.
#' @seealso \code{\link{plot.tarnwick_scan}}, \code{\link{tarnwick_fit}}.
#' @examples
#' path <- system.file("extdata", "scan_example.maf.gz", package = "tarnwick")
#' scan <- tarnwick_scan(path, window = "20kb", sub_blocks = 10, threads = 2)
#' scan
#' head(scan[, c("chrom", "start", "end", "tau", "tau_lower", "tau_upper", "tau_q")])
#' plot(scan)
#' @export
tarnwick_scan <- function(path, window = NULL, step = NULL, window_sites = NULL,
                          sub_blocks = NULL, taxa = NULL, samples = NULL, region = NULL,
                          callable = NULL, keep_filtered = FALSE, threads = NULL,
                          min_depth = NULL, min_gq = NULL, mask = NULL, force_samples = FALSE,
                          soft_mask = FALSE, progress = NULL, theta = NULL, fix = NULL,
                          mutation_rate = NULL, generation_time = NULL, likelihood = "sites",
                          locus_length = NULL, two_thetas = FALSE) {
  call <- sys.call()
  mode <- fit_mode(theta, fix, call)
  if (!is.character(likelihood) || length(likelihood) != 1L ||
      !(likelihood %in% c("sites", "loci"))) {
    abort("likelihood must be \"sites\" or \"loci\"", call = call)
  }
  loci <- likelihood == "loci"
  if (!loci && (!is.null(locus_length) || !identical(two_thetas, FALSE))) {
    abort("locus_length and two_thetas apply with likelihood = \"loci\"", call = call)
  }
  if (loci && flag_argument(two_thetas, "two_thetas", call) == 1L) {
    if (mode$code != library_layout$FIT_ONE_THETA) {
      abort("two_thetas frees both thetas; it takes no fixed parameter", call = call)
    }
    mode$code <- library_layout$FIT_ALL_FREE
  }
  filters <- filter_arguments(genome_options(NULL, NULL, NULL, NULL, FALSE, call, min_depth,
                                             min_gq, mask, force_samples, soft_mask))
  text <- function(x, name) {
    if (is.null(x)) {
      return("")
    }
    if (!is.character(x) || length(x) != 1L || is.na(x)) {
      abort(sprintf("%s must be NULL or one string, not %s", name, describe(x)), call = call)
    }
    x
  }
  length_text <- function(x, name) {
    if (is.numeric(x) && length(x) == 1L && !is.na(x)) {
      return(format(x, scientific = FALSE, trim = TRUE))
    }
    text(x, name)
  }
  if (!is.character(path) || length(path) != 1L || is.na(path)) {
    abort(sprintf("path must be the path of a genome input, not %s", describe(path)), call = call)
  }
  taxa <- taxa_argument(taxa, call)
  sites <- if (is.null(window_sites)) 0 else
    whole_argument(window_sites, "window_sites", call, 1, 1e15,
                   "a whole number of sites, at least 1")
  blocks <- if (is.null(sub_blocks)) -1L else
    as.integer(whole_argument(sub_blocks, "sub_blocks", call, 0, .Machine$integer.max,
                              "0 or a whole number of sub-blocks, at least 2"))
  if (blocks == 1L) {
    abort("sub_blocks must be 0 or a whole number of sub-blocks, at least 2, not 1", call = call)
  }
  workers <- if (is.null(threads)) 0L else
    as.integer(whole_argument(threads, "threads", call, 1, 1024, "a whole number from 1 to 1024"))
  output <- tempfile(fileext = ".tsv")
  genome_output <- tempfile(fileext = ".tsv")
  on.exit(unlink(c(output, genome_output)), add = TRUE)
  # The library's progress line goes to the process's standard error: by
  # default only in an interactive session whose standard error is a
  # terminal (not in RStudio's console or a knitted document).
  drawn <- if (is.null(progress)) {
    as.integer(interactive() && isatty(stderr()))
  } else {
    flag_argument(progress, "progress", call)
  }
  reading <- list(path.expand(path), if (is.null(taxa)) "" else paste(taxa, collapse = ","),
                  text(samples, "samples"), text(region, "region"), text(callable, "callable"),
                  flag_argument(keep_filtered, "keep_filtered", call), filters[[1]],
                  filters[[2]], filters[[3]], filters[[4]], length_text(window, "window"),
                  length_text(step, "step"), sites, blocks, mode$code, mode$value)
  writing <- list(workers, scan_format_tsv, "", 0L, drawn, output, genome_output,
                  genome = double(fit_result_size), windows = double(1),
                  status = integer(1), message = raw(message_size), message_size)
  # With a mutation rate the library adds the columns in years (or
  # generations) and individuals.
  if (is.null(mutation_rate) && !is.null(generation_time)) {
    abort("generation_time needs mutation_rate (per site per generation)", call = call)
  }
  if (loci) {
    # A rate of 0 is no rate for the library.
    units <- list(if (is.null(mutation_rate)) 0 else
                    number_argument(mutation_rate, "mutation_rate", call),
                  if (is.null(generation_time)) 0 else
                    number_argument(generation_time, "generation_time", call))
    fitted <- list(library_layout$LIKELIHOOD_LOCI, length_text(locus_length, "locus_length"))
    r <- do.call(.C, c(list(C_tarnwick_scan_likelihood), reading, fitted, units, writing,
                       NAOK = TRUE))
  } else if (is.null(mutation_rate)) {
    r <- do.call(.C, c(list(C_tarnwick_scan_model), reading, writing))
  } else {
    units <- list(number_argument(mutation_rate, "mutation_rate", call),
                  if (is.null(generation_time)) 0 else
                    number_argument(generation_time, "generation_time", call))
    r <- do.call(.C, c(list(C_tarnwick_scan_units), reading, units, writing, NAOK = TRUE))
  }
  stop_for_status(r$status, r$message, call)
  notice <- buffer_text(r$message)
  if (nzchar(notice)) {
    warning(simpleWarning(notice, call))
  }
  rows <- read_scan_table(output)
  structure(rows, class = c("tarnwick_scan", "data.frame"),
            genome = read_scan_table(genome_output), taxa = taxa, call = call)
}

scan_format_tsv <- library_layout$SCAN_TSV
fit_result_size <- library_layout$FIT_RESULT_SIZE

# The kind of each column of the library's TSV ("text", "whole" or "real"),
# named by column, as the library describes them.
scan_column_kinds <- function() {
  size <- .C(C_tarnwick_scan_columns, raw(1), 0L, length = integer(1))$length
  text <- buffer_text(.C(C_tarnwick_scan_columns, text = raw(size), size, integer(1))$text)
  fields <- strsplit(strsplit(text, "\n", fixed = TRUE)[[1L]], "\t", fixed = TRUE)
  stats::setNames(vapply(fields, `[[`, "", 2L), vapply(fields, `[[`, "", 1L))
}

# The library's TSV as a data frame: text columns as text, every other
# column numeric, NA where the library wrote NA; whole columns as integers
# where every value is whole and fits one.
read_scan_table <- function(path) {
  kinds <- scan_column_kinds()
  header <- strsplit(readLines(path, n = 1L), "\t", fixed = TRUE)[[1L]]
  kind <- ifelse(is.na(kinds[header]), "real", kinds[header])
  classes <- ifelse(kind == "text", "character", "numeric")
  rows <- utils::read.delim(path, colClasses = classes, na.strings = "NA", quote = "",
                            comment.char = "", check.names = FALSE)
  for (name in header[kind == "whole"]) {
    rows[[name]] <- whole_integers(rows[[name]])
  }
  rows
}

#' @export
print.tarnwick_scan <- function(x, ...) {
  # Every count is of the rows and columns at hand, so that a subset of a
  # scan describes itself; the genome-wide fit is the whole scan's.
  genome <- attr(x, "genome")
  chromosomes <- if ("chrom" %in% names(x)) {
    sprintf(" on %d chromosome(s)", length(unique(x$chrom)))
  } else {
    ""
  }
  cat(sprintf("tarnwick scan: %d windows%s\n", nrow(x), chromosomes))
  if (!is.null(genome) && nrow(genome) == 1L && is.finite(genome$tau)) {
    cat(sprintf("genome-wide: tau %.4g [%.4g, %.4g], ILS probability %.3g, D %.3g, %s sites\n",
                genome$tau, genome$tau_lower, genome$tau_upper, genome$ils, genome$D,
                format(genome$sites, big.mark = ",", scientific = FALSE)))
  }
  if ("status" %in% names(x)) {
    statuses <- table(factor(x$status, levels = union(scan_statuses, unique(x$status))))
    cat("windows:", paste(names(statuses), statuses, sep = " ", collapse = ", "), "\n")
  }
  q_columns <- intersect(c(tau = "tau_q", D = "D_q"), names(x))
  if (length(q_columns) > 0L) {
    outliers <- vapply(q_columns, function(q) sum(x[[q]] < 0.05, na.rm = TRUE), numeric(1))
    cat(sprintf("outliers (q < 0.05): %s\n",
                paste(sub("_q$", "", q_columns), outliers, sep = " ", collapse = ", ")))
  }
  invisible(x)
}

scan_statuses <- library_layout$SCAN_STATUS_NAMES

# The height a panel shows: its estimates and the ends of their intervals
# with a twentieth of their span on either side, within the values the field
# can take, so that no ribbon is cut off by the panel's edge.
panel_limits <- function(field, values) {
  bounds <- switch(field, D = c(-1, 1), ils = c(0, 2 / 3), c(0, Inf))
  if (!any(is.finite(values))) {
    return(if (all(is.finite(bounds))) bounds else c(0, 1))
  }
  span <- range(values, finite = TRUE)
  pad <- if (diff(span) > 0) diff(span) / 20 else max(abs(span[1]) / 2, 1e-3)
  c(max(bounds[1], span[1] - pad), min(bounds[2], span[2] + pad))
}

# Each window's midpoint in Mb, NA between windows that do not meet (a
# window without a row), so that lines and ribbons break there.
scan_segments <- function(rows) {
  n <- nrow(rows)
  gap <- if (n > 1L) which(rows$start[-1L] > rows$end[-n]) else integer(0)
  index <- c(seq_len(n), rep(NA_integer_, length(gap)))
  index[order(c(seq_len(n), gap + 0.5))]
}

scan_labels <- c(tau = "tau (substitutions/site)", ils = "P(ILS) (probability)",
                 D = "D (pair-class asymmetry)", m12 = "m12 (substitutions/site)",
                 t12 = "t12 (substitutions/site)", theta = "theta (substitutions/site)")

#' Plot a genome scan
#'
#' Draws panels of tau, the probability of incomplete lineage sorting and D
#' along the genome, one column of panels per chromosome on its own
#' coordinates in Mb: each window's estimate at its midpoint, joined along
#' a chromosome and broken where a window has no value or no row (a gap, not
#' a zero), its interval as a ribbon, the genome-wide value as a dashed
#' line, and the windows whose q is below \code{q} in red (tau's q in the
#' tau panel, D's in the D panel), with a legend. The title names the taxa
#' as ((1,2),3).
#'
#' @param x A \code{tarnwick_scan}.
#' @param fields The columns to draw, one row of panels each.
#' @param q The false-discovery level at which windows are marked.
#' @param main The title; by default the species tree of the scan's taxa.
#' @param ... Graphical parameters: \code{col}, \code{pch}, \code{cex} and
#'   \code{lwd} are those of the windows' estimates (\code{cex} scales the
#'   marked windows too), \code{cex.axis} that of the axes; the others
#'   (\code{xlim} in Mb, \code{ylim}, \code{las}, ...) go to \code{plot()}
#'   for each panel.
#' @return \code{x}, invisibly.
#' @examples
#' path <- system.file("extdata", "scan_example.maf.gz", package = "tarnwick")
#' plot(tarnwick_scan(path, window = "20kb", threads = 2))
#' @export
plot.tarnwick_scan <- function(x, fields = c("tau", "ils", "D"), q = 0.05, main = NULL, ...) {
  taxa <- attr(x, "taxa")
  if (is.null(main)) {
    main <- if (length(taxa) == 3L) {
      sprintf("((%s, %s), %s)", taxa[[1]], taxa[[2]], taxa[[3]])
    } else {
      "((taxon 1, taxon 2), taxon 3)"
    }
  }
  if (nrow(x) == 0L) {
    abort("x has no windows to plot", call = sys.call())
  }
  genome <- attr(x, "genome")
  q_of <- c(tau = "tau_q", D = "D_q")
  chromosomes <- unique(x$chrom)
  ends <- vapply(chromosomes, function(ch) max(x$end[x$chrom == ch]), 0)
  mb <- 1e6
  old <- graphics::par(no.readonly = TRUE)
  on.exit(graphics::par(old))
  graphics::layout(matrix(seq_len(length(fields) * length(chromosomes)), nrow = length(fields),
                          byrow = TRUE), widths = ends)
  graphics::par(mar = c(0.8, 0.6, 0.6, 1.4), oma = c(6, 5.8, 3.2, 0.8))
  extra <- list(...)
  # The estimates' own parameters, and the axes'; the rest go to plot().
  drawn <- list(col = "steelblue4", pch = 20, cex = 1, lwd = 0.8)
  given <- intersect(names(extra), names(drawn))
  drawn[given] <- extra[given]
  cex_axis <- if (is.null(extra$cex.axis)) 1 else extra$cex.axis
  extra <- extra[setdiff(names(extra), c("col", "pch", "cex", "lwd", "cex.axis"))]
  notes <- if ("notes" %in% names(x)) x$notes else rep(NA_character_, nrow(x))
  ribbon <- grDevices::adjustcolor("steelblue", 0.25)
  for (i in seq_along(fields)) {
    field <- fields[[i]]
    estimate <- x[[field]]
    lower <- x[[paste0(field, "_lower")]]
    upper <- x[[paste0(field, "_upper")]]
    if (is.null(lower)) lower <- rep(NA_real_, nrow(x))
    if (is.null(upper)) upper <- rep(NA_real_, nrow(x))
    limits <- panel_limits(field, c(estimate, lower, upper))
    reference <- if (!is.null(genome) && field %in% names(genome)) genome[[field]][1] else NA
    for (k in seq_along(chromosomes)) {
      rows <- x[x$chrom == chromosomes[[k]], , drop = FALSE]
      at <- scan_segments(rows)
      middle <- (as.double(rows$start) + rows$end)[at] / 2 / mb
      value <- rows[[field]][at]
      low <- if (is.null(rows[[paste0(field, "_lower")]])) NA else rows[[paste0(field, "_lower")]][at]
      high <- if (is.null(rows[[paste0(field, "_upper")]])) NA else rows[[paste0(field, "_upper")]][at]
      panel <- list(x = middle, y = value, type = "n", xaxt = "n", yaxt = "n", ylim = limits,
                    xlab = "", ylab = "", xaxs = "i", xlim = c(0, ends[[k]] / mb))
      panel[names(extra)] <- extra
      do.call(graphics::plot, panel)
      if (!any(is.finite(value))) {
        # No window has a value: say why (the commonest reason the rows give).
        why <- sub("^[^:]*: ", "", grep(paste0("^", field, ": "),
                                        unlist(strsplit(notes[x$chrom == chromosomes[[k]]], "; ")),
                                        value = TRUE))
        label <- if (length(why) > 0L) {
          paste("NA in every window:", names(sort(table(why), decreasing = TRUE))[[1]])
        } else {
          "no window has a value"
        }
        graphics::text(mean(graphics::par("usr")[1:2]), mean(limits), label, col = "grey40",
                       cex = 0.85)
      }
      known <- is.finite(low) & is.finite(high)
      # A ribbon per run of windows with an interval, broken where one lacks it.
      for (run in split(which(known), cumsum(!known)[known])) {
        graphics::polygon(c(middle[run], rev(middle[run])), c(low[run], rev(high[run])),
                          col = ribbon, border = NA)
      }
      if (is.finite(reference)) {
        graphics::abline(h = reference, col = "grey30", lty = 2)
      }
      if (field == "D") {
        graphics::abline(h = 0, col = "grey60", lty = 3)
      }
      graphics::lines(middle, value, col = drawn$col, lwd = drawn$lwd)
      graphics::points(middle, value, col = drawn$col, pch = drawn$pch, cex = 0.7 * drawn$cex)
      if (field %in% names(q_of)) {
        flagged <- which(rows[[q_of[[field]]]][at] < q)
        graphics::points(middle[flagged], value[flagged], pch = 19, col = "firebrick",
                         cex = 1.1 * drawn$cex)
      }
      if (k == 1L) {
        graphics::axis(2, las = 1, cex.axis = cex_axis)
        graphics::mtext(if (field %in% names(scan_labels)) scan_labels[[field]] else field,
                        side = 2, line = 4.2, cex = 0.75)
      }
      if (i == 1L) {
        graphics::mtext(chromosomes[[k]], side = 3, line = 0.3, cex = 0.8)
      }
      if (i == length(fields)) {
        graphics::axis(1, cex.axis = cex_axis)
      }
    }
  }
  graphics::mtext("position on the chromosome (Mb)", side = 1, line = 2.6, outer = TRUE,
                  cex = 0.8)
  graphics::mtext(main, side = 3, line = 1.6, outer = TRUE, font = 2)
  graphics::par(fig = c(0, 1, 0, 1), oma = c(0, 0, 0, 0), mar = c(0, 0, 0, 0), new = TRUE)
  graphics::plot(0, 0, type = "n", bty = "n", xaxt = "n", yaxt = "n", xlab = "", ylab = "")
  graphics::legend("bottom", horiz = TRUE, bty = "n", cex = 0.75, inset = 0.005,
                   legend = c("window estimate",
                              sprintf("%g%% interval", 100 * library_layout$SCAN_LEVEL),
                              "genome-wide", sprintf("q < %g", q)),
                   col = c(drawn$col, ribbon, "grey30", "firebrick"),
                   lty = c(1, NA, 2, NA), pch = c(drawn$pch, 15, NA, 19), pt.cex = c(1, 2, 1, 1.1))
  invisible(x)
}
