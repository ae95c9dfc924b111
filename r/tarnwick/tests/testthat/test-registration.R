# The package's compiled code is its own: the module's two batch entries
# answer .C by name exactly as on the module, the inference library's
# entries are registered beside them, and nothing else resolves.

test_that("tripleProb is called by name through .C, as on the module", {
  direct <- direct_triple_prob(rbind(c(0.3, 0.1, 0.5, 0.2)))
  p <- tarnwick_probs(0.3, 0.1, 0.5, 0.2)
  expect_identical(double_bits(direct$results), double_bits(unlist(p[5:9])))
  expect_identical(direct$results[1, 1], golden_double("0x1.3fb15b7474652p-2"))
  expect_identical(direct$results[1, 5], golden_double("0x1.d13fda0faf315p-4"))
  expect_length(trace_lines(direct$stdout), 3L)
})

test_that("simnucleotides is called by name through .C and draws from the seeded generator", {
  codes <- rep(1:4, 50)
  seeded <- tarnwick_simulate(codes, 0.7, seed = 11)
  tarnwick_simulate(integer(0), 0.7, seed = 11)
  direct <- .C("simnucleotides", codes, length(codes), 0.7, out = integer(length(codes)),
               PACKAGE = "tarnwick")$out
  expect_identical(direct, seeded)
})

test_that("only the registered entries resolve", {
  routines <- getDLLRegisteredRoutines("tarnwick")$.C
  expect_setequal(names(routines), c(
    "tripleProb", "simnucleotides", "tarnwick_probabilities", "tarnwick_simulate",
    "tarnwick_check_parameters", "tarnwick_region_text", "tarnwick_draw_resolution",
    "tarnwick_count_sequences", "tarnwick_count_file", "tarnwick_count_genome", "tarnwick_fit",
    "tarnwick_symmetry_test", "tarnwick_fit_summary", "tarnwick_profile", "tarnwick_fit_rates",
    "tarnwick_probabilities_rates", "tarnwick_profile_rates", "tarnwick_scan",
    "tarnwick_scan_model", "tarnwick_scan_units", "tarnwick_scan_likelihood", "tarnwick_scan_columns",
    "tarnwick_set_host",
    "tarnwick_fit_loci", "tarnwick_fit_units", "tarnwick_interval_reason",
    "tarnwick_trusted_cutoff"))
  for (unregistered in c("pxxx", "caseIprob", "rndu", "main", "R_init_tarnwick")) {
    expect_false(is.loaded(unregistered, PACKAGE = "tarnwick"), label = unregistered)
  }
  expect_error(.C("pxxy", 0.3, 0.1, 0.5, 0.2, PACKAGE = "tarnwick"), "not available")
})
