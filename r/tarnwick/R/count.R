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
#' Files are read by the inference library, streaming, told apart by their
#' content: FASTA or PHYLIP (sequential, interleaved or strict; plain or
#' gzip-compressed), MAF (plain, gzip or bgzip; \code{s} lines
#' \code{species.chromosome}, \code{-} strand blocks in forward coordinates,
#' blocks missing a species or with paralogs skipped by reason) or VCF/BCF
#' (where the library was built with htslib). A multi-locus file holds one
#' alignment after another (FASTA records whose names repeat start the next
#' locus; PHYLIP data sets follow each other); each MAF block is a locus.
#' From a file every block carries its place on the reference (the first
#' taxon): \code{chrom}, \code{start} (0-based) and \code{end} (exclusive).
#'
#' @param x The alignment: the path of a genome file (one string); a
#'   character vector of three or more aligned sequences (named by their
#'   names, if any); or an \code{ape} \code{DNAbin} alignment (a matrix, or a
#'   list of sequences of equal length).
#' @param taxa \code{NULL} for the first three sequences, or three names (or one
#'   string \code{"A,B,C"}) that
#'   choose and order three of them: the third is taxon 3, the one outside
#'   the pair.
#' @param block \code{NULL} for the whole alignment as one block; a whole
#'   number of columns per block (within each locus of a file), counted over
#'   all columns, skipped ones included; \code{"locus"} for one block per
#'   locus of a multi-locus file; or \code{"default"}, the block jackknife's
#'   default: one block per locus of a multi-locus file, else 100 blocks of
#'   equal length (for MAF and VCF blocks of 5 Mb where that gives 20, else
#'   20 blocks).
#' @param block_size For a file: blocks of this many bases of the reference
#'   (a number, or a string such as \code{"250bp"}, \code{"100kb"},
#'   \code{"5Mb"}), never across chromosomes; instead of \code{block}.
#' @param samples For a file: the path of a samples file, two columns
#'   (sample or record name, species); the counts are then expected counts
#'   over one base drawn at random from each species' samples, and
#'   \code{taxa} names species.
#' @param region For a file: \code{"chr:start-end"} (1-based, inclusive) on
#'   the reference; only its sites are counted.
#' @param callable For a variants-only VCF: a BED file of the regions where
#'   the sites the file lacks are monomorphic (\code{nXXX}).
#' @param keep_filtered For a VCF: \code{TRUE} keeps records whose FILTER is
#'   not \code{PASS}.
#' @param min_depth,min_gq For a VCF: calls of fewer reads (FORMAT
#'   \code{MIN_DP}, else \code{DP}) or of lower genotype quality (\code{GQ})
#'   count as missing (a call of depth 0 always does).
#' @param mask For a file: a BED file of regions whose sites are left out
#'   (skipped as \code{notCallable}).
#' @param soft_mask For a FASTA, PHYLIP or MAF file: \code{TRUE} leaves out
#'   the columns with a lowercase (soft-masked) letter in any row (skipped
#'   as \code{notCallable}).
#' @param force_samples For a VCF: \code{TRUE} leaves out, with a warning,
#'   samples of \code{samples} that the calls lack (else an error).
#' @return An object of class \code{tarnwick_count}: a list with
#'   \item{taxa}{the three taxon names, taxon 3 last;}
#'   \item{counts}{the five class counts \code{nXXX}, \code{nXXY}, \code{nYXX},
#'     \code{nXYX}, \code{nXYZ} (integers where every count is whole and fits one, else
#'     doubles: the expected counts of several samples per species);}
#'   \item{skipped}{the columns skipped: \code{gap}, \code{ambiguous},
#'     \code{other}, and from a file \code{missingSpecies}, \code{paralog},
#'     \code{indel}, \code{symbolic}, \code{filtered}, \code{noCalledAllele},
#'     \code{notCallable};}
#'   \item{blocks}{\code{NULL}, or when blocks were asked for a data frame with
#'     one row per block: \code{block}, the five counts, \code{skippedGap},
#'     \code{skippedAmbiguous}, \code{skippedOther}, and from a file
#'     \code{chrom}, \code{start}, \code{end}, \code{usable} and the skipped
#'     sites of the other reasons;}
#'   \item{invariant_known}{\code{FALSE} for a variants-only VCF without
#'     \code{callable}: \code{nXXX} misses the sites it leaves out, and
#'     \code{tarnwick_fit()} refuses it.}
#'   \code{as.data.frame()} gives the rows of the command line's
#'   \code{tarnwick count --format tsv}: one per block, then the total.
#' @seealso \code{\link{tarnwick_fit}}, \code{\link{tarnwick_symmetry_test}}.
#' @examples
#' tarnwick_count(c(human = "ACGTACGTTA", chimp = "ACGTACGTTG", gorilla = "ACGAACGT-A"))
#' path <- system.file("extdata", "three_taxa.fa.gz", package = "tarnwick")
#' counts <- tarnwick_count(path, block = "default")
#' counts
#' head(counts$blocks)
#' @export
tarnwick_count <- function(x, taxa = NULL, block = NULL, block_size = NULL, samples = NULL,
                           region = NULL, callable = NULL, keep_filtered = FALSE,
                           min_depth = NULL, min_gq = NULL, mask = NULL,
                           force_samples = FALSE, soft_mask = FALSE) {
  call <- sys.call()
  count_alignment(x, taxa, block, call,
                  genome_options(block_size, samples, region, callable, keep_filtered, call,
                                 min_depth, min_gq, mask, force_samples, soft_mask))
}

