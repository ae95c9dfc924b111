# Quiet by default: the module's trace lines never reach the process's
# standard output, which R's own output shares; trace = TRUE lets them
# through. Checked in a child R process, where standard output is a file.

test_that("tarnwick_probs keeps the trace lines off standard output unless asked", {
  quiet <- run_child(c(
    "library(tarnwick)",
    "cat('before\\n')",
    "p <- tarnwick_probs(0.3, c(0.1, 0.2), 0.5, 0.2)",
    "cat('after\\n')"))
  expect_identical(quiet$status, 0L)
  expect_identical(quiet$stdout, c("before", "after"))
  expect_length(trace_lines(quiet$stderr), 0L)

  traced <- run_child(c(
    "library(tarnwick)",
    "cat('before\\n')",
    "p <- tarnwick_probs(0.3, c(0.1, 0.2), 0.5, 0.2, trace = TRUE)",
    "cat('after\\n')"))
  expect_identical(traced$status, 0L)
  expect_length(trace_lines(traced$stdout), 6L)
  expect_identical(traced$stdout[[1]], "before")
  expect_identical(traced$stdout[[length(traced$stdout)]], "after")
  expect_match(traced$stdout[[2]], "^P 0.300000 0.100000 0.500000 0.200000 0 ")
})

test_that("the module's own entry called through .C still prints, as on the module", {
  direct <- run_child(c(
    "library(tarnwick)",
    "r <- .C('tripleProb', 0.3, 0.1, 0.5, 0.2, double(1), double(1), double(1), double(1),",
    "        double(1), PACKAGE = 'tarnwick')"))
  expect_identical(direct$status, 0L)
  expect_length(trace_lines(direct$stdout), 3L)
})
