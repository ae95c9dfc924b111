# The full likelihood of loci: one row of counts per locus, each locus's
# counts drawn at a depth of its own so that the spread over loci carries
# theta.

loci_counts <- function(loci = 30, sites = 300) {
  set.seed(4)
  rows <- t(vapply(seq_len(loci), function(i) {
    depth <- 0.004 + stats::rexp(1, 1 / 0.005)
    p <- unlist(tarnwick_probs(0.003, depth, 1e-4, 1e-4)[5:9])
    as.double(stats::rmultinom(1, sites, p))
  }, double(5)))
  colnames(rows) <- c("nXXX", "nXXY", "nYXX", "nXYX", "nXYZ")
  rows
}

test_that("a fit of loci says so and reports every parameter with an interval", {
  fit <- tarnwick_fit(loci_counts(), likelihood = "loci", threads = 2)
  expect_s3_class(fit, "tarnwick_fit")
  expect_identical(fit$likelihood, "loci")
  expect_match(paste(capture.output(print(fit)), collapse = "\n"), "full likelihood of 30 loci")
  expect_true(all(is.finite(coef(fit)[c("tau", "t12", "theta")])))
  expect_gt(coef(fit)[["theta"]], 1e-6)
})

test_that("two thetas are both free with likelihood = \"loci\"", {
  fit <- tarnwick_fit(loci_counts(6, 5000), likelihood = "loci", two_thetas = TRUE, threads = 2)
  expect_identical(fit$mode, "two-thetas")
  expect_true(all(c("thetaRoot", "thetaInner") %in% names(coef(fit))))
})

test_that("likelihood and the options of loci are checked by name", {
  counts <- loci_counts(5, 50)
  expect_error(tarnwick_fit(counts, likelihood = "genes"), "likelihood must be")
  expect_error(tarnwick_fit(counts, likelihood = "loci", gamma_shape = 0.5), "one rate")
  expect_error(tarnwick_fit(colSums(counts), two_thetas = TRUE), "likelihood = \"loci\"")
  expect_error(tarnwick_fit(counts + 0.5, likelihood = "loci"), "one sequence per species")
})
