# The genome scan from R: the library's rows as a data frame, the planted
# regions of the bundled example found, the plot drawn.

example_path <- function() system.file("extdata", "scan_example.maf.gz", package = "tarnwick")

test_that("a scan of the bundled example finds its planted regions and nothing else", {
  scan <- tarnwick_scan(example_path(), window = "20kb", sub_blocks = 10, threads = 2)
  expect_s3_class(scan, "tarnwick_scan")
  expect_equal(nrow(scan), 30L)
  expect_identical(names(scan)[1:3], c("chrom", "start", "end"))
  expect_type(scan$start, "integer")
  expect_true(all(scan$end - scan$start == 20000))
  low_tau <- scan$chrom == "chr1" & scan$start >= 120000 & scan$end <= 160000
  flow <- scan$chrom == "chr2" & scan$start >= 160000 & scan$end <= 200000
  # Gene flow between taxa 2 and 3 makes discordant gene trees too: tau
  # falls there as well as where it was planted low.
  expect_identical(which(scan$tau_q < 0.05), which(low_tau | flow))
  expect_identical(which(scan$D_q < 0.05), which(flow))
  expect_true(all(scan$D[flow] > 0))
  genome <- attr(scan, "genome")
  expect_equal(nrow(genome), 1L)
  expect_equal(genome$sites, sum(scan$sites))
})

test_that("the rows are the same for one thread and eight, and by window sites", {
  one <- tarnwick_scan(example_path(), window = 50000, threads = 1)
  eight <- tarnwick_scan(example_path(), window = "50kb", threads = 8)
  attr(one, "call") <- attr(eight, "call") <- NULL
  expect_identical(one, eight)
  by_sites <- tarnwick_scan(example_path(), window_sites = 40000, region = "chr2")
  expect_true(all(by_sites$chrom == "chr2"))
  expect_equal(by_sites$sites[-nrow(by_sites)], rep(40000, nrow(by_sites) - 1L))
  expect_equal(by_sites$short, c(rep(0, nrow(by_sites) - 1L), 1))
})

test_that("bad arguments are errors that name them", {
  expect_error(tarnwick_scan(example_path()), "window", class = "tarnwick_bad_argument")
  expect_error(tarnwick_scan(example_path(), window = "20kb", sub_blocks = 1), "sub_blocks")
  expect_error(tarnwick_scan(example_path(), window = "20kb", step = "30kb"), "step",
               class = "tarnwick_bad_argument")
  expect_error(tarnwick_scan(file.path(tempdir(), "absent.maf"), window = "20kb"),
               class = "tarnwick_file_error")
})

test_that("a fixed parameter holds in every window, and a bad value is refused by its name", {
  fixed <- tarnwick_scan(example_path(), window = "100kb", theta = 0.02, threads = 2)
  expect_equal(fixed$theta, rep(0.02, nrow(fixed)))
  expect_equal(fixed$theta_root, rep(0.02, nrow(fixed)))
  expect_equal(attr(fixed, "genome")$theta, 0.02)
  expect_true(all(is.na(fixed$theta_lower)))
  expect_true(all(is.finite(fixed$ils)))
  # With two thetas, theta_root holds thetaRoot.
  rooted <- tarnwick_scan(example_path(), window = "100kb", fix = c(thetaRoot = 0.015),
                          threads = 2)
  expect_equal(rooted$theta_root, rep(0.015, nrow(rooted)))
  expect_equal(attr(rooted, "genome")$theta_root, 0.015)
  expect_error(tarnwick_scan(example_path(), window = "100kb", theta = -1),
               "not theta = -1", fixed = TRUE, class = "tarnwick_bad_argument")
  expect_error(tarnwick_scan(example_path(), window = "100kb", fix = c(tau = -0.5)),
               "not tau = -0.5", fixed = TRUE, class = "tarnwick_bad_argument")
  expect_error(tarnwick_scan(example_path(), window = "100kb", theta = 0.01, fix = c(tau = 1)),
               "not theta and tau", class = "tarnwick_bad_argument")
})

test_that("the plot of a scan is drawn to a PNG", {
  scan <- tarnwick_scan(example_path(), window = "20kb", threads = 2)
  png_path <- tempfile(fileext = ".png")
  grDevices::png(png_path, width = 900, height = 700)
  plot(scan)
  grDevices::dev.off()
  expect_gt(file.size(png_path), 5000)
  expect_output(print(scan), "30 windows on 2 chromosome")
})

test_that("the plot passes graphical parameters on, titles the taxa and leaves gaps", {
  scan <- tarnwick_scan(example_path(), window = "20kb", taxa = c("human", "chimp", "gorilla"),
                        threads = 2)
  # The text an uncompressed PDF of the plot holds (kerned words split).
  drawn <- function(...) {
    path <- tempfile(fileext = ".pdf")
    grDevices::pdf(path, compress = FALSE)
    plot(...)
    grDevices::dev.off()
    rawToChar(readBin(path, "raw", file.size(path)))
  }
  has <- function(text, part) grepl(part, text, fixed = TRUE, useBytes = TRUE)
  # Windows without a row: a gap in the line, not a zero.
  holed <- scan[!(scan$chrom == "chr1" & scan$start == 100000), ]
  attributes(holed)[c("taxa", "genome")] <- attributes(scan)[c("taxa", "genome")]
  text <- drawn(holed, xlim = c(0, 0.2), cex = 0.5)
  expect_true(has(text, "gorilla"))
  expect_true(has(text, "(0.20)"))
  expect_false(has(text, "(0.25)"))
  expect_true(has(text, "eakly identified"))
  expect_true(has(drawn(holed, main = "Apes"), "(Apes)"))
  # col reaches the windows' estimates (drawn in that colour), not only plot().
  expect_true(has(drawn(holed, col = "#00FF00"), "0.000 1.000 0.000 SCN"))
  expect_false(has(drawn(holed), "0.000 1.000 0.000 SCN"))
  expect_identical(tarnwick:::scan_segments(data.frame(start = c(0, 10, 30), end = c(10, 20, 40))),
                   c(1L, 2L, NA, 3L))
})

