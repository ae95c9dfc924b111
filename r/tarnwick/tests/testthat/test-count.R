# tarnwick_count on a fixture worked out by hand (fixtures/four.fa, the
# same alignment as fixtures/four.phy): 18 columns of taxa one, two, three
# (and a fourth record) with gaps ('-' and '.'), N, '?', R, other
# characters, lowercase bases and U. Column by column:
#   xxx: 1, 2, 10 (U is T)    xxy: 3, 5 (lowercase), 12    yxx: 14
#   xyx: 4, 6                 xyz: 13
#   gap: 7, 9 ('.'), 17 (gap before N)    ambiguous: 8 (N), 11 (R), 16 (?),
#   18 (N before '*')          other: 15 (X)
# In blocks of six columns: 1-6, 7-12, 13-18.

fixture <- function(name) test_path("fixtures", name)
sequences <- c(one = "ACGTac-NTURAGCAA-N", two = "ACGAag-ATTAACAXAN*", three = "ACTTccAA.TAGTAA?AA",
               four = "ACGTACGTACGTACGTAC")
blocks_of_six <- data.frame(
  block = 1:3,
  nXXX = c(2, 1, 0), nXXY = c(2, 1, 0), nYXX = c(0, 0, 1), nXYX = c(2, 0, 0), nXYZ = c(0, 0, 1),
  skippedGap = c(0, 2, 1), skippedAmbiguous = c(0, 2, 2), skippedOther = c(0, 0, 1))

test_that("every source of the fixture gives the counts worked out by hand", {
  gz <- tempfile(fileext = ".fa.gz")
  connection <- gzfile(gz, "w")
  writeLines(readLines(fixture("four.fa")), connection)
  close(connection)
  sources <- list(fasta = fixture("four.fa"), phylip = fixture("four.phy"), gzip = gz,
                  sequences = sequences, spaced = gsub("(.{5})", "\\1 \n", sequences))
  for (name in names(sources)) {
    counted <- tarnwick_count(sources[[name]])
    expect_s3_class(counted, "tarnwick_count")
    expect_identical(counted$taxa, c("one", "two", "three"), label = name)
    expect_identical(counted$counts, fixture_counts, label = name)
    # A file also counts the skip reasons of genome inputs (none here).
    expect_identical(counted$skipped[names(fixture_skipped)], fixture_skipped, label = name)
    expect_true(all(counted$skipped[setdiff(names(counted$skipped), names(fixture_skipped))] == 0))
    expect_null(counted$blocks, label = name)
  }
})

test_that("blocks of six columns are counted block by block", {
  for (x in list(fixture("four.fa"), sequences)) {
    counted <- tarnwick_count(x, block = 6)
    expect_equal(counted$blocks[names(blocks_of_six)], blocks_of_six)
    expect_identical(counted$counts, fixture_counts)
  }
})

test_that("the default blocks of sequences are the library's, as a file's and Python's", {
  # 1050 columns: the library's 100 blocks of 10 or 11 columns, not blocks
  # of ceiling(1050 / 100) = 11 columns (96 of them).
  set.seed(4)
  one <- paste(sample(c("A", "C", "G", "T"), 1050, replace = TRUE), collapse = "")
  three <- c(a = one, b = one, c = one)
  counted <- tarnwick_count(three, block = "default")
  expect_identical(nrow(counted$blocks), 100L)
  sizes <- rowSums(counted$blocks[c("nXXX", "nXXY", "nYXX", "nXYX", "nXYZ")])
  expect_true(all(sizes %in% c(10, 11)))
  path <- tempfile(fileext = ".fa")
  on.exit(unlink(path))
  writeLines(paste0(">", names(three), "\n", three), path)
  expect_identical(nrow(tarnwick_count(path, block = "default")$blocks), 100L)
})

test_that("a file's blocks carry their place on the first taxon, in BED", {
  counted <- tarnwick_count(fixture("four.fa"), block = 6)
  # one has a gap at column 7 (and none in 1-6): its positions 0-6, 6-11, 11-16.
  expect_identical(counted$blocks$chrom, rep("one", 3))
  expect_equal(counted$blocks$start, c(0, 6, 11))
  expect_equal(counted$blocks$end, c(6, 11, 16))
  expect_equal(counted$blocks$usable, c(6, 2, 2))
})

