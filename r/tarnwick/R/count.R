#' Site-pattern counts of three aligned sequences
#'
#' Counts the columns of an alignment of three taxa in the five site-pattern
#' classes, and the columns skipped and why. Taxon 3 is the one outside the
#' pair (1,2): \code{nXXY} counts the columns where taxa 1 and 2 agree and
#' taxon 3 differs.
#'
#' A column is skipped, in this order of precedence, for a gap (\code{-} or
#' \code{.}) in any taxon; else for \code{N}, \code{?} or another IUPAC
#' ambiguity code; else for any other character. Letters count in either
#' case and \code{U} counts as \code{T}; blanks are ignored.
#'
#' Files are read by the inference library, streaming: FASTA or PHYLIP
#' (sequential or interleaved, relaxed names), plain or gzip-compressed, told
#' apart by their content. A multi-locus file holds one alignment after
#' another (FASTA records whose names repeat start the next locus; PHYLIP
#' data sets follow each other).
#'
#' @param x The alignment: the path of a FASTA or PHYLIP file (one string); a
#'   character vector of three or more aligned sequences (named by their
#'   names, if any); or an \code{ape} \code{DNAbin} alignment (a matrix, or a
#'   list of sequences of equal length).
#' @param taxa \code{NULL} for the first three sequences, or three names that
#'   choose and order three of them: the third is taxon 3, the one outside
#'   the pair.
#' @param blocks \code{NULL} for the whole alignment as one block; a whole
#'   number of columns per block (within each locus of a file), counted over
#'   all columns, skipped ones included; \code{"locus"} for one block per
#'   locus of a multi-locus file; or \code{"default"}, the block jackknife's
#'   default: one block per locus of a multi-locus file, else 100 blocks of
#'   equal length.
#' @return An object of class \code{tarnwick_count}: a list with
#'   \item{taxa}{the three taxon names, taxon 3 last;}
#'   \item{counts}{the five class counts \code{nXXX}, \code{nXXY}, \code{nYXX},
#'     \code{nXYX}, \code{nXYZ} (doubles holding whole numbers);}
#'   \item{skipped}{the columns skipped: \code{gap}, \code{ambiguous},
#'     \code{other};}
#'   \item{blocks}{\code{NULL}, or when blocks were asked for a data frame with
#'     one row per block: \code{block}, the five counts, \code{skippedGap},
#'     \code{skippedAmbiguous}, \code{skippedOther}.}
#'   \code{as.data.frame()} gives the rows of the command line's
#'   \code{tarnwick count --format tsv}: one per block, then the total.
#' @seealso \code{\link{tarnwick_fit}}, \code{\link{tarnwick_symmetry_test}}.
#' @examples
#' tarnwick_count(c(human = "ACGTACGTTA", chimp = "ACGTACGTTG", gorilla = "ACGAACGT-A"))
#' path <- system.file("extdata", "three_taxa.fa.gz", package = "tarnwick")
#' counts <- tarnwick_count(path, blocks = "default")
#' counts
#' head(counts$blocks)
#' @export
tarnwick_count <- function(x, taxa = NULL, blocks = NULL) {
  count_alignment(x, taxa, blocks, sys.call())
}

# Block choices of the library besides a positive block length.
block_none <- 0L
block_per_locus <- -1L
block_default <- -2L
# The jackknife's default number of blocks of one alignment.
default_blocks <- 100

class_names <- c("nXXX", "nXXY", "nYXX", "nXYX", "nXYZ")
skip_names <- c("gap", "ambiguous", "other")

count_alignment <- function(x, taxa, block, call) {
  # A comma would split a name into more names in the library's list of three.
  if (!is.null(taxa) && (!is.character(taxa) || length(taxa) != 3L || anyNA(taxa) ||
                           any(grepl(",", taxa, fixed = TRUE)))) {
    abort(sprintf("taxa must be NULL or three names, not %s", describe(taxa)), call = call)
  }
  if (inherits(x, "DNAbin")) {
    return(count_sequences(dnabin_sequences(x, call), taxa, block, call))
  }
  if (is.character(x) && length(x) == 1L) {
    return(count_file(x, taxa, block, call))
  }
  if (is.character(x) && length(x) >= 3L) {
    return(count_sequences(x, taxa, block, call))
  }
  abort(sprintf(paste("x must be the path of an alignment file, three or more aligned",
                      "sequences or an ape DNAbin alignment, not %s"), describe(x)),
        call = call)
}

# The library's code for `blocks` (`block` here), for a file (where loci exist) or for
# sequences of `columns` columns (where the default is 100 blocks).
block_code <- function(block, call, columns = NULL) {
  if (is.null(block)) {
    return(block_none)
  }
  if (identical(block, "locus") || identical(block, "default")) {
    if (is.null(columns)) {
      return(if (block == "locus") block_per_locus else block_default)
    }
    if (block == "locus") {
      abort("blocks = \"locus\" needs a multi-locus file; x holds one alignment", call = call)
    }
    return(as.integer(max(1, ceiling(columns / default_blocks))))
  }
  whole_argument(block, "blocks", call, 1, .Machine$integer.max,
                 "NULL, a whole number of columns per block, \"locus\" or \"default\"")
  as.integer(block)
}

# Calls `entry(capacity)` with room for a guessed number of blocks, and once
# more with room for all of them when the guess was short.
with_capacity <- function(guess, entry) {
  r <- entry(as.integer(guess))
  if (r$status == status_too_small) {
    r <- entry(as.integer(r$blockCount))
  }
  r
}

