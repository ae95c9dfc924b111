# Rates that vary among sites through the R functions: gamma_shape,
# gamma_categories, gamma_median and invariant for tarnwick_probs and
# tarnwick_fit, estimate_gamma and estimate_invariant for tarnwick_fit.

truth <- list(tau = 0.05, t12 = 0.1, thetaRoot = 0.05, thetaInner = 0.05)
classes <- c("pxxx", "pxxy", "pyxx", "pxyx", "pxyz")

mixture_counts <- function(sites, ...) {
  p <- do.call(tarnwick_probs, c(truth, list(...)))
  stats::setNames(round(sites * unlist(p[classes])), c("nXXX", "nXXY", "nYXX", "nXYX", "nXYZ"))
}

test_that("one category is the module's bits and a rate model moves sites to xxx", {
  plain <- do.call(tarnwick_probs, truth)
  one <- do.call(tarnwick_probs, c(truth, gamma_shape = 0.3, gamma_categories = 1))
  expect_identical(double_bits(unlist(one[classes])), double_bits(unlist(plain[classes])))
  for (rates in list(list(gamma_shape = 0.5), list(invariant = 0.2),
                     list(gamma_shape = 2, gamma_median = TRUE, invariant = 0.1))) {
    p <- do.call(tarnwick_probs, c(truth, rates))
    expect_equal(sum(unlist(p[classes])), 1, tolerance = 1e-14)
    expect_gt(p$pxxx, plain$pxxx)
  }
})

test_that("rate arguments out of range stop naming the argument", {
  expect_error(do.call(tarnwick_probs, c(truth, gamma_shape = 0.001)), "gamma_shape",
               class = "tarnwick_bad_argument")
  expect_error(do.call(tarnwick_probs, c(truth, gamma_shape = 1, gamma_categories = 0)),
               "gamma_categories", class = "tarnwick_bad_argument")
  expect_error(do.call(tarnwick_probs, c(truth, invariant = 1)), "invariant",
               class = "tarnwick_bad_argument")
  expect_error(do.call(tarnwick_probs, c(truth, gamma_shape = "a")), "gamma_shape")
  expect_error(do.call(tarnwick_probs, c(truth, gamma_categories = 8)), "needs gamma_shape")
})

test_that("the right alpha gives back the parameters and the fit carries its rates", {
  counts <- mixture_counts(1e12, gamma_shape = 0.5)
  fit <- tarnwick_fit(counts, gamma_shape = 0.5)
  expect_equal(unname(coef(fit)["tau"]), truth$tau, tolerance = 1e-6)
  expect_identical(fit$rates$gamma_shape, 0.5)
  expect_identical(fit$rates$estimated, "none")
  expect_output(print(fit), "rates: gamma shape 0.5 in 4 categories")
  expect_null(suppressWarnings(tarnwick_fit(counts))$rates)
  # confint at another level refits with the same rate model.
  expect_equal(unname(confint(fit, "tau", level = 0.9, method = "wald")[1, ] < truth$tau),
               c(TRUE, FALSE))
})

test_that("the profile of a fit with rates is under its rates", {
  counts <- mixture_counts(1e6, gamma_shape = 0.5)
  fit <- tarnwick_fit(counts, gamma_shape = 0.5)
  tau <- unname(coef(fit)["tau"])
  deviance <- tarnwick:::profile_deviance(fit, "tau", c(0.9, 1, 1.1) * tau)
  expect_equal(deviance[2], 0, tolerance = 1e-6)
  expect_gt(min(deviance[c(1, 3)]), 1)
})

test_that("alpha is estimated with theta fixed, tested against one rate, and refused otherwise", {
  counts <- mixture_counts(1e9, gamma_shape = 0.5)
  fit <- tarnwick_fit(counts, theta = 0.05, estimate_gamma = TRUE)
  expect_identical(fit$rates$estimated, "gamma")
  expect_equal(fit$rates$gamma_shape, 0.5, tolerance = 1e-3)
  expect_lt(fit$rates$p, 1e-6)
  expect_error(tarnwick_fit(counts, estimate_gamma = TRUE), "three degrees of freedom",
               class = "tarnwick_bad_argument")
  expect_error(tarnwick_fit(counts, theta = 0.05, estimate_gamma = TRUE,
                            estimate_invariant = TRUE), "cannot both")
  expect_error(tarnwick_fit(counts, gamma_shape = 1, estimate_gamma = TRUE), "give one")
})