test_that("a MAF counts in blocks of bases, its regions and samples as the command line's", {
  maf <- test_path("fixtures", "blocks.maf")
  skip_if_not(file.exists(maf), "no MAF fixture")
  counted <- tarnwick_count(maf, taxa = c("hg", "pt", "gg"), block_size = "50bp")
  expect_equal(unname(counted$counts), c(9, 2, 1, 2, 1))
  expect_equal(counted$skipped[["missingSpecies"]], 4)
  expect_equal(counted$skipped[["paralog"]], 3)
  expect_identical(counted$blocks$chrom, c("chr1", "chr1", "chr2"))
  expect_equal(counted$blocks$start, c(10, 75, 0))
  expect_equal(counted$blocks$end, c(43, 80, 4))
  expect_warning(region <- tarnwick_count(maf, taxa = c("hg", "pt", "gg"), region = "chr1:15-42"),
                 "has no index")
  expect_equal(unname(region$counts), c(3, 0, 0, 1, 0))
  samples <- tempfile()
  writeLines(c("hg human", "pt chimp", "gg gorilla"), samples)
  expect_equal(unname(tarnwick_count(maf, samples = samples)$counts), c(9, 2, 1, 2, 1))
  expect_error(tarnwick_count(maf, taxa = c("hg", "pt", "xx")), "no block holds species 'xx'",
               class = "tarnwick_bad_data")
  expect_error(tarnwick_count(maf, block_size = "5Gb"), "block_size = '5Gb'",
               class = "tarnwick_bad_argument")
  expect_error(tarnwick_count(c("A", "C", "G"), region = "chr1"), "apply to a file")
})

test_that("taxa choose and order three records; swapping 1 and 2 swaps yxx and xyx", {
  swapped <- fixture_counts[c("nXXX", "nXXY", "nXYX", "nYXX", "nXYZ")]
  names(swapped) <- names(fixture_counts)
  for (x in list(fixture("four.fa"), fixture("four.phy"), sequences)) {
    counted <- tarnwick_count(x, taxa = c("two", "one", "three"))
    expect_identical(counted$taxa, c("two", "one", "three"))
    expect_identical(counted$counts, swapped)
  }
})

test_that("an ape DNAbin alignment counts as its letters do", {
  skip_if_not_installed("ape")
  letters <- c(a = "ACGTACGTAAGGTTCCNN--ACG", b = "ACGAACGTAAGCTTCGNA--ACT",
               c = "ACGTTCGAAAGGATCCAA-AAGG")
  matrix <- do.call(rbind, strsplit(letters, ""))
  expected <- tarnwick_count(letters)
  expect_identical(tarnwick_count(ape::as.DNAbin(matrix)), expected)
  expect_identical(tarnwick_count(ape::as.DNAbin(strsplit(letters, ""))), expected)
})

test_that("as.data.frame gives the rows of the command line's table", {
  table <- as.data.frame(tarnwick_count(fixture("four.fa"), block = 6))
  expect_identical(names(table), c("taxon1", "taxon2", "taxon3", "block", "nXXX", "nXXY", "nYXX",
                                   "nXYX", "nXYZ", "skippedGap", "skippedAmbiguous", "skippedOther",
                                   "chrom", "start", "end", "usable", "skippedMissingSpecies",
                                   "skippedParalog", "skippedIndel", "skippedSymbolic",
                                   "skippedFiltered", "skippedNoCalledAllele",
                                   "skippedNotCallable"))
  expect_identical(table$block, c("1", "2", "3", "total"))
  expect_identical(unlist(table[4, 5:9]), fixture_counts)
  expect_output(print(tarnwick_count(fixture("four.fa"))), "((one, two), three)", fixed = TRUE)
})

