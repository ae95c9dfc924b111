# tarnwick_fit and its methods. Noise-free counts n p(theta) recover the
# parameters; the methods agree with the fit's own fields and with each
# other; the modes choose the free parameters.

noise_free <- function(tau, t12, thetaRoot, thetaInner, sites = 1e12) {
  p <- tarnwick_probs(tau, t12, thetaRoot, thetaInner)
  stats::setNames(round(sites * unlist(p[5:9], use.names = FALSE)),
                  c("nXXX", "nXXY", "nYXX", "nXYX", "nXYZ"))
}

bundled <- function() system.file("extdata", "three_taxa.fa.gz", package = "tarnwick")

test_that("noise-free counts give back the parameters with a zero deviance", {
  truths <- rbind(c(tau = 0.002, t12 = 0.006, theta = 0.004), c(0.01, 0.01, 0.01),
                  c(0.3, 0.1, 0.2), c(1, 0.5, 0.5))
  for (i in seq_len(nrow(truths))) {
    truth <- truths[i, ]
    fit <- tarnwick_fit(noise_free(truth[[1]], truth[[2]], truth[[3]], truth[[3]]))
    expect_identical(fit$mode, "one-theta")
    expect_equal(coef(fit)[c("tau", "t12", "theta")], truth, tolerance = 1e-6, label = i)
    expect_equal(fit$parameters["m12", "estimate"], truth[[2]] + truth[[3]] / 2, tolerance = 1e-6)
    expect_lt(fit$deviance, 1e-6)
    # Against the saturated fit of five classes (four free frequencies).
    expect_identical(fit$df, 1)
  }
})

test_that("more sites leave the estimates and shrink the Wald errors as 1 / sqrt(k)", {
  counts <- noise_free(0.01, 0.01, 0.01, 0.01, sites = 1e5)
  small <- tarnwick_fit(counts)
  large <- tarnwick_fit(counts * 16)
  expect_equal(coef(large), coef(small), tolerance = 1e-8)
  expect_equal(large$parameters$se_wald * 4, small$parameters$se_wald, tolerance = 1e-6)
})

test_that("swapping taxa 1 and 2 leaves the estimates and flips D", {
  counts <- c(nXXX = 46732, nXXY = 1693, nYXX = 737, nXYX = 667, nXYZ = 38)
  swapped <- counts[c("nXXX", "nXXY", "nXYX", "nYXX", "nXYZ")]
  names(swapped) <- names(counts)
  fit <- tarnwick_fit(counts)
  mirrored <- tarnwick_fit(swapped)
  expect_equal(coef(mirrored), coef(fit), tolerance = 1e-10)
  expect_equal(mirrored$symmetry$D, -fit$symmetry$D)
  expect_equal(mirrored$symmetry$p, fit$symmetry$p)
})

test_that("coef, vcov, confint, logLik and AIC agree with the fit's fields", {
  fit <- tarnwick_fit(bundled())
  p <- fit$parameters
  free <- p$name[p$free]
  expect_identical(free, c("tau", "m12", "t12", "theta"))
  expect_identical(names(coef(fit)), free)
  expect_identical(unname(coef(fit)), p$estimate[p$free])
  expect_equal(unname(sqrt(diag(vcov(fit)))), p$se_wald[p$free])
  expect_equal(vcov(fit), t(vcov(fit)))
  for (method in c("wald", "jackknife", "profile")) {
    ends <- confint(fit, method = method)
    expect_identical(rownames(ends), free)
    expect_identical(colnames(ends), c("2.5 %", "97.5 %"))
    expect_identical(unname(ends[, 1]), p[free, paste0(method, "_lower")], label = method)
    narrower <- confint(fit, "tau", level = 0.5, method = method)
    expect_gt(narrower[1, 1], ends["tau", 1])
    expect_lt(narrower[1, 2], ends["tau", 2])
  }
  trusted <- confint(fit)
  expect_identical(unname(trusted[, 1]), p[free, "trusted_lower"])
  expect_identical(unname(attr(trusted, "method")), p[free, "trusted_method"])
  ll <- logLik(fit)
  expect_identical(as.numeric(ll), fit$loglik)
  expect_identical(attr(ll, "df"), 3L)
  expect_equal(AIC(fit), -2 * fit$loglik + 6)
  expect_identical(nobs(fit), fit$sites)
  expect_true(all(c("tau", "m12") %in% p$name[!p$weak]))
  expect_output(print(fit), "tau")
  expect_output(print(summary(fit)), "tau = 0: likelihood ratio")
  expect_identical(capture.output(print(summary(fit))), capture.output(print(fit)))
})

