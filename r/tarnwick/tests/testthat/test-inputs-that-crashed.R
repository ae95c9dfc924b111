# Inputs that used to end the process, and R with it: thousands of loci, a
# header or a size field promising more than the file holds. Each is now a
# result or an R error.

test_that("thousands of loci are fitted, one block each", {
  path <- tempfile(fileext = ".fa")
  on.exit(unlink(path))
  writeLines(rep(c(">a", "AC", ">b", "AC", ">c", "AG", ">a", "AC", ">b", "AA", ">c", "AC"), 1100),
             path)
  fit <- suppressWarnings(tarnwick_fit(path))
  expect_equal(fit$blocks, 2200)
})

test_that("promises beyond the file are R errors naming them", {
  phylip <- tempfile(fileext = ".phy")
  maf <- tempfile(fileext = ".maf")
  on.exit(unlink(c(phylip, maf)))
  writeLines(c("2147483648 10", "a ACGTACGTAC", "b ACGTACGTAC", "c ACGTACGTAC"), phylip)
  writeLines(c("##maf", "a", paste0("s h.c 0 10 + 99 ", strrep("A", 3 * 2^20)),
               "s p.c 0 10 + 99 ACGTACGTAC", "s g.c 0 10 + 99 ACGTACGTAC"), maf)
  expect_error(tarnwick_count(phylip), "2147483648 records")
  expect_error(tarnwick_count(maf), "more than the 10 bases its size field says")
})
