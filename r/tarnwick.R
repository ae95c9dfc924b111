# Site-pattern probabilities and Jukes-Cantor simulation for three taxa,
# from the tarnwick module through R's .C interface.
#
#   source("r/tarnwick.R")
#   tarnwick_probs(0.3, 0.1, 0.5, 0.2)            # named vector pxxx ... pxyz
#   tarnwick_probs(0.3, c(0.1, 0.2), 0.5, 0.2)    # one data frame row per set
#   tarnwick_simulate(rep(1:4, 10), 0.5)          # integer codes 1 to 4
#
# .C passes every argument as the address of a vector, so the wrappers call
# the two exports that take every argument by address: tripleProb and
# simnucleotides. Arguments are checked here, before they reach the module,
# which checks nothing itself.
#
# The module is loaded with dyn.load on first use: the file named by the
# environment variable TARNWICK_LIBRARY when it is set, otherwise the module
# beside this file, otherwise whatever the system's library search finds
# under the module's name. Its trace lines (three per parameter set) go to
# the process's standard output, not through R's console; its draws come from
# the C runtime's rand, which R seeds at start-up, not from set.seed().

.tarnwick <- new.env(parent = emptyenv())

# The directory of this file, taken while source() or Rscript reads it.
.tarnwick$directory <- local({
  directory <- NA_character_
  for (frame in rev(sys.frames())) {
    if (exists("ofile", envir = frame, inherits = FALSE) && is.character(frame$ofile)) {
      directory <- dirname(normalizePath(frame$ofile))
      break
    }
  }
  if (is.na(directory)) {
    script <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
    if (length(script) == 1L && file.exists(script)) {
      directory <- dirname(normalizePath(script))
    }
  }
  directory
})

.tarnwick$patterns <- c("pxxx", "pxxy", "pyxx", "pxyx", "pxyz")

# The file names of the module on this platform, the run-time name first.
.tarnwick_file_names <- function() {
  switch(Sys.info()[["sysname"]],
    Windows = c("tarnwick.dll", "libtarnwick.dll"),
    Darwin = c("libtarnwick.0.dylib", "libtarnwick.dylib"),
    c("libtarnwick.so.0", "libtarnwick.so"))
}

# The paths to try, in order: the one named by TARNWICK_LIBRARY alone when it
# is set, else the files beside this one, else the bare run-time name for the
# system's library search.
.tarnwick_candidates <- function() {
  named <- Sys.getenv("TARNWICK_LIBRARY")
  if (nzchar(named)) {
    return(named)
  }
  names <- .tarnwick_file_names()
  beside <- if (is.na(.tarnwick$directory)) character(0) else file.path(.tarnwick$directory, names)
  c(beside, names[[1]])
}

# Loads the module once and resolves the two batch entries in it alone.
.tarnwick_module <- function() {
  if (is.null(.tarnwick$dll)) {
    tried <- character(0)
    for (path in .tarnwick_candidates()) {
      dll <- tryCatch(dyn.load(path, local = TRUE, now = TRUE), error = function(e) e)
      if (!inherits(dll, "error")) {
        .tarnwick$tripleProb <- getNativeSymbolInfo("tripleProb", dll)
        .tarnwick$simnucleotides <- getNativeSymbolInfo("simnucleotides", dll)
        .tarnwick$path <- path
        .tarnwick$dll <- dll
        break
      }
      why <- gsub("\\s+", " ", conditionMessage(dll))
      tried <- c(tried, sprintf("%s (%s)", path, why))
    }
    if (is.null(.tarnwick$dll)) {
      stop("cannot load the tarnwick module; tried: ", paste(tried, collapse = "; "),
           ". Set TARNWICK_LIBRARY to the module's path.", call. = FALSE)
    }
  }
  .tarnwick
}

# The path (or bare name) under which the module was loaded; loads it when
# that has not happened yet.
tarnwick_library <- function() {
  .tarnwick_module()$path
}