test_that("theta and fix choose the free parameters", {
  counts <- noise_free(0.01, 0.01, 0.01, 0.02)
  modes <- list(
    list(fit = tarnwick_fit(counts, theta = 0.01), mode = "fixed-theta",
         names = c("tau", "m12", "t12", "theta"), fixed = "theta"),
    list(fit = tarnwick_fit(counts, fix = c(thetaInner = 0.02)), mode = "fixed-thetaInner",
         names = c("tau", "m12", "t12", "thetaRoot", "thetaInner"), fixed = "thetaInner"),
    list(fit = tarnwick_fit(counts, fix = c(thetaRoot = 0.01)), mode = "fixed-thetaRoot",
         names = c("tau", "m12", "t12", "thetaRoot", "thetaInner"), fixed = "thetaRoot"),
    list(fit = tarnwick_fit(counts, fix = c(tau = 0.01)), mode = "fixed-tau",
         names = c("tau", "m12", "t12", "thetaRoot", "thetaInner"), fixed = "tau"))
  for (m in modes) {
    expect_identical(m$fit$mode, m$mode)
    expect_identical(m$fit$parameters$name, m$names, label = m$mode)
    expect_false(m$fit$parameters[m$fixed, "free"], label = m$mode)
    expect_false(m$fixed %in% names(coef(m$fit)), label = m$mode)
  }
  exact <- tarnwick_fit(counts, fix = c(thetaInner = 0.02))
  expect_equal(coef(exact)[c("tau", "t12", "thetaRoot")], c(tau = 0.01, t12 = 0.01, thetaRoot = 0.01),
               tolerance = 1e-6)
})

test_that("the bootstrap repeats itself for one seed and needs one", {
  path <- bundled()
  a <- tarnwick_fit(path, bootstrap = 20, seed = 5)
  expect_identical(a$replicates, 20)
  expect_identical(tarnwick_fit(path, bootstrap = 20, seed = 5)$parameters, a$parameters)
  expect_false(identical(tarnwick_fit(path, bootstrap = 20, seed = 6)$parameters$se_bootstrap,
                         a$parameters$se_bootstrap))
  expect_error(tarnwick_fit(path, bootstrap = 20), "bootstrap needs a seed")
  none <- tarnwick_fit(path, bootstrap = 0)
  expect_identical(none$replicates, 0)
  expect_identical(none$parameters, tarnwick_fit(path)$parameters)
})

test_that("an alignment fits as its counts do", {
  path <- bundled()
  expect_identical(tarnwick_fit(path)$parameters,
                   tarnwick_fit(tarnwick_count(path, block = "default"))$parameters)
})

test_that("plot draws the profile curves into a file device", {
  file <- tempfile(fileext = ".png")
  grDevices::png(file, width = 900, height = 600)
  fit <- tarnwick_fit(bundled())
  expect_invisible(plot(fit, points = 41))
  grDevices::dev.off()
  # The curve is the library's profile: 0 at the estimate, rising away from it.
  tau <- fit$parameters["tau", "estimate"]
  deviance <- tarnwick:::profile_deviance(fit, "tau", tau * c(0.9, 1, 1.1))
  expect_equal(deviance[[2]], 0, tolerance = 1e-6)
  expect_true(all(deviance[c(1, 3)] > 0))
  expect_gt(file.size(file), 1000)
  signature <- readBin(file, "raw", 8L)
  expect_identical(signature, as.raw(c(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a)))
})

