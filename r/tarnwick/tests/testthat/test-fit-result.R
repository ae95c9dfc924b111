# The R side of a fit, on results laid out as the inference library writes
# them (TARNWICK_FIT_* in tarnwick_inference.h): every field is read from its
# own place, and the methods agree with the fields. Runs without the
# library's fitting.

# A result of the one-theta mode: tau 0.01, t12 0.02, theta 0.03 (in
# thetaRoot's place), m12 0.035; per-parameter fields F + j hold F + j / 10
# except where set; correlations 0.5 off the diagonal of the free set.
synthetic_result <- function(code = 0L) {
  f <- tarnwick:::fit_field
  r <- rep(NaN, tarnwick:::result_size)
  per <- function(field, values) r[field + 0:4 + 1L] <<- values
  for (name in c("se_wald", "se_jackknife", "se_bootstrap", "wald_lower", "wald_upper",
                 "jackknife_lower", "jackknife_upper", "profile_lower", "profile_upper",
                 "bootstrap_lower", "bootstrap_upper")) {
    per(f[[name]], f[[name]] + 0:4 / 10)
  }
  per(f$estimate, c(0.01, 0.02, 0.03, if (code <= 1L) NaN else 0.04, 0.035))
  # m12, derived from the free parameters, is flagged free too.
  free <- if (code == 0L) c(1, 1, 1, 0, 1) else if (code == 1L) c(1, 1, 0, 0, 1) else c(1, 1, 0, 1, 1)
  per(f$free, free)
  per(f$weak, c(0, 1, 1, 0, 0))
  per(f$at_boundary, c(0, 0, 0, 0, 0))
  index <- which(free == 1) - 1L
  for (i in index) for (j in index) r[f$correlation + 5L * i + j + 1L] <- if (i == j) 1 else 0.5
  scalars <- c(loglik = -1234.5, deviance = 0.25, df = 5 - sum(free), sites = 50000, blocks = 100,
               tau0_statistic = 12, tau0_p = 0.001, symmetry_d = -0.03, symmetry_p = 0.4,
               symmetry_z = -0.8, iterations = 7, evaluations = 140, identifiability = 0,
               level = 0.95, mode = code, replicates = 0)
  for (name in names(scalars)) r[f[[name]] + 1L] <- scalars[[name]]
  r[f$counts + 1:5] <- c(47550, 1277, 490, 522, 25)
  r
}

synthetic_fit <- function(code = 0L) {
  settings <- list(mode = list(code = code, value = 0.03), bootstrap = 0L, seed = 0, trace = 0L)
  data <- list(counts = matrix(c(47550, 1277, 490, 522, 25), nrow = 5L), taxa = c("a", "b", "c"))
  tarnwick:::new_fit(list(result = synthetic_result(code), caveat = ""), data, settings,
                     quote(tarnwick_fit(x)))
}

test_that("each field of the result lands in its place", {
  fit <- synthetic_fit()
  p <- fit$parameters
  expect_identical(p$name, c("tau", "m12", "t12", "theta"))
  expect_identical(p$estimate, c(0.01, 0.035, 0.02, 0.03))
  expect_identical(p$free, c(TRUE, TRUE, TRUE, TRUE))
  expect_identical(p$weak, c(FALSE, FALSE, TRUE, TRUE))
  # Parameter j's field F is result[F + j]: tau 0, t12 1, thetaRoot 2, m12 4.
  expect_identical(p$se_wald, 20 + c(0, 4, 1, 2) / 10)
  expect_identical(p$profile_upper, 60 + c(0, 4, 1, 2) / 10)
  expect_identical(p$bootstrap_lower, 65 + c(0, 4, 1, 2) / 10)
  expect_identical(fit$counts, c(nXXX = 47550, nXXY = 1277, nYXX = 490, nXYX = 522, nXYZ = 25))
  expect_identical(fit$mode, "one-theta")
  expect_identical(fit[c("loglik", "deviance", "df", "sites", "blocks", "level")],
                   list(loglik = -1234.5, deviance = 0.25, df = 1, sites = 50000, blocks = 100,
                        level = 0.95))
  expect_identical(fit$tau0, list(statistic = 12, p = 0.001, p_adjusted = NA_real_))
  expect_identical(fit$symmetry, list(D = -0.03, p = 0.4, z = -0.8))
  expect_true(fit$identifiable)
  free <- c("tau", "m12", "t12", "theta")
  expect_identical(dimnames(fit$correlation), list(free, free))
  expect_identical(unname(diag(fit$correlation)), c(1, 1, 1, 1))
})

