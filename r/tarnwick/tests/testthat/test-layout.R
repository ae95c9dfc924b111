# The package reads the library's layout, names and defaults from
# R/constants.R, which scripts/generate_layout.py writes from the library's
# header; the defaults in the functions' signatures are the library's too.

test_that("the defaults of the signatures are the library's", {
  layout <- tarnwick:::library_layout
  expect_identical(formals(tarnwick_fit)$level, layout$DEFAULT_LEVEL)
  expect_equal(formals(tarnwick_fit)$gamma_categories, layout$DEFAULT_GAMMA_CATEGORIES)
  expect_equal(formals(tarnwick_probs)$gamma_categories, layout$DEFAULT_GAMMA_CATEGORIES)
})

test_that("the fit reads its fields, modes and names from the library's layout", {
  layout <- tarnwick:::library_layout
  expect_identical(tarnwick:::fit_field$trusted_lower, layout$FIT_TRUSTED_LOWER)
  expect_identical(tarnwick:::result_size, layout$FIT_RESULT_SIZE)
  expect_identical(tarnwick:::fit_modes[[layout$FIT_FIX_T12 + 1L]], "fixed-t12")
  expect_identical(names(tarnwick:::reported_parameters(layout$FIT_ONE_THETA)),
                   c("tau", "m12", "t12", "theta"))
  expect_identical(unname(tarnwick:::reported_parameters(layout$FIT_FIX_TAU)),
                   c(layout$PARAM_TAU, layout$PARAM_M12, layout$PARAM_T12,
                     layout$PARAM_THETA_ROOT, layout$PARAM_THETA_INNER))
  expect_identical(tarnwick:::interval_methods[[layout$INTERVAL_PROFILE_INFLATED + 1L]],
                   "profile-inflated")
})
