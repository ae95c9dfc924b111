# Times the R package's batch calls against their targets: 10^5 parameter
# sets through tarnwick_probs and 10^7 sites through tarnwick_simulate, as
# codes and as one string, each in at most 0.5 s. Fastest of nine runs;
# the ratio to the target closes each line (at most 1 meets it).
#
#   R_LIBS=LIBRARY Rscript bench/r_package.R     (scripts/bench installs the package)
#
# Exits with status 1 when a ratio exceeds 1.
library(tarnwick)
repeats <- 9L
target <- 0.5

fastest <- function(f) {
  min(vapply(seq_len(repeats), function(i) system.time(f())[["elapsed"]], 0))
}

t12 <- seq(0, 2, length.out = 1e5)
codes <- rep_len(1:4, 1e7)
letters <- paste(rep("ACGT", 2.5e6), collapse = "")
timings <- c(
  "tarnwick_probs, 10^5 parameter sets" = fastest(function() tarnwick_probs(0.3, t12, 0.5, 0.2)),
  "tarnwick_simulate, 10^7 codes" = fastest(function() tarnwick_simulate(codes, 0.5, seed = 1)),
  "tarnwick_simulate, a string of 10^7 bases" = fastest(function() tarnwick_simulate(letters, 0.5, seed = 1))
)
for (name in names(timings)) {
  cat(sprintf("%s: %.3f s\n", name, timings[[name]]))
}
for (name in names(timings)) {
  cat(sprintf("%s / %g s: %.2f (target at most 1.00)\n", name, target, timings[[name]] / target))
}
if (any(timings > target)) {
  quit(status = 1L)
}
