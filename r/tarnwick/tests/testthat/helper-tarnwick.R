# Shared by the tests: the golden table of the module, child R processes,
# exact bits of doubles, the counts of the hand-worked fixture.

# The bits of each double, as 16 hexadecimal digits (sign, exponent and
# mantissa; NaN payloads included).
double_bits <- function(x) {
  bytes <- writeBin(as.double(x), raw(), size = 8L, endian = "big")
  vapply(split(bytes, rep(seq_along(x), each = 8L)), function(b) paste(as.character(b), collapse = ""),
         "", USE.NAMES = FALSE)
}

# A double from one field of the golden table: a C99 hexadecimal float,
# inf, -inf, or nan(PAYLOAD) with an optional sign, payload and all.
golden_double <- function(text) {
  nan <- regmatches(text, regexec("^(-?)nan\\(0x([0-9a-f]+)\\)$", text))[[1L]]
  if (length(nan) == 3L) {
    hex <- paste0(if (nzchar(nan[[2L]])) "fff" else "7ff", formatC(nan[[3L]], width = 13, flag = "0"))
    hex <- gsub(" ", "0", hex)
    bytes <- as.raw(strtoi(substring(hex, seq(1L, 15L, 2L), seq(2L, 16L, 2L)), 16L))
    return(readBin(bytes, "double", size = 8L, endian = "big"))
  }
  switch(text, inf = Inf, "-inf" = -Inf, as.numeric(text))
}

# The golden table copied into the source package when it is assembled (its
# rows: "probs" four parameters then five probabilities; "sim" seed, branch
# length, ancestral and simulated codes, one digit a site).
golden_rows <- function(kind) {
  path <- test_path("golden_table.txt")
  skip_if_not(file.exists(path), "the golden table is copied in by scripts/r-package")
  lines <- readLines(path)
  lines <- sub("\\s*#.*$", "", lines[startsWith(lines, paste0(kind, " "))])
  lapply(strsplit(lines, "\\s+"), `[`, -1L)
}

# Runs `code` in a fresh R process that has the package's library on its
# path; returns its standard output and standard error as lines.
run_child <- function(code) {
  script <- tempfile(fileext = ".R")
  writeLines(code, script)
  out <- tempfile()
  err <- tempfile()
  on.exit(unlink(c(script, out, err)))
  libraries <- paste(.libPaths(), collapse = .Platform$path.sep)
  saved <- Sys.getenv("R_LIBS", unset = NA)
  Sys.setenv(R_LIBS = libraries)
  on.exit(if (is.na(saved)) Sys.unsetenv("R_LIBS") else Sys.setenv(R_LIBS = saved), add = TRUE)
  status <- system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", shQuote(script)),
                    stdout = out, stderr = err)
  list(status = status, stdout = readLines(out), stderr = readLines(err))
}

# The module's own entry tripleProb called through .C on each row of
# `parameters` (a matrix of four columns), in a child R process so that its
# trace lines (three per call) go to the child's standard output: the five
# results of each row, bits and all, and the lines the child printed.
direct_triple_prob <- function(parameters) {
  input <- tempfile(fileext = ".rds")
  output <- tempfile(fileext = ".rds")
  on.exit(unlink(c(input, output)))
  saveRDS(parameters, input)
  child <- run_child(c(
    "library(tarnwick)",
    sprintf("parameters <- readRDS(%s)", deparse(input)),
    "results <- t(apply(parameters, 1L, function(p) {",
    "  r <- .C('tripleProb', p[1], p[2], p[3], p[4], double(1), double(1), double(1),",
    "          double(1), double(1), NAOK = TRUE, PACKAGE = 'tarnwick')",
    "  unlist(r[5:9])",
    "}))",
    sprintf("saveRDS(results, %s)", deparse(output))))
  if (child$status != 0L) {
    stop("the child R process failed:\n", paste(child$stderr, collapse = "\n"))
  }
  list(results = readRDS(output), stdout = child$stdout)
}

# The module's trace lines among `lines`.
trace_lines <- function(lines) {
  grep("^P [-0-9.]+ [-0-9.]+ [-0-9.]+ [-0-9.]+ [01] ", lines, value = TRUE)
}

# The five class counts of the hand-worked fixture, and its blocks of six
# columns (see fixtures/four.fa).
fixture_counts <- c(nXXX = 3L, nXXY = 3L, nYXX = 1L, nXYX = 2L, nXYZ = 1L)
fixture_skipped <- c(gap = 3L, ambiguous = 4L, other = 1L)
