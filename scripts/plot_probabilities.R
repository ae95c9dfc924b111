# Draws the five site-pattern probabilities against t12, one panel for each
# of a few inner-branch lengths tau, as a PNG.
#
#   Rscript scripts/plot_probabilities.R [OUTPUT.png]     (default probabilities.png)
#
# Needs the R package tarnwick installed (docs/r.md), R's
# own graphics and its cairo PNG device, so it runs without a display.

usage <- "usage: Rscript scripts/plot_probabilities.R [OUTPUT.png]

Draws the five site-pattern probabilities against t12, one panel for each of
three inner-branch lengths tau, into OUTPUT.png (default probabilities.png).
Needs the R package tarnwick installed (docs/r.md).
"
arguments <- commandArgs(trailingOnly = TRUE)
if (any(arguments %in% c("-h", "--help"))) {
  cat(usage)
  quit(save = "no", status = 0)
}
if (length(arguments) > 1L || any(startsWith(arguments, "-"))) {
  cat(usage, file = stderr())
  quit(save = "no", status = 2)
}
output <- if (length(arguments) == 1L) arguments[[1]] else "probabilities.png"

library(tarnwick)

taus <- c(0.02, 0.2, 1)
t12 <- seq(0, 2, length.out = 101)
thetaRoot <- 0.2
thetaInner <- 0.2

# pyxx and pxyx are equal by the symmetry of taxa 1 and 2; pxyx is drawn
# dashed over pyxx so both stay visible.
patterns <- c("pxxx", "pxxy", "pyxx", "pxyx", "pxyz")
colours <- c(pxxx = "#1b6ca8", pxxy = "#d1495b", pyxx = "#2e933c", pxyx = "#edae49", pxyz = "#5c3c92")
line_types <- c(pxxx = 1, pxxy = 1, pyxx = 1, pxyx = 2, pxyz = 1)
# With t12 large the three bases become independent and uniform.
limits <- c(1, 3, 6) / 16

type <- if (isTRUE(capabilities("cairo"))) "cairo" else getOption("bitmapType")
png(output, width = 1800, height = 640, res = 150, type = type)
par(mfrow = c(1, length(taus)), mar = c(4.2, 4.2, 2.6, 0.8), las = 1)
for (tau in taus) {
  table <- tarnwick_probs(tau, t12, thetaRoot, thetaInner)
  plot(NA, xlim = range(t12), ylim = c(0, 1), xlab = "t12 (expected substitutions per site)",
       ylab = "probability", main = sprintf("tau = %g, thetaRoot = thetaInner = %g", tau, thetaRoot),
       cex.main = 0.95)
  abline(h = limits, col = "grey75", lty = 3)
  for (name in patterns) {
    lines(t12, table[[name]], col = colours[[name]], lty = line_types[[name]], lwd = 2)
  }
  if (tau == taus[[1]]) {
    legend("topright", legend = patterns, col = colours, lty = line_types, lwd = 2, bty = "n")
  }
}
invisible(dev.off())
