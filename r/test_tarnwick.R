# The R wrapper as its users meet it: the module's own bits through .C,
# vectorised calls equal to single ones, clear stops for bad arguments, and
# the documented search for the module.
#
# Run by CTest as Rscript r/test_tarnwick.R, with TARNWICK_LIBRARY naming the
# built module and TARNWICK_DIRECT_CALL naming a small C program that calls
# the module directly, whose results these are compared with. Exits with
# status 1 when any check fails.

here <- dirname(normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))))
wrapper <- file.path(here, "tarnwick.R")
source(wrapper)

direct_call <- Sys.getenv("TARNWICK_DIRECT_CALL")
if (!nzchar(direct_call)) {
  stop("TARNWICK_DIRECT_CALL must name the C reference program")
}
rscript <- file.path(R.home("bin"), "Rscript")

failures <- character(0)
check <- function(name, code) {
  outcome <- tryCatch({
    force(code)
    NULL
  }, error = function(e) conditionMessage(e))
  if (is.null(outcome)) {
    cat("ok   ", name, "\n")
  } else {
    cat("FAIL ", name, "\n     ", outcome, "\n")
    failures <<- c(failures, name)
  }
}
expect <- function(condition, ...) {
  if (!isTRUE(condition)) stop(..., call. = FALSE)
}
hex <- function(x) sprintf("%a", x)

# The named result lines of the C reference program.
direct <- function(...) {
  lines <- system2(direct_call, c(...), stdout = TRUE)
  fields <- strsplit(lines, " ", fixed = TRUE)
  named <- Filter(function(f) f[[1]] %in% c("pxxx", "pxxy", "pyxx", "pxyx", "pxyz"), fields)
  stats::setNames(vapply(named, `[[`, "", 2L), vapply(named, `[[`, "", 1L))
}

# Parameter sets (tau, t12, thetaRoot, thetaInner) across the model's range:
# a typical tree, no inner branch, a long inner branch that leaves case II
# nothing, a very short tree whose pxyz rounds below zero, a deep split where
# every probability has reached its limit, and extreme population sizes.
sets <- data.frame(
  tau        = c(0.3, 0.0, 20.0, 0.0,  0.01, 1.25),
  t12        = c(0.1, 0.0,  0.5, 0.0, 50.0,  0.003),
  thetaRoot  = c(0.5, 0.9,  0.7, 1e-9, 2.0,  1e6),
  thetaInner = c(0.2, 0.4,  1.0, 1e-9, 3.0,  1e-3))
patterns <- c("pxxx", "pxxy", "pyxx", "pxyx", "pxyz")

check("tarnwick_probs gives the bits of the direct C call", {
  for (i in seq_len(nrow(sets))) {
    p <- sets[i, ]
    expected <- direct("probs", hex(p$tau), hex(p$t12), hex(p$thetaRoot), hex(p$thetaInner))
    result <- tarnwick_probs(p$tau, p$t12, p$thetaRoot, p$thetaInner)
    expect(identical(names(result), patterns), "names are ", paste(names(result), collapse = " "))
    expect(identical(hex(result), unname(hex(as.numeric(expected[patterns])))),
           "set ", i, ": ", paste(hex(result), collapse = " "), " != ",
           paste(expected[patterns], collapse = " "))
  }
})

check("vectors of parameters give one data frame row per set, equal to single calls", {
  table <- tarnwick_probs(sets$tau, sets$t12, sets$thetaRoot, sets$thetaInner)
  expect(is.data.frame(table), "not a data frame")
  expect(identical(names(table), c(names(sets), patterns)), "columns ", paste(names(table), collapse = " "))
  expect(nrow(table) == nrow(sets), nrow(table), " rows")
  expect(identical(table[names(sets)], sets), "parameter columns differ from the input")
  for (i in seq_len(nrow(sets))) {
    single <- tarnwick_probs(sets$tau[i], sets$t12[i], sets$thetaRoot[i], sets$thetaInner[i])
    expect(identical(unlist(table[i, patterns]), single), "row ", i, " differs from its single call")
  }
})