# The options of genome files, checked, as the library's strings; NULL
# entries for those not given.
genome_options <- function(block_size, samples, region, callable, keep_filtered,
                           call = sys.call(-1L), min_depth = NULL, min_gq = NULL, mask = NULL,
                           force_samples = FALSE, soft_mask = FALSE) {
  text <- function(value, name) {
    if (is.null(value)) {
      return(NULL)
    }
    if (!(is.character(value) || is.numeric(value)) || length(value) != 1L || is.na(value)) {
      abort(sprintf("%s must be one string, not %s", name, describe(value)), call = call)
    }
    if (is.numeric(value)) format(value, scientific = FALSE, trim = TRUE) else value
  }
  if (!is.logical(keep_filtered) || length(keep_filtered) != 1L || is.na(keep_filtered)) {
    abort(sprintf("keep_filtered must be TRUE or FALSE, not %s", describe(keep_filtered)),
          call = call)
  }
  least <- function(value, name) {
    if (is.null(value)) NULL else
      as.integer(whole_argument(value, name, call, 0, .Machine$integer.max,
                                "a whole number from 0"))
  }
  list(block_size = text(block_size, "block_size"), samples = text(samples, "samples"),
       region = text(region, "region"), callable = text(callable, "callable"),
       keep_filtered = keep_filtered, min_depth = least(min_depth, "min_depth"),
       min_gq = least(min_gq, "min_gq"), mask = text(mask, "mask"),
       force_samples = flag_argument(force_samples, "force_samples", call),
       soft_mask = flag_argument(soft_mask, "soft_mask", call))
}

# The reading filters as the C entries take them, after keepFiltered.
filter_arguments <- function(genome) {
  list(if (is.null(genome$min_depth)) 0L else genome$min_depth,
       if (is.null(genome$min_gq)) 0L else genome$min_gq,
       if (is.null(genome$mask)) "" else genome$mask,
       (if (isTRUE(genome$force_samples == 1L)) read_force_samples else 0L) +
         (if (isTRUE(genome$soft_mask == 1L)) read_soft_mask else 0L))
}

# Whole numbers as the command line writes them (no exponent).
whole_text <- function(x) format(x, scientific = FALSE, trim = TRUE)

# Whether any genome option is given.
genome_given <- function(genome) {
  !is.null(genome) && (isTRUE(genome$keep_filtered) || isTRUE(genome$force_samples == 1L) ||
                         isTRUE(genome$soft_mask == 1L) ||
                         any(!vapply(genome[c("block_size", "samples", "region", "callable",
                                              "min_depth", "min_gq", "mask")],
                                     is.null, TRUE)))
}

# Block choices of the library besides a positive block length.
block_none <- library_layout$BLOCK_NONE
block_per_locus <- library_layout$BLOCK_PER_LOCUS
block_default <- library_layout$BLOCK_DEFAULT

