# What an R user expects of the package: whole numbers as integers, the
# arguments named as R spells them, every caveat of the library as a
# warning, every skip reason shown, one rule for taxa, and each option
# reaching the library.

scan_path <- function() system.file("extdata", "scan_example.maf.gz", package = "tarnwick")

test_that("a scan's coordinates, flags and counts are integers and write without exponents", {
  rows <- tarnwick_scan(scan_path(), window = 100000)
  for (name in c("start", "end", "short", "sites", "skipped", "nXXX", "nXYZ", "t12_weak")) {
    expect_type(rows[[name]], "integer")
  }
  expect_type(rows$tau, "double")
  expect_identical(rows$end[1:2], c(100000L, 200000L))
  written <- utils::capture.output(utils::write.table(rows[, c("chrom", "start", "end")],
                                                      sep = "\t", quote = FALSE,
                                                      row.names = FALSE, col.names = FALSE))
  expect_identical(written[[1L]], "chr1\t0\t100000")
  expect_identical(attr(rows, "genome")$sites, 600000L)
})

test_that("whole doubles stay doubles where one is missing or beyond R's integers", {
  expect_identical(whole_integers(c(a = 1, b = 2)), c(a = 1L, b = 2L))
  expect_identical(whole_integers(c(1, NA)), c(1, NA))
  expect_identical(whole_integers(c(1, 3e9)), c(1, 3e9))
  expect_identical(whole_integers(c(1, 2.5)), c(1, 2.5))
})

test_that("a count's blocks carry integer coordinates", {
  counted <- tarnwick_count(scan_path(), block_size = "100kb")
  expect_type(counted$blocks$start, "integer")
  expect_type(counted$blocks$usable, "integer")
  expect_identical(counted$blocks$end[[1L]], 100000L)
})

test_that("the library's refusals name the argument as R spells it", {
  cases <- list(
    list(quote(tarnwick_scan(scan_path(), window = "20 kb")), "window = '20 kb': not a length"),
    list(quote(tarnwick_scan(scan_path(), window = "20kb", region = "chr1:5-1")),
         "region = 'chr1:5-1'"),
    list(quote(tarnwick_count(scan_path(), block_size = "1 kb")), "block_size = '1 kb'")
  )
  for (case in cases) {
    error <- expect_error(eval(case[[1L]]), class = "tarnwick_bad_argument")
    expect_match(conditionMessage(error), case[[2L]], fixed = TRUE)
    expect_false(grepl("--", conditionMessage(error), fixed = TRUE))
  }
})

test_that("few blocks warn that the jackknife is unsteady, in R's spelling", {
  expect_warning(tarnwick_fit(scan_path(), block_size = "100kb"),
                 "only 6 blocks feed the jackknife.*block_size = '1Mb'")
  expect_no_warning(tarnwick_fit(scan_path(), block_size = "30kb"))
})

test_that("print shows every reason a variant-call file's sites were skipped", {
  counted <- tarnwick_count(test_path("fixtures", "calls.vcf"),
                            samples = test_path("fixtures", "calls_samples.tsv"),
                            taxa = c("A", "B", "C"))
  shown <- paste(utils::capture.output(print(counted)), collapse = "\n")
  expect_match(shown, "1 indel, 1 symbolic, 1 filtered, 1 no called allele", fixed = TRUE)
  expect_false(grepl("paralog", shown, fixed = TRUE))
  expect_match(paste(utils::capture.output(print(tarnwick_count(c("AC", "AC", "A-")))),
                     collapse = "\n"), "skipped: 1 with a gap, 0 ambiguous, 0 other$")
})

test_that("taxa may be one comma-separated string, as in Python", {
  three <- c(one = "ACGTACGT", two = "ACGTACGA", three = "ACGAACGT")
  expect_identical(tarnwick_count(three, taxa = "two,one,three")$counts,
                   tarnwick_count(three, taxa = c("two", "one", "three"))$counts)
  expect_error(tarnwick_count(three, taxa = "one,two"), "taxa must be NULL, three names",
               class = "tarnwick_bad_argument")
})

test_that("a window given as a number whose text has an exponent reaches the library", {
  rows <- tarnwick_scan(scan_path(), window = 100000, step = 1e5)
  expect_identical(nrow(rows), 6L)
  expect_identical(rows$end[[1L]] - rows$start[[1L]], 100000L)
})

test_that("print counts outliers strictly below q = 0.05, as it says", {
  rows <- tarnwick_scan(scan_path(), window = 100000)
  rows$tau_q <- c(0.05, 0.01, 0.2, 0.05, 0.5, 0.049)
  rows$D_q <- c(0.05, 0.05, 0.05, 0.05, 0.05, 0.05)
  expect_output(print(rows), "outliers (q < 0.05): tau 2, D 0", fixed = TRUE)
})