check("a parameter of length one is recycled over the others", {
  t12 <- c(0, 0.1, 1, 10)
  recycled <- tarnwick_probs(0.3, t12, 0.5, 0.2)
  spelled <- tarnwick_probs(rep(0.3, 4), t12, rep(0.5, 4), rep(0.2, 4))
  expect(identical(recycled, spelled), "recycled and spelled-out calls differ")
})

check("integer parameters are taken as doubles", {
  expect(identical(tarnwick_probs(1L, 2L, 1L, 3L), tarnwick_probs(1, 2, 1, 3)), "results differ")
})

check("a branch of length 0 keeps every code and returns integers", {
  codes <- rep(c(4L, 1L, 3L, 2L, 2L), 40)
  out <- tarnwick_simulate(codes, 0)
  expect(is.integer(out), "result is ", class(out))
  expect(identical(out, codes), "codes changed")
  expect(identical(tarnwick_simulate(as.double(codes), 0), codes), "double codes give other codes")
})

check("the share of unchanged sites matches Jukes-Cantor within five standard errors", {
  n <- 20000L
  branch <- 0.5
  codes <- rep_len(1:4, n)
  out <- tarnwick_simulate(codes, branch)
  expect(length(out) == n && all(out %in% 1:4), "codes outside 1 to 4 or wrong length")
  stay <- 0.25 + 0.75 * exp(-4 * branch / 3)
  observed <- mean(out == codes)
  expect(abs(observed - stay) < 5 * sqrt(stay * (1 - stay) / n),
         "share unchanged ", observed, ", expected ", stay)
  changed <- out[out != codes]
  expect(all(table(factor(changed, levels = 1:4)) > 0), "some code is never reached")
})

check("an empty sequence gives an empty integer vector", {
  expect(identical(tarnwick_simulate(integer(0), 1), integer(0)), "not integer(0)")
})

check("bad arguments stop with a message naming them", {
  cases <- list(
    list(quote(tarnwick_probs("0.3", 0.1, 0.5, 0.2)), "tau must be numeric"),
    list(quote(tarnwick_probs(0.3, TRUE, 0.5, 0.2)), "t12 must be numeric"),
    list(quote(tarnwick_probs(0.3, 0.1, factor(1), 0.2)), "thetaRoot must be numeric"),
    list(quote(tarnwick_probs(0.3, 0.1, 0.5, numeric(0))), "thetaInner is empty"),
    list(quote(tarnwick_probs(-1, 0.1, 0.5, 0.2)), "tau must be finite and >= 0 \\(it is -1\\)"),
    list(quote(tarnwick_probs(0.3, c(0, NA), 0.5, 0.2)), "t12 must be finite and >= 0 \\(element 2 is NA\\)"),
    list(quote(tarnwick_probs(0.3, 0.1, 0, 0.2)), "thetaRoot must be finite and > 0"),
    list(quote(tarnwick_probs(0.3, 0.1, 0.5, Inf)), "thetaInner must be finite and > 0"),
    list(quote(tarnwick_probs(0.3, 0.1, NaN, 0.2)), "thetaRoot must be finite"),
    list(quote(tarnwick_probs(1:2, 1:3, 0.5, 0.2)), "equal lengths .*tau 2, t12 3"),
    list(quote(tarnwick_simulate("ACGT", 0.5)), "seq must be a numeric vector of codes 1 to 4"),
    list(quote(tarnwick_simulate(c(1, 2, 5), 0.5)), "codes 1 to 4 only \\(element 3 is 5\\)"),
    list(quote(tarnwick_simulate(c(1, 2.5), 0.5)), "element 2 is 2.5"),
    list(quote(tarnwick_simulate(c(1, NA), 0.5)), "element 2 is NA"),
    list(quote(tarnwick_simulate(1:4, c(0.5, 1))), "branch must be a single number"),
    list(quote(tarnwick_simulate(1:4, "1")), "branch must be a single number"),
    list(quote(tarnwick_simulate(1:4, -0.5)), "branch must be finite and >= 0"),
    list(quote(tarnwick_simulate(1:4, NA_real_)), "branch must be finite and >= 0"))
  for (case in cases) {
    text <- tryCatch({
      eval(case[[1]])
      NA_character_
    }, error = function(e) conditionMessage(e))
    call <- deparse(case[[1]])
    expect(!is.na(text), call, " did not stop")
    expect(grepl(case[[2]], text), call, " stopped with: ", text)
    expect(startsWith(text, sub("\\(.*", "", call)), call, " does not name its function: ", text)
  }
})

