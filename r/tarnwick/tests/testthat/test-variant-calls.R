# tarnwick_count and tarnwick_fit on variant calls: fixtures/calls.vcf is
# the fixture of the library's reader tests (tests/inference/data), its
# totals summed from the classes worked out there: the usable records
# chr1:2, chr1:5, chr1:12, chr1:20, chr1:25, chr2:3 and chr2:8.

calls <- test_path("fixtures", "calls.vcf")
calls_samples <- test_path("fixtures", "calls_samples.tsv")
whole <- c(nXXX = 4 / 24 + 1 + 1 + 4 / 12, nXXY = 6 / 24 + 2 / 8 + 16 / 24,
           nYXX = 2 / 24 + 2 / 8 + 1 + 8 / 12, nXYX = 12 / 24 + 2 / 8 + 8 / 24, nXYZ = 2 / 8)

skip_without_htslib <- function() {
  counted <- tryCatch(tarnwick_count(calls, samples = calls_samples, taxa = c("A", "B", "C")),
                      error = function(e) conditionMessage(e))
  skip_if(is.character(counted) && grepl("htslib", counted), "built without htslib")
}

test_that("a VCF counts the expected classes of one called allele per species", {
  skip_without_htslib()
  counted <- tarnwick_count(calls, samples = calls_samples, taxa = c("A", "B", "C"))
  expect_equal(counted$counts, whole, tolerance = 1e-12)
  expect_equal(unname(counted$skipped[c("indel", "symbolic", "filtered", "noCalledAllele")]),
               c(1, 1, 1, 1))
  expect_true(counted$invariant_known)
  kept <- tarnwick_count(calls, samples = calls_samples, taxa = c("A", "B", "C"),
                         keep_filtered = TRUE)
  expect_equal(kept$counts[["nXXY"]], whole[["nXXY"]] + 1, tolerance = 1e-12)
})

test_that("callable regions add the absent positions, and a variants-only file is not fitted", {
  skip_without_htslib()
  bed <- tempfile(fileext = ".bed")
  writeLines(c("chr1\t0\t30", "chr2\t0\t5"), bed)
  counted <- tarnwick_count(calls, samples = calls_samples, taxa = c("A", "B", "C"),
                            callable = bed)
  # 25 absent positions inside the regions; chr2:8 lies outside them.
  expect_equal(counted$counts[["nXXX"]], whole[["nXXX"]] + 25 - 4 / 12, tolerance = 1e-12)
  expect_equal(counted$skipped[["notCallable"]], 1)
  lines <- readLines(calls)
  variants_only <- tempfile(fileext = ".vcf")
  writeLines(lines[!startsWith(lines, "chr1\t12\t")], variants_only)
  unknown <- tarnwick_count(variants_only, samples = calls_samples, taxa = c("A", "B", "C"))
  expect_false(unknown$invariant_known)
  expect_error(tarnwick_fit(variants_only, samples = calls_samples, taxa = c("A", "B", "C")),
               "xxx")
})

test_that("the reading filters reach the library", {
  skip_without_htslib()
  bed <- tempfile(fileext = ".bed")
  writeLines("chr2\t0\t50", bed)  # masks chr2:3 and chr2:8
  masked <- tarnwick_count(calls, samples = calls_samples, taxa = c("A", "B", "C"), mask = bed)
  expect_equal(masked$skipped[["notCallable"]], 2)
  sheet <- tempfile(fileext = ".tsv")
  writeLines(c(readLines(calls_samples), "zz\tC"), sheet)
  expect_error(tarnwick_count(calls, samples = sheet, taxa = c("A", "B", "C")), "force-samples")
  expect_warning(tarnwick_count(calls, samples = sheet, taxa = c("A", "B", "C"),
                                force_samples = TRUE), "zz")
  expect_error(tarnwick_count(calls, samples = calls_samples, taxa = c("A", "B", "C"),
                              min_depth = 3), "no read depth")
  expect_error(tarnwick_count(calls, samples = calls_samples, taxa = c("A", "B", "C"),
                              soft_mask = TRUE), "soft_mask = applies to alignments")
})

test_that("a region of an unindexed file warns, and mistakes name the file", {
  skip_without_htslib()
  expect_warning(region <- tarnwick_count(calls, samples = calls_samples,
                                          taxa = c("A", "B", "C"), region = "chr1:5-15"),
                 "no index")
  expect_equal(unname(region$counts), c(1, 2 / 8, 2 / 8, 2 / 8, 2 / 8), tolerance = 1e-12)
  missing <- tempfile(fileext = ".tsv")
  writeLines(c("a1\tA", "b1\tB", "zz\tC", "c1\tC"), missing)
  expect_error(tarnwick_count(calls, samples = missing, taxa = c("A", "B", "C")), "'zz'")
  expect_error(tarnwick_count(calls, samples = calls_samples, taxa = c("A", "B", "C"),
                              region = "chrZ:1-5"), "chrZ")
})