count_sequences <- function(sequences, taxa, block, call) {
  if (anyNA(sequences)) {
    abort(sprintf("sequence %d is NA", which(is.na(sequences))[[1L]]), call = call)
  }
  labels <- names(sequences)
  if (is.null(labels) || any(is.na(labels) | !nzchar(labels))) {
    if (!is.null(taxa)) {
      abort("taxa choose sequences by their names, and the sequences of x are not all named",
            call = call)
    }
    labels <- paste0("taxon", seq_along(sequences))
  }
  if (!is.null(taxa)) {
    chosen <- match(taxa, labels)
    if (anyNA(chosen)) {
      abort(sprintf("taxon \"%s\" is not among the sequences (%s)", taxa[is.na(chosen)][[1L]],
                    paste(labels, collapse = ", ")), "tarnwick_bad_data", call)
    }
  } else {
    chosen <- 1:3
  }
  three <- unname(sequences[chosen])
  columns <- nchar(gsub("[ \t\r\n]", "", three[[1L]]), type = "bytes")
  code <- block_code(block, call, columns)
  guess <- if (code > 0L) ceiling(columns / code) + 1 else 1
  r <- with_capacity(guess, function(capacity) {
    .C(C_tarnwick_count_sequences, three, code, capacity,
       counts = double(5 * capacity), skipped = double(3 * capacity),
       blockCount = integer(1), status = integer(1), message = raw(message_size),
       message_size)
  })
  stop_for_status(r$status, r$message, call)
  new_count(labels[chosen], r$counts, r$skipped, r$blockCount, !is.null(block))
}

# Bytes of the buffer the library writes the three taxon names into.
names_size <- 4096L

count_file <- function(path, taxa, block, call) {
  if (is.na(path)) {
    abort("x is NA, not the path of an alignment file", call = call)
  }
  code <- block_code(block, call)
  chosen <- if (is.null(taxa)) "" else paste(taxa, collapse = ",")
  r <- with_capacity(if (code == block_none) 1 else 128, function(capacity) {
    .C(C_tarnwick_count_file, path.expand(path), chosen, code, capacity,
       counts = double(5 * capacity), skipped = double(3 * capacity),
       blockCount = integer(1), names = raw(names_size), names_size,
       status = integer(1), message = raw(message_size), message_size)
  })
  stop_for_status(r$status, r$message, call)
  labels <- strsplit(buffer_text(r$names), "\t", fixed = TRUE)[[1L]]
  new_count(labels, r$counts, r$skipped, r$blockCount, !is.null(block))
}

# The sequences of an ape DNAbin alignment, as named strings.
dnabin_sequences <- function(x, call) {
  if (!requireNamespace("ape", quietly = TRUE)) {
    abort("counting a DNAbin alignment needs the package ape", "tarnwick_bad_data", call)
  }
  letters <- as.character(x)
  if (is.matrix(letters)) {
    sequences <- apply(letters, 1L, paste, collapse = "")
    names(sequences) <- rownames(letters)
  } else {
    sequences <- vapply(letters, paste, "", collapse = "")
  }
  sequences
}

# A tarnwick_count from the library's per-block columns.
new_count <- function(taxa, counts, skipped, blocks, with_blocks) {
  per_block <- matrix(counts[seq_len(5 * blocks)], nrow = 5L, dimnames = list(class_names, NULL))
  skipped_per_block <- matrix(skipped[seq_len(3 * blocks)], nrow = 3L,
                              dimnames = list(skip_names, NULL))
  table <- NULL
  if (with_blocks) {
    table <- data.frame(block = seq_len(blocks), t(per_block),
                        skippedGap = skipped_per_block["gap", ],
                        skippedAmbiguous = skipped_per_block["ambiguous", ],
                        skippedOther = skipped_per_block["other", ])
  }
  structure(list(
    taxa = taxa,
    counts = rowSums(per_block),
    skipped = rowSums(skipped_per_block),
    blocks = table
  ), class = "tarnwick_count")
}

#' @export
print.tarnwick_count <- function(x, ...) {
  cat(sprintf("Site-pattern counts of ((%s, %s), %s)\n", x$taxa[[1L]], x$taxa[[2L]], x$taxa[[3L]]))
  print(x$counts, ...)
  cat(sprintf("%s columns counted; skipped: %s with a gap, %s ambiguous, %s other\n",
              format(sum(x$counts), big.mark = ","), format(x$skipped[["gap"]]),
              format(x$skipped[["ambiguous"]]), format(x$skipped[["other"]])))
  if (!is.null(x$blocks)) {
    cat(sprintf("%d blocks ($blocks)\n", nrow(x$blocks)))
  }
  invisible(x)
}

#' @export
as.data.frame.tarnwick_count <- function(x, ...) {
  total <- data.frame(block = "total", t(x$counts), skippedGap = x$skipped[["gap"]],
                      skippedAmbiguous = x$skipped[["ambiguous"]],
                      skippedOther = x$skipped[["other"]])
  rows <- total
  if (!is.null(x$blocks)) {
    blocks <- x$blocks
    blocks$block <- as.character(blocks$block)
    rows <- rbind(blocks, total)
  }
  cbind(taxon1 = x$taxa[[1L]], taxon2 = x$taxa[[2L]], taxon3 = x$taxa[[3L]], rows)
}
