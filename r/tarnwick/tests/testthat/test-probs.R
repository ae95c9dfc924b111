# tarnwick_probs: the module's bits for every parameter set, one data frame
# whatever the number of sets, recycling as data.frame() does, and messages
# that name the argument and element of a bad value.

test_that("the package's own build reproduces the golden table bit for bit", {
  rows <- golden_rows("probs")
  expect_gt(length(rows), 40L)
  values <- t(vapply(rows, function(row) vapply(row, golden_double, 0), double(9)))
  labels <- vapply(rows, function(row) paste(row[1:4], collapse = " "), "")
  direct <- direct_triple_prob(values[, 1:4])$results
  inside <- 0L
  for (i in seq_along(rows)) {
    expect_identical(double_bits(direct[i, ]), double_bits(values[i, 5:9]), label = labels[[i]])
    p <- tryCatch(tarnwick_probs(values[i, 1], values[i, 2], values[i, 3], values[i, 4]),
                  tarnwick_bad_argument = function(e) NULL)
    if (!is.null(p)) {
      inside <- inside + 1L
      expect_identical(double_bits(unlist(p[5:9])), double_bits(values[i, 5:9]), label = labels[[i]])
    }
  }
  expect_gt(inside, 20L)
})

test_that("the closed form at tau = t12 = 0 gives the exact fractions", {
  p <- tarnwick_probs(0, 0, 0.9, 0.4)
  expect_equal(unlist(p[5:9], use.names = FALSE), c(299, 117, 117, 117, 54) / 704,
               tolerance = 4 * .Machine$double.eps)
})

test_that("one parameter set or many: one data frame with the parameters, then the classes", {
  columns <- c("tau", "t12", "thetaRoot", "thetaInner", "pxxx", "pxxy", "pyxx", "pxyx", "pxyz")
  for (n in c(0L, 1L, 4L)) {
    t12 <- as.double(seq(0, 1, length.out = n))
    p <- tarnwick_probs(0.3, t12, 0.5, 0.2)
    expect_s3_class(p, "data.frame")
    expect_identical(names(p), columns)
    expect_identical(nrow(p), n)
    expect_identical(p$t12, t12)
    expect_identical(p$tau, rep(0.3, n))
  }
  expect_identical(tarnwick_probs(1L, 2L, 1L, 3L), tarnwick_probs(1, 2, 1, 3))
})

test_that("each row equals the call of its own set", {
  sets <- data.frame(tau = c(0.3, 0, 20, 0.01, 1.25), t12 = c(0.1, 0, 0.5, 50, 0.003),
                     thetaRoot = c(0.5, 0.9, 0.7, 2, 1e6), thetaInner = c(0.2, 0.4, 1, 3, 1e-3))
  table <- tarnwick_probs(sets$tau, sets$t12, sets$thetaRoot, sets$thetaInner)
  for (i in seq_len(nrow(sets))) {
    single <- tarnwick_probs(sets$tau[i], sets$t12[i], sets$thetaRoot[i], sets$thetaInner[i])
    expect_identical(double_bits(unlist(table[i, ])), double_bits(unlist(single)), label = i)
  }
})

test_that("arguments recycle when their lengths divide the longest", {
  recycled <- tarnwick_probs(c(0.1, 0.2), c(0.1, 0.5, 1, 2), 0.5, 0.2)
  spelled <- tarnwick_probs(c(0.1, 0.2, 0.1, 0.2), c(0.1, 0.5, 1, 2), rep(0.5, 4), rep(0.2, 4))
  expect_identical(recycled, spelled)
  expect_error(tarnwick_probs(1:2, c(0.1, 0.2, 0.3), 0.5, 0.2),
               "recycle to one length: tau has length 2, t12 has length 3", class = "tarnwick_bad_argument")
})

test_that("a bad value stops with a message naming the argument (and its element, of several)", {
  cases <- list(
    list(quote(tarnwick_probs(-1, 0.1, 0.5, 0.2)), "tau = -1 is outside"),
    list(quote(tarnwick_probs(0.3, c(0.1, NA), 0.5, 0.2)), "t12\\[2\\] = NaN is outside"),
    list(quote(tarnwick_probs(0.3, 0.1, c(0.5, 0.5, 0), 0.2)), "thetaRoot\\[3\\] = 0 is outside"),
    list(quote(tarnwick_probs(0.3, 0.1, 0.5, c(0.2, Inf))), "thetaInner\\[2\\] = inf is outside"),
    list(quote(tarnwick_probs(0.3, -1, 0.5, 0.2)), "t12 = -1 is outside"),
    list(quote(tarnwick_probs(0.3, 0.1, 1e-200, 0.2)), "thetaRoot = 1e-200 is outside"),
    list(quote(tarnwick_probs("0.3", 0.1, 0.5, 0.2)), "tau must be numeric, not character"),
    list(quote(tarnwick_probs(0.3, TRUE, 0.5, 0.2)), "t12 must be numeric, not logical"),
    list(quote(tarnwick_probs(0.3, 0.1, factor(1), 0.2)), "thetaRoot must be numeric, not factor"),
    list(quote(tarnwick_probs(0.3, 0.1, 0.5, 0.2, trace = NA)), "trace must be TRUE or FALSE")
  )
  for (case in cases) {
    error <- tryCatch(eval(case[[1]]), error = function(e) e)
    label <- deparse(case[[1]])
    expect_s3_class(error, "tarnwick_bad_argument")
    expect_match(conditionMessage(error), case[[2]], label = label)
    expect_identical(error$call[[1]], quote(tarnwick_probs), label = label)
  }
  region <- tryCatch(tarnwick_probs(-1, 0.1, 0.5, 0.2), error = conditionMessage)
  expect_match(region, "1e-7 <= thetaInner <= 1e150", fixed = TRUE)
})