test_that("plot passes graphical parameters on to its panels", {
  rows <- tarnwick_scan(scan_path(), window = 100000)
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  seen <- character(0)
  withCallingHandlers(plot(rows, not_a_parameter = 1), warning = function(w) {
    seen <<- c(seen, conditionMessage(w))
    invokeRestart("muffleWarning")
  })
  expect_gte(sum(grepl("not_a_parameter", seen, fixed = TRUE)), 3L)
})

test_that("an interrupt stops a long fit, and the next call runs whole", {
  skip_on_os("windows")
  pid_file <- tempfile()
  script <- tempfile(fileext = ".R")
  out <- tempfile()
  on.exit(unlink(c(pid_file, script, out)))
  writeLines(c(
    "library(tarnwick)",
    "counts <- t(sapply(0:49, function(b) c(9000 + b, 320, 100 + b %% 3, 104, 4)))",
    "colnames(counts) <- c('nXXX', 'nXXY', 'nYXX', 'nXYX', 'nXYZ')",
    sprintf("writeLines(as.character(Sys.getpid()), '%s')", pid_file),
    "result <- tryCatch(tarnwick_fit(counts, bootstrap = 1e8, seed = 1),",
    "                   interrupt = function(e) 'interrupted')",
    "cat(if (is.character(result)) result else 'finished', '\\n')",
    "cat('after', suppressWarnings(tarnwick_fit(counts, bootstrap = 10, seed = 1))$replicates, '\\n')"
  ), script)
  libraries <- paste(.libPaths(), collapse = .Platform$path.sep)
  saved <- Sys.getenv("R_LIBS", unset = NA)
  Sys.setenv(R_LIBS = libraries)
  on.exit(if (is.na(saved)) Sys.unsetenv("R_LIBS") else Sys.setenv(R_LIBS = saved),
          add = TRUE)
  system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", shQuote(script)), stdout = out,
          stderr = out, wait = FALSE)
  for (i in 1:600) {
    if (file.exists(pid_file) && length(readLines(pid_file, warn = FALSE)) == 1L) break
    Sys.sleep(0.1)
  }
  pid <- as.integer(readLines(pid_file))
  on.exit(tools::pskill(pid, tools::SIGKILL), add = TRUE)
  Sys.sleep(1)
  tools::pskill(pid, tools::SIGINT)
  lines <- character(0)
  for (i in 1:600) {
    lines <- trimws(readLines(out, warn = FALSE))
    if (any(startsWith(lines, "after"))) break
    Sys.sleep(0.1)
  }
  expect_identical(lines[nzchar(lines)], c("interrupted", "after 10"))
})

test_that("a scan draws the library's progress line when asked, and none by default here", {
  scan_of <- function(argument) {
    c("library(tarnwick)",
      sprintf("invisible(tarnwick_scan('%s', window = '20kb'%s))", scan_path(), argument))
  }
  asked <- run_child(scan_of(", progress = TRUE"))
  expect_match(paste(asked$stderr, collapse = "\n"), "30 windows")
  quiet <- run_child(scan_of(""))
  expect_identical(quiet$stderr, character(0))
  expect_error(tarnwick_scan(scan_path(), window = "20kb", progress = "yes"), "progress")
})

test_that("a mutation rate and a generation time give the fit in years and individuals", {
  counts <- c(nXXX = 56867, nXXY = 1113, nYXX = 584, nXYX = 655, nXYZ = 11)
  plain <- suppressWarnings(tarnwick_fit(counts, fix = c(thetaInner = 0.01)))
  fit <- suppressWarnings(tarnwick_fit(counts, fix = c(thetaInner = 0.01),
                                       mutation_rate = 1.25e-8, generation_time = 25))
  years <- 25 / 1.25e-8
  tau <- plain$parameters[plain$parameters$name == "tau", ]
  expect_equal(fit$units$estimate[[1L]], tau$estimate * years)
  expect_equal(fit$units$lower[[1L]], tau$trusted_lower * years)
  expect_identical(fit$units$unit, c(rep("years", 3L), rep("individuals", 2L)))
  expect_equal(fit$units$estimate[[5L]], 0.01 / (4 * 1.25e-8))
  expect_output(print(fit), "in years \\(mutation rate 1.25e-08")
  generations <- suppressWarnings(tarnwick_fit(counts, mutation_rate = 1e-8))
  expect_identical(generations$units$quantity, c("tau", "t12", "t12 + tau", "theta"))
  expect_identical(generations$units$unit[[1L]], "generations")
  expect_error(tarnwick_fit(counts, mutation_rate = 0), "mutation_rate = must be",
               class = "tarnwick_bad_argument")
  expect_error(tarnwick_fit(counts, generation_time = 25), "needs mutation_rate")
})