test_that("a fit is quiet unless asked", {
  code <- "f <- tarnwick::tarnwick_fit(c(nXXX = 9000, nXXY = 400, nYXX = 130, nXYX = 150, nXYZ = 20)%s)"
  quiet <- run_child(sprintf(code, ""))
  expect_identical(quiet$status, 0L)
  expect_length(trace_lines(c(quiet$stdout, quiet$stderr)), 0L)
  traced <- run_child(sprintf(code, ", trace = TRUE"))
  expect_gt(length(trace_lines(traced$stdout)), 0L)
})

test_that("bad arguments stop with a message naming them", {
  counts <- c(nXXX = 9000, nXXY = 400, nYXX = 130, nXYX = 150, nXYZ = 20)
  cases <- list(
    list(quote(tarnwick_fit(counts, theta = 0.01, fix = c(tau = 0.1))), "fit fixes at most one parameter, not theta and tau"),
    list(quote(tarnwick_fit(counts, fix = c(tau = 0.1, t12 = 0.2))), "fix must be one named number"),
    list(quote(tarnwick_fit(counts, fix = 0.1)), "fix must be one named number"),
    list(quote(tarnwick_fit(counts, fix = c(m12 = 0.1))), "fix names \"m12\""),
    list(quote(tarnwick_fit(counts[1:4])), "counts must be the five counts"),
    list(quote(tarnwick_fit(c(counts[1:4], nXYZ = -1))), "finite numbers, at least 0"),
    list(quote(tarnwick_fit(counts, blocks = 10)), "block and taxa apply to an alignment"),
    list(quote(tarnwick_fit(counts, block = 10)), "block and taxa apply to an alignment"),
    list(quote(tarnwick_fit(counts, region = "chr1")), "block and taxa apply to an alignment"),
    list(quote(tarnwick_fit(counts, bootstrap = -1)), "bootstrap must be a whole number"),
    list(quote(tarnwick_fit(counts, bootstrap = 5, seed = 0.5)), "seed must be a whole number")
  )
  for (case in cases) {
    error <- tryCatch(eval(case[[1]]), error = function(e) e)
    label <- deparse(case[[1]])
    expect_s3_class(error, "tarnwick_error")
    expect_match(conditionMessage(error), case[[2]], label = label)
  }
})

test_that("confint gives NA with the reason where no Wald interval is defensible", {
  counts <- c(nXXX = 952923, nXXY = 22856, nYXX = 11933, nXYX = 11817, nXYZ = 471)
  fit <- suppressWarnings(tarnwick_fit(counts, fix = c(thetaInner = 0.004)))
  reason <- "the standard error of its logarithm exceeds 1"
  expect_warning(ends <- confint(fit, method = "wald"),
                 sprintf("no wald interval for tau \\(%s, .*\\), thetaRoot \\(%s", reason, reason))
  expect_true(all(is.na(ends[c("tau", "thetaRoot"), ])))
  expect_false(anyNA(ends["m12", ]))
})

test_that("the profile plot draws the cut-off the library raised for linked sites", {
  fit <- tarnwick_fit(bundled())
  expect_identical(fit$parameters["tau", "trusted_method"], "profile-inflated")
  raised <- tarnwick:::trusted_cutoff(fit, "tau")
  # The trusted ends lie where the profile reaches the raised cut-off.
  ends <- unlist(fit$parameters["tau", c("trusted_lower", "trusted_upper")])
  expect_equal(tarnwick:::profile_deviance(fit, "tau", ends), rep(raised$cutoff, 2),
               tolerance = 1e-6)
  expect_equal(raised$factor, 5.9569, tolerance = 1e-4)
  path <- tempfile(fileext = ".pdf")
  grDevices::pdf(path, compress = FALSE)
  plot(fit, "tau", points = 31)
  grDevices::dev.off()
  # The text an uncompressed PDF holds, kerned words split: the legend's
  # raised cut-off with its factor and degrees of freedom.
  text <- rawToChar(readBin(path, "raw", file.size(path)))
  expect_true(grepl("(cut-off r)", text, fixed = TRUE, useBytes = TRUE))
  expect_true(grepl("x 5.96, t on 99 df", text, fixed = TRUE, useBytes = TRUE))
})