test_that("alignments that cannot be counted stop with the cause", {
  unequal <- tempfile(fileext = ".fa")
  writeLines(c(">a", "ACGT", ">b", "ACG", ">c", "ACGT"), unequal)
  two <- tempfile(fileext = ".fa")
  writeLines(c(">a", "ACGT", ">b", "ACGT"), two)
  cases <- list(
    list(quote(tarnwick_count(unequal)), "tarnwick_bad_data", "\\bb\\b"),
    list(quote(tarnwick_count(two)), "tarnwick_bad_data", "three"),
    list(quote(tarnwick_count(fixture("four.fa"), taxa = c("one", "two", "five"))),
         "tarnwick_bad_data", "five"),
    list(quote(tarnwick_count(c("ACGT", "ACG", "ACGT"))), "tarnwick_bad_data",
         "sequence 2 has 3 bases, sequence 1 4"),
    list(quote(tarnwick_count(c("NNNN", "ACGT", "ACGT"))), "tarnwick_bad_data", "column"),
    list(quote(tarnwick_count(file.path(tempdir(), "no-such-file.fa"))), "tarnwick_file_error",
         "no-such-file"),
    list(quote(tarnwick_count(sequences, taxa = c("one", "two"))), "tarnwick_bad_argument",
         "taxa must be NULL, three names"),
    list(quote(tarnwick_count(fixture("four.fa"), taxa = c("one", "two", "three", "four"))),
         "tarnwick_bad_argument", "taxa must be NULL, three names"),
    list(quote(tarnwick_count(fixture("four.fa"), taxa = c("one", "two", "three,four"))),
         "tarnwick_bad_argument", "taxa must be NULL, three names"),
    list(quote(tarnwick_count(sequences, block = 0)), "tarnwick_bad_argument", "block must be"),
    list(quote(tarnwick_count(sequences, block = "locus")), "tarnwick_bad_argument", "multi-locus"),
    list(quote(tarnwick_count(42)), "tarnwick_bad_argument", "x must be the path")
  )
  for (case in cases) {
    error <- tryCatch(eval(case[[1]]), error = function(e) e)
    label <- deparse(case[[1]])
    expect_s3_class(error, case[[2]])
    expect_match(conditionMessage(error), case[[3]], label = label)
  }
})

# The command line and the package call one inference library: on the bundled
# alignment their counts are equal and their fits agree to the last digit
# the command line writes. TARNWICK_CLI names the command line (the CMake
# tests set it); elsewhere, as in R CMD check, there is none to compare with.
test_that("count and fit agree with the command line's output on the same fixture", {
  cli <- Sys.getenv("TARNWICK_CLI")
  skip_if(!nzchar(cli) || !file.exists(cli), "no command line to compare with (TARNWICK_CLI)")
  path <- system.file("extdata", "three_taxa.fa.gz", package = "tarnwick")
  read_tsv <- function(lines) utils::read.delim(text = lines, colClasses = "character")

  counted <- read_tsv(system2(cli, c("count", shQuote(path), "--block-length", "5000"),
                              stdout = TRUE))
  mine <- as.data.frame(tarnwick_count(path, block = 5000))
  expect_identical(names(counted), names(mine))
  for (column in names(counted)) {
    expect_identical(counted[[column]], as.character(mine[[column]]), label = column)
  }

  fitted <- read_tsv(system2(cli, c("fit", shQuote(path), "--format", "tsv"), stdout = TRUE,
                             stderr = FALSE))
  fit <- tarnwick_fit(path)
  expect_equal(as.numeric(unlist(fitted[c("nXXX", "nXXY", "nYXX", "nXYX", "nXYZ")])),
               unname(fit$counts))
  p <- fit$parameters
  for (name in p$name) {
    for (field in c("", "_se_wald", "_se_jackknife", "_profile_lower", "_profile_upper")) {
      column <- paste0(name, field)
      theirs <- suppressWarnings(as.numeric(fitted[[column]]))
      ours <- p[name, if (nzchar(field)) substring(field, 2L) else "estimate"]
      expect_equal(theirs, ours, tolerance = 1e-15, label = column)
    }
  }
  expect_equal(as.numeric(fitted$loglik), fit$loglik, tolerance = 1e-15)
  expect_equal(as.numeric(fitted$symmetry_p), fit$symmetry$p, tolerance = 1e-15)
  # print(fit) is the command line's default output for the same data.
  expect_identical(capture.output(print(fit)),
                   system2(cli, c("fit", shQuote(path)), stdout = TRUE, stderr = FALSE))
})