# Runs a fresh R on a copy of the wrapper in directory, with TARNWICK_LIBRARY
# set to library or unset when NULL; returns its lines that start "loaded ".
run_copy <- function(directory, library, code) {
  script <- file.path(directory, "run.R")
  writeLines(c(sprintf("source(%s)", deparse(file.path(directory, "tarnwick.R"))), code), script)
  saved <- Sys.getenv("TARNWICK_LIBRARY", unset = NA)
  on.exit(if (is.na(saved)) Sys.unsetenv("TARNWICK_LIBRARY") else Sys.setenv(TARNWICK_LIBRARY = saved))
  if (is.null(library)) Sys.unsetenv("TARNWICK_LIBRARY") else Sys.setenv(TARNWICK_LIBRARY = library)
  out <- suppressWarnings(system2(rscript, c("--vanilla", script), stdout = TRUE, stderr = TRUE))
  grep("^P ", out, value = TRUE, invert = TRUE)
}

fresh_directory <- function() {
  directory <- tempfile("tarnwick-r-")
  dir.create(directory)
  file.copy(wrapper, directory)
  directory
}

built <- tarnwick_library()
report <- 'p <- tarnwick_probs(0.3, 0.1, 0.5, 0.2); message("loaded ", tarnwick_library())'

check("the module named by TARNWICK_LIBRARY is loaded", {
  out <- run_copy(fresh_directory(), built, report)
  expect(identical(out, paste("loaded", built)), paste(out, collapse = "\n"))
})

check("a missing TARNWICK_LIBRARY is named in the error", {
  directory <- fresh_directory()
  missing <- file.path(directory, "no", "libtarnwick.so.0")
  out <- paste(run_copy(directory, missing, report), collapse = "\n")
  expect(grepl(paste0("cannot load the tarnwick module; tried: ", missing, " ("), out, fixed = TRUE), out)
  expect(grepl("Set TARNWICK_LIBRARY", out, fixed = TRUE), out)
})

check("without TARNWICK_LIBRARY the module beside the wrapper is loaded", {
  directory <- fresh_directory()
  beside <- file.path(normalizePath(directory), .tarnwick_file_names()[[1]])
  file.copy(built, beside)
  out <- run_copy(directory, NULL, report)
  expect(identical(out, paste("loaded", beside)), paste(out, collapse = "\n"))
})

check("with nothing beside it the system search comes last and every try is named", {
  directory <- fresh_directory()
  out <- run_copy(directory, NULL, report)
  names <- .tarnwick_file_names()
  if (!identical(out, paste("loaded", names[[1]]))) {
    text <- paste(out, collapse = " ")
    tries <- c(paste0(file.path(normalizePath(directory), names), " ("), paste0("; ", names[[1]], " ("))
    positions <- vapply(tries, function(t) regexpr(t, text, fixed = TRUE)[[1]], 0L)
    expect(all(positions > 0) && !is.unsorted(positions), text)
  }
})

if (length(failures) > 0L) {
  cat(length(failures), "check(s) failed\n")
  quit(status = 1)
}
cat("all checks passed\n")