class_names <- library_layout$CLASS_NAMES
skip_names <- c("gap", "ambiguous", "other")
# How print() names each reason.
skip_labels <- c(gap = "with a gap", ambiguous = "ambiguous", other = "other",
                 missingSpecies = "missing a species", paralog = "paralog", indel = "indel",
                 symbolic = "symbolic", filtered = "filtered", noCalledAllele = "no called allele",
                 notCallable = "not callable")
# The reasons of genome files after those of alignments, and their columns.
genome_skip_names <- c(skip_names, "missingSpecies", "paralog", "indel", "symbolic", "filtered",
                       "noCalledAllele", "notCallable")
genome_skip_columns <- paste0("skipped", toupper(substring(genome_skip_names, 1, 1)),
                              substring(genome_skip_names, 2))
# tarnwick_count_genome's block modes.
blocks_one <- library_layout$BLOCKS_ONE
blocks_per_locus <- library_layout$BLOCKS_PER_LOCUS
blocks_columns <- library_layout$BLOCKS_COLUMNS
blocks_bases <- library_layout$BLOCKS_BASES
blocks_default <- library_layout$BLOCKS_DEFAULT
# The reading flags of tarnwick_count_genome and tarnwick_scan (TARNWICK_READ_*).
read_force_samples <- library_layout$READ_FORCE_SAMPLES
read_soft_mask <- library_layout$READ_SOFT_MASK
chromosomes_size <- 1048576L

count_alignment <- function(x, taxa, block, call, genome = NULL) {
  taxa <- taxa_argument(taxa, call)
  if (is.character(x) && length(x) == 1L) {
    return(count_genome(x, taxa, block, genome, call))
  }
  if (genome_given(genome)) {
    abort(paste("block_size, samples, region, callable, keep_filtered, min_depth, min_gq,",
                "mask, force_samples and soft_mask apply to a file"), call = call)
  }
  if (inherits(x, "DNAbin")) {
    return(count_sequences(dnabin_sequences(x, call), taxa, block, call))
  }
  if (is.character(x) && length(x) >= 3L) {
    return(count_sequences(x, taxa, block, call))
  }
  abort(sprintf(paste("x must be the path of an alignment file, three or more aligned",
                      "sequences or an ape DNAbin alignment, not %s"), describe(x)),
        call = call)
}