test_that("a field without any value is drawn without a warning, and no windows are refused", {
  scan <- tarnwick_scan(example_path(), window = "100kb", threads = 2)
  for (field in c("tau", "D", "ils", "t12")) {
    expect_no_warning(limits <- tarnwick:::panel_limits(field, rep(NA_real_, 6)))
    expect_true(all(is.finite(limits)) && limits[1] < limits[2], label = field)
  }
  empty <- scan
  empty[c("tau", "tau_lower", "tau_upper", "D", "D_lower", "D_upper")] <- NA_real_
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  expect_no_warning(plot(empty, fields = c("tau", "ils", "D", "t12")))
  expect_error(plot(scan[0, ]), "no windows", class = "tarnwick_bad_argument")
})

test_that("print of a subset counts the statuses and outliers of its own rows and columns", {
  scan <- tarnwick_scan(example_path(), window = "20kb", sub_blocks = 10, threads = 2)
  expect_output(print(scan), "600,000 sites", fixed = TRUE)
  boundary <- scan[scan$status == "boundary", ]
  expect_gt(nrow(boundary), 0L)
  shown <- capture.output(print(boundary))
  expect_match(shown, sprintf("^windows: fitted 0, boundary %d,", nrow(boundary)), all = FALSE)
  flagged <- scan[which(scan$tau_q < 0.05), ]
  expect_match(capture.output(print(flagged)),
               sprintf("^outliers \\(q < 0.05\\): tau %d, D %d$", nrow(flagged),
                       sum(flagged$D_q < 0.05)), all = FALSE)
  # Columns without the statuses or the q-values have none to count.
  shown <- capture.output(print(scan[, c("chrom", "start", "end", "tau")]))
  expect_false(any(grepl("^windows:|^outliers", shown)))
  expect_match(shown, "^tarnwick scan: 30 windows on 2 chromosome", all = FALSE)
})


test_that("a scan's unit columns are its own columns times their factor", {
  plain <- tarnwick_scan(example_path(), window = 100000, threads = 2)
  rate <- 1.25e-8
  size <- 1 / (4 * rate)
  for (generation in list(25, NULL)) {
    units <- tarnwick_scan(example_path(), window = 100000, threads = 2, mutation_rate = rate,
                           generation_time = generation)
    unit <- if (is.null(generation)) "_generations" else "_years"
    time <- (if (is.null(generation)) 1 else generation) / rate
    cases <- list(list(paste0("tau", unit), "tau", time), list(paste0("t12", unit), "t12", time),
                  list("ne", "theta", size), list("ne_root", "theta_root", size))
    for (case in cases) {
      for (end in c("", "_lower", "_upper")) {
        expect_equal(units[[paste0(case[[1]], end)]], plain[[paste0(case[[2]], end)]] * case[[3]],
                     tolerance = 1e-12, label = paste0(case[[1]], end))
      }
    }
    expect_equal(units[[paste0("root_age", unit)]], (plain$tau + plain$t12) * time,
                 tolerance = 1e-12)
    expect_true(all(is.na(units[[paste0("root_age", unit, "_upper")]])))
    # The columns without units are kept as they are.
    columns <- function(x) lapply(stats::setNames(names(plain), names(plain)), function(n) x[[n]])
    expect_identical(columns(units), columns(plain))
  }
  expect_false("ne" %in% names(plain))
  expect_error(tarnwick_scan(example_path(), window = 100000, generation_time = 25),
               "generation_time needs mutation_rate")
  expect_error(tarnwick_scan(example_path(), window = 100000, mutation_rate = -1),
               "mutation_rate", class = "tarnwick_bad_argument")
})

test_that("a scan by the full likelihood of loci fits each window from its loci", {
  # The region of an unindexed file is read through, with a warning.
  loci <- suppressWarnings(tarnwick_scan(example_path(), window = "100kb",
                                         region = "chr1:1-200000", likelihood = "loci",
                                         threads = 2))
  sites <- suppressWarnings(tarnwick_scan(example_path(), window = "100kb",
                                          region = "chr1:1-200000", threads = 2))
  expect_equal(nrow(loci), 2L)
  expect_equal(loci$sites, sites$sites)
  expect_equal(loci$D, sites$D)
  expect_true(all(loci$interval == "loci"))
  expect_true(all(is.finite(loci$theta) & is.finite(loci$t12)))
  expect_true(all(is.na(loci$loglik_12)))
  expect_true(all(grepl("rootings", loci$notes)))
  expect_error(tarnwick_scan(example_path(), window = "100kb", locus_length = "1kb"),
               "locus_length")
  expect_error(tarnwick_scan(example_path(), window = "100kb", likelihood = "genes"),
               "likelihood")
})