test_that("two thetas are reported in their own places", {
  fit <- synthetic_fit(3L)
  expect_identical(fit$mode, "fixed-thetaInner")
  expect_identical(fit$parameters$name, c("tau", "m12", "t12", "thetaRoot", "thetaInner"))
  expect_identical(fit$parameters$estimate, c(0.01, 0.035, 0.02, 0.03, 0.04))
  expect_identical(fit$parameters$free, c(TRUE, TRUE, TRUE, FALSE, TRUE))
  expect_identical(fit$parameters$se_jackknife, 25 + c(0, 4, 1, 2, 3) / 10)
})

test_that("coef, vcov, logLik and AIC follow the fields", {
  fit <- synthetic_fit()
  expect_identical(coef(fit), c(tau = 0.01, m12 = 0.035, t12 = 0.02, theta = 0.03))
  se <- 20 + c(0, 4, 1, 2) / 10
  expected <- outer(se, se) * (0.5 + diag(0.5, 4))
  dimnames(expected) <- list(names(coef(fit)), names(coef(fit)))
  expect_equal(vcov(fit), expected)
  expect_identical(attr(logLik(fit), "df"), 3L)
  expect_equal(AIC(fit), 2 * 1234.5 + 2 * 3)
  expect_identical(nobs(fit), 50000)
  fixed <- synthetic_fit(1L)
  expect_identical(names(coef(fixed)), c("tau", "m12", "t12"))
  expect_identical(attr(logLik(fixed), "df"), 2L)
})

test_that("print and summary show the library's summary of the result's fields", {
  fit <- synthetic_fit()
  printed <- capture.output(print(fit))
  expect_identical(printed[[1]], paste("tree ((a, b), c); one theta (thetaRoot = thetaInner),",
                                       "free tau, t12, theta; 50000 sites in 100 blocks"))
  expect_match(printed[[3]], "^tau +0.01 ")
  expect_match(printed[[4]], "^m12 +0.035 ")
  expect_true(any(grepl("tau = 0: likelihood ratio 12, p 0.001", printed, fixed = TRUE)))
  symmetry <- grep("^symmetry of a and b: D -0.03, jackknife z -0.8, p ", printed, value = TRUE)
  expect_length(symmetry, 1L)
  expect_match(symmetry, "binomial p 0.4 assuming independent sites", fixed = TRUE)
  expect_identical(capture.output(print(summary(fit))), printed)
})

test_that("confint quotes the interval to trust by default", {
  fit <- synthetic_fit()
  r <- fit$result
  r[tarnwick:::fit_field$trusted_method + 0:4 + 1L] <- c(2, 0, 0, NaN, 5)
  r[tarnwick:::fit_field$trusted_lower + 0:4 + 1L] <- c(0.008, NaN, NaN, NaN, 0.03)
  r[tarnwick:::fit_field$trusted_upper + 0:4 + 1L] <- c(0.012, NaN, NaN, NaN, 0.04)
  fit <- tarnwick:::new_fit(list(result = r, caveat = ""), list(counts = fit$data, taxa = NULL),
                            fit$settings, fit$call)
  ends <- confint(fit)
  expect_identical(unname(ends[, 1]), c(0.008, 0.03, NA, NA))
  expect_identical(attr(ends, "method"),
                   c(tau = "jackknife", m12 = "profile-inflated", t12 = "none", theta = "none"))
  expect_identical(unname(confint(fit, method = "profile")[, 1]), 55 + c(0, 4, 1, 2) / 10)
})