# The library's code for `block`, for a file (where loci exist) or for
# sequences of `columns` columns (where the library chooses the default
# blocks of one locus).
block_code <- function(block, call, columns = NULL) {
  if (is.null(block)) {
    return(block_none)
  }
  if (identical(block, "locus") || identical(block, "default")) {
    if (!is.null(columns) && block == "locus") {
      abort("block = \"locus\" needs a multi-locus file; x holds one alignment", call = call)
    }
    return(if (block == "locus") block_per_locus else block_default)
  }
  whole_argument(block, "block", call, 1, .Machine$integer.max,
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
  guess <- if (code > 0L) ceiling(columns / code) + 1 else if (code == block_default) 128 else 1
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

# A file through tarnwick_count_genome, blocks by `block` or
# genome$block_size.
count_genome <- function(path, taxa, block, genome, call) {
  if (is.na(path)) {
    abort("x is NA, not the path of an alignment file", call = call)
  }
  size <- genome$block_size
  if (!is.null(size) && !is.null(block) && !identical(block, "default")) {
    abort("give block or block_size, not both", call = call)
  }
  mode <- blocks_one
  length <- ""
  if (!is.null(size)) {
    mode <- blocks_bases
    length <- size
  } else if (identical(block, "locus")) {
    mode <- blocks_per_locus
  } else if (identical(block, "default")) {
    mode <- blocks_default
  } else if (!is.null(block)) {
    length <- as.character(block_code(block, call))
    mode <- blocks_columns
  }
  chosen <- if (is.null(taxa)) "" else paste(taxa, collapse = ",")
  option <- function(name) if (is.null(genome[[name]])) "" else genome[[name]]
  filters <- filter_arguments(genome)
  r <- with_capacity(if (mode == blocks_one) 1 else 128, function(capacity) {
    .C(C_tarnwick_count_genome, path.expand(path), chosen, option("samples"), option("region"),
       option("callable"), as.integer(isTRUE(genome$keep_filtered)), filters[[1]], filters[[2]],
       filters[[3]], filters[[4]], mode, length, capacity,
       counts = double(5 * (capacity + 1)), skipped = double(10 * (capacity + 1)),
       extent = double(2 * capacity), chromosome = integer(capacity),
       chromosomes = raw(chromosomes_size), chromosomes_size, blockCount = integer(1),
       names = raw(names_size), names_size, invariantKnown = integer(1),
       status = integer(1), message = raw(message_size), message_size)
  })
  message <- buffer_text(r$message)
  stop_for_status(r$status, r$message, call)
  if (nzchar(message)) {
    # A success's message is a warning: a region read without an index.
    warning(message, call. = FALSE)
  }
  labels <- strsplit(buffer_text(r$names), "\t", fixed = TRUE)[[1L]]
  chromosomes <- strsplit(buffer_text(r$chromosomes), "\n", fixed = TRUE)[[1L]]
  n <- r$blockCount
  per_block <- matrix(r$counts[seq_len(5 * n)], nrow = 5L, dimnames = list(class_names, NULL))
  skipped <- matrix(r$skipped[seq_len(10 * n)], nrow = 10L,
                    dimnames = list(genome_skip_names, NULL))
  table <- NULL
  if (mode != blocks_one) {
    table <- data.frame(block = seq_len(n), t(per_block), check.names = FALSE)
    for (r_ in 1:3) {
      table[[genome_skip_columns[[r_]]]] <- skipped[r_, ]
    }
    table$chrom <- chromosomes[r$chromosome[seq_len(n)] + 1L]
    table$start <- r$extent[2L * seq_len(n) - 1L]
    table$end <- r$extent[2L * seq_len(n)]
    table$usable <- colSums(per_block)
    for (r_ in 4:10) {
      table[[genome_skip_columns[[r_]]]] <- skipped[r_, ]
    }
    table[-match("chrom", names(table))] <- lapply(table[-match("chrom", names(table))],
                                                   whole_integers)
  }
  one <- length(unique(chromosomes)) == 1L && n > 0L
  structure(list(
    taxa = labels,
    counts = whole_integers(rowSums(per_block)),
    skipped = whole_integers(rowSums(skipped)),
    blocks = table,
    invariant_known = r$invariantKnown != 0L,
    extent = list(chrom = if (one) chromosomes[[1L]] else ".",
                  start = if (one) whole_text(min(r$extent[2L * seq_len(n) - 1L])) else ".",
                  end = if (one) whole_text(max(r$extent[2L * seq_len(n)])) else ".")
  ), class = "tarnwick_count")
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
    table[] <- lapply(table, whole_integers)
  }
  structure(list(
    taxa = taxa,
    counts = whole_integers(rowSums(per_block)),
    skipped = whole_integers(rowSums(skipped_per_block)),
    blocks = table
  ), class = "tarnwick_count")
}

#' @export
print.tarnwick_count <- function(x, ...) {
  cat(sprintf("Site-pattern counts of ((%s, %s), %s)\n", x$taxa[[1L]], x$taxa[[2L]], x$taxa[[3L]]))
  print(x$counts, ...)
  # The three reasons of every alignment, then those of genome files that
  # skipped any site.
  shown <- x$skipped[names(x$skipped) %in% skip_names |
                       (names(x$skipped) %in% genome_skip_names & x$skipped != 0)]
  cat(sprintf("%s columns counted; skipped: %s\n", format(sum(x$counts), big.mark = ","),
              paste(format(shown, big.mark = ",", trim = TRUE), skip_labels[names(shown)],
                    collapse = ", ")))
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
  if (!is.null(x$extent)) {
    total$chrom <- x$extent$chrom
    total$start <- x$extent$start
    total$end <- x$extent$end
    total$usable <- sum(x$counts)
    for (r in 4:10) {
      total[[genome_skip_columns[[r]]]] <- x$skipped[[genome_skip_names[[r]]]]
    }
    if (!is.null(x$blocks)) {
      x$blocks$start <- whole_text(x$blocks$start)
      x$blocks$end <- whole_text(x$blocks$end)
    }
  }
  rows <- total
  if (!is.null(x$blocks)) {
    blocks <- x$blocks
    blocks$block <- as.character(blocks$block)
    rows <- rbind(blocks, total)
  }
  cbind(taxon1 = x$taxa[[1L]], taxon2 = x$taxa[[2L]], taxon3 = x$taxa[[3L]], rows)
}
