# tarnwick_simulate: the module's codes for a seed (those of srand(seed) and
# simnucleotides), one sequence per seed, the kind of seq kept, and the
# messages of bad arguments.

test_that("a seed gives the codes of the golden table's seeded runs", {
  checked <- 0L
  for (row in golden_rows("sim")) {
    seed <- as.numeric(row[[1]])
    branch <- golden_double(row[[2]])
    ancestral <- as.integer(strsplit(row[[3]], "")[[1]])
    simulated <- as.integer(strsplit(row[[4]], "")[[1]])
    label <- paste(row[1:2], collapse = " ")
    # The module's own entry after the package's seeding, for every row:
    # codes outside 1 to 4 and any branch length included.
    tarnwick_simulate(integer(0), 0, seed = seed)
    direct <- .C("simnucleotides", ancestral, length(ancestral), branch,
                 out = integer(length(ancestral)), NAOK = TRUE, PACKAGE = "tarnwick")$out
    expect_identical(direct, simulated, label = label)
    if (all(ancestral %in% 1:4) && is.finite(branch) && branch >= 0) {
      expect_identical(tarnwick_simulate(ancestral, branch, seed = seed), simulated, label = label)
      checked <- checked + 1L
    }
  }
  expect_gte(checked, 3L)
})

test_that("one seed gives one sequence and other seeds give others", {
  codes <- rep(1:4, 250)
  first <- tarnwick_simulate(codes, 1, seed = 7)
  expect_identical(tarnwick_simulate(codes, 1, seed = 7), first)
  for (seed in c(0, 8, 4294967295)) {
    expect_false(identical(tarnwick_simulate(codes, 1, seed = seed), first), label = seed)
  }
})

test_that("set.seed() does not reach the C runtime's generator", {
  codes <- rep(1:4, 250)
  set.seed(1)
  first <- tarnwick_simulate(codes, 1)
  set.seed(1)
  expect_false(identical(tarnwick_simulate(codes, 1), first))
})

test_that("letters evolve as their codes and keep their shape, case and names", {
  bases <- "ACGTTGCAacgtACGT"
  codes <- match(strsplit(toupper(bases), "")[[1]], c("A", "C", "G", "T"))
  evolved_codes <- tarnwick_simulate(codes, 2, seed = 3)
  expected <- c("A", "C", "G", "T")[evolved_codes]
  lower <- 9:12
  expected[lower] <- tolower(expected[lower])

  one <- tarnwick_simulate(bases, 2, seed = 3)
  expect_identical(one, paste(expected, collapse = ""))
  letters <- tarnwick_simulate(strsplit(bases, "")[[1]], 2, seed = 3)
  expect_identical(letters, expected)
  pieces <- tarnwick_simulate(c(first = "ACGTTGCA", empty = "", second = "acgtACGT"), 2, seed = 3)
  expect_identical(pieces, c(first = paste(expected[1:8], collapse = ""), empty = "",
                             second = paste(expected[9:16], collapse = "")))
})

test_that("numeric codes come back as integers, a branch of length 0 keeps them", {
  codes <- rep(c(4, 1, 3, 2, 2), 40)
  out <- tarnwick_simulate(codes, 0)
  expect_type(out, "integer")
  expect_identical(out, as.integer(codes))
  expect_identical(tarnwick_simulate(integer(0), 1), integer(0))
  expect_identical(tarnwick_simulate(character(0), 1), character(0))
})

test_that("the share of changed sites follows Jukes-Cantor within five standard errors", {
  n <- 40000L
  for (branch in c(0.05, 0.5, 3)) {
    codes <- rep_len(1:4, n)
    out <- tarnwick_simulate(codes, branch, seed = 2024)
    stay <- 0.25 + 0.75 * exp(-4 * branch / 3)
    expect_lt(abs(mean(out == codes) - stay), 5 * sqrt(stay * (1 - stay) / n), label = branch)
    changed <- table(factor(out[out != codes & codes == 1L], levels = 2:4))
    expect_true(all(changed > 0), label = branch)
  }
})

test_that("a branch too short for the draw's 15 bits warns and names it", {
  expect_warning(tarnwick_simulate(1:4, 1e-6, seed = 1), "branch = 1e-06: the module's draw")
  expect_silent(tarnwick_simulate(1:4, 0.5, seed = 1))
  expect_silent(tarnwick_simulate(1:4, 0, seed = 1))
})

test_that("a bad argument stops with a message naming it", {
  cases <- list(
    list(quote(tarnwick_simulate(c(1, 2, 5), 0.5)), "seq\\[3\\] = 5 is not a code from 1 to 4"),
    list(quote(tarnwick_simulate(c(1L, 0L), 0.5)), "seq\\[2\\] = 0 is not a code from 1 to 4"),
    list(quote(tarnwick_simulate(c(1, 2.5), 0.5)), "seq\\[2\\] = 2.5 is not a code"),
    list(quote(tarnwick_simulate(c(1L, NA), 0.5)), "seq\\[2\\] = NA is not a code"),
    list(quote(tarnwick_simulate(c("ACGT", "ACNT"), 0.5)), "seq\\[2\\] holds \"N\" at position 3"),
    list(quote(tarnwick_simulate(c("ACGT", NA), 0.5)), "seq\\[2\\] is NA"),
    list(quote(tarnwick_simulate(factor("A"), 0.5)), "seq must be codes 1 to 4 or .* not factor"),
    list(quote(tarnwick_simulate(1:4, c(0.5, 1))), "branch must be a single number"),
    list(quote(tarnwick_simulate(1:4, "1")), "branch must be a single number"),
    list(quote(tarnwick_simulate(1:4, -0.5)), "branch must not be negative, not -0.5"),
    list(quote(tarnwick_simulate(1:4, NA_real_)), "branch must be finite, not NaN"),
    list(quote(tarnwick_simulate(1:4, 1, seed = -1)), "seed must be a whole number from 0 to 4294967295"),
    list(quote(tarnwick_simulate(1:4, 1, seed = 2^32)), "seed must be a whole number"),
    list(quote(tarnwick_simulate(1:4, 1, seed = 1.5)), "seed must be a whole number"),
    list(quote(tarnwick_simulate(1:4, 1, seed = "7")), "seed must be a single number")
  )
  for (case in cases) {
    error <- tryCatch(eval(case[[1]]), error = function(e) e)
    label <- deparse(case[[1]])
    expect_s3_class(error, "tarnwick_bad_argument")
    expect_match(conditionMessage(error), case[[2]], label = label)
    expect_identical(error$call[[1]], quote(tarnwick_simulate), label = label)
  }
})