# Stops unless x is a numeric vector of finite values that pass the bound.
.tarnwick_check_numeric <- function(caller, name, x, bound = c(">= 0", "> 0")) {
  bound <- match.arg(bound)
  if (!is.numeric(x) || is.factor(x)) {
    stop(sprintf("%s: %s must be numeric, not %s", caller, name, class(x)[[1]]), call. = FALSE)
  }
  if (length(x) == 0L) {
    stop(sprintf("%s: %s is empty", caller, name), call. = FALSE)
  }
  bad <- which(!is.finite(x) | (if (bound == "> 0") x <= 0 else x < 0))
  if (length(bad) > 0L) {
    i <- bad[[1]]
    where <- if (length(x) > 1L) sprintf(" (element %d is %s)", i, format(x[[i]])) else
      sprintf(" (it is %s)", format(x[[i]]))
    stop(sprintf("%s: %s must be finite and %s%s", caller, name, bound, where), call. = FALSE)
  }
  invisible(as.double(x))
}

# The five site-pattern probabilities on the species tree ((1,2),3) for
# inner-branch length tau (>= 0), split age t12 (>= 0) and population-size
# parameters thetaRoot and thetaInner (> 0), all in expected substitutions
# per site. For one parameter set a named numeric vector (pxxx, pxxy, pyxx,
# pxyx, pxyz); for vectors of equal length (a length of one is recycled) a
# data frame with the four parameters and the five probabilities, one row per
# set. The values are exactly the doubles the module computes.
tarnwick_probs <- function(tau, t12, thetaRoot, thetaInner) {
  caller <- "tarnwick_probs"
  parameters <- list(
    tau = .tarnwick_check_numeric(caller, "tau", tau, ">= 0"),
    t12 = .tarnwick_check_numeric(caller, "t12", t12, ">= 0"),
    thetaRoot = .tarnwick_check_numeric(caller, "thetaRoot", thetaRoot, "> 0"),
    thetaInner = .tarnwick_check_numeric(caller, "thetaInner", thetaInner, "> 0"))
  sizes <- lengths(parameters)
  n <- max(sizes)
  if (any(sizes != 1L & sizes != n)) {
    stop(sprintf("%s: parameter vectors must have equal lengths (or length 1), not %s",
                 caller, paste(sprintf("%s %d", names(sizes), sizes), collapse = ", ")),
         call. = FALSE)
  }
  parameters <- lapply(parameters, rep_len, n)
  module <- .tarnwick_module()
  results <- matrix(NA_real_, nrow = n, ncol = 5L, dimnames = list(NULL, .tarnwick$patterns))
  for (i in seq_len(n)) {
    r <- .C(module$tripleProb,
            parameters$tau[[i]], parameters$t12[[i]],
            parameters$thetaRoot[[i]], parameters$thetaInner[[i]],
            pxxx = double(1), pxxy = double(1), pyxx = double(1),
            pxyx = double(1), pxyz = double(1))
    results[i, ] <- unlist(r[.tarnwick$patterns], use.names = FALSE)
  }
  if (n == 1L) {
    return(results[1L, ])
  }
  data.frame(parameters, results)
}

# The codes of seq (whole numbers 1 to 4, one per site) evolved under
# Jukes-Cantor along one branch of length branch (a single number >= 0, in
# expected substitutions per site), as an integer vector. Sites are drawn in
# order, one draw of the C runtime's rand each.
tarnwick_simulate <- function(seq, branch) {
  caller <- "tarnwick_simulate"
  if (!is.numeric(seq) || is.factor(seq)) {
    stop(sprintf("%s: seq must be a numeric vector of codes 1 to 4, not %s",
                 caller, class(seq)[[1]]), call. = FALSE)
  }
  bad <- which(is.na(seq) | !(seq %in% 1:4))
  if (length(bad) > 0L) {
    stop(sprintf("%s: seq must hold codes 1 to 4 only (element %d is %s)",
                 caller, bad[[1]], format(seq[[bad[[1]]]])), call. = FALSE)
  }
  if (length(seq) > .Machine$integer.max) {
    stop(sprintf("%s: seq has more than %d sites", caller, .Machine$integer.max), call. = FALSE)
  }
  if (!is.numeric(branch) || length(branch) != 1L) {
    stop(sprintf("%s: branch must be a single number", caller), call. = FALSE)
  }
  branch <- .tarnwick_check_numeric(caller, "branch", branch, ">= 0")
  module <- .tarnwick_module()
  n <- length(seq)
  .C(module$simnucleotides, as.integer(seq), as.integer(n), branch, out = integer(n))$out
}
