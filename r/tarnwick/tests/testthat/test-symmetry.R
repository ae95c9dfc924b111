# tarnwick_symmetry_test: an htest whose exact p-value is binom.test's, D
# from the counts, and the block jackknife beside it.

test_that("D and the exact p-value are those of the binomial test of nYXX in m", {
  cases <- rbind(c(130, 170), c(7, 20), c(50, 50), c(0, 12), c(1000, 1100))
  for (i in seq_len(nrow(cases))) {
    yxx <- cases[i, 1]
    xyx <- cases[i, 2]
    test <- tarnwick_symmetry_test(c(nXXX = 9000, nXXY = 400, nYXX = yxx, nXYX = xyx, nXYZ = 20))
    expect_s3_class(test, "htest")
    expect_equal(test$p.value, binom.test(yxx, yxx + xyx, 0.5)$p.value, tolerance = 1e-12, label = i)
    expect_equal(unname(test$estimate), (yxx - xyx) / (yxx + xyx), label = i)
    expect_identical(unname(test$statistic), yxx)
    expect_identical(unname(test$parameter), yxx + xyx)
  }
})

test_that("blocks give the jackknife z; one block gives none", {
  blocks <- cbind(nXXX = rep(900, 4), nXXY = 40, nYXX = c(10, 15, 12, 20), nXYX = c(14, 13, 18, 16),
                  nXYZ = 2)
  test <- tarnwick_symmetry_test(blocks)
  expect_false(is.na(test$jackknife[["z"]]))
  expect_identical(test$jackknife[["blocks"]], 4)
  expect_equal(test$jackknife[["z"]], unname(test$estimate) / test$jackknife[["se"]])
  single <- tarnwick_symmetry_test(colSums(blocks))
  expect_true(is.na(single$jackknife[["z"]]))
  expect_equal(single$p.value, test$p.value)
  expect_output(print(test), "Exact binomial symmetry test of taxa 1 and 2")
  expect_output(print(test), "block jackknife over 4 blocks: z = ")
})

test_that("without a yxx or xyx column there is nothing to test", {
  expect_error(tarnwick_symmetry_test(c(nXXX = 100, nXXY = 4, nYXX = 0, nXYX = 0, nXYZ = 1)),
               class = "tarnwick_bad_data")
})
