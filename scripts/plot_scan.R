# Draws the genome scan of the bundled two-chromosome example as a PNG: the
# README's figure (docs/scan.png). tau, the probability of incomplete
# lineage sorting and D in 20 kb windows with the scan's default jackknife
# intervals; windows whose q is below 0.05 in red.
#
#   Rscript scripts/plot_scan.R [OUTPUT.png] [EXAMPLE.maf.gz]
#       (defaults docs/scan.png and docs/examples/scan_example.maf.gz)
#
# Needs the R package tarnwick installed (docs/r.md), R's own graphics and
# its cairo PNG device, so it runs without a display.

usage <- "usage: Rscript scripts/plot_scan.R [OUTPUT.png] [EXAMPLE.maf.gz]

Draws the genome scan of the bundled two-chromosome example (tau, the
probability of incomplete lineage sorting and D in 20 kb windows) into
OUTPUT.png (default docs/scan.png), from EXAMPLE.maf.gz (default
docs/examples/scan_example.maf.gz). Needs the R package tarnwick installed
(docs/r.md).
"
arguments <- commandArgs(trailingOnly = TRUE)
if (any(arguments %in% c("-h", "--help"))) {
  cat(usage)
  quit(save = "no", status = 0)
}
if (length(arguments) > 2L || any(startsWith(arguments, "-"))) {
  cat(usage, file = stderr())
  quit(save = "no", status = 2)
}

library(tarnwick)

output <- if (length(arguments) >= 1L) arguments[[1]] else "docs/scan.png"
example <- if (length(arguments) >= 2L) arguments[[2]] else "docs/examples/scan_example.maf.gz"

scan <- tarnwick_scan(example, window = "20kb", taxa = c("human", "chimp", "gorilla"), threads = 2)
print(scan)

type <- if (isTRUE(capabilities("cairo"))) "cairo" else getOption("bitmapType")
png(output, width = 1500, height = 1100, res = 150, type = type)
plot(scan)
invisible(dev.off())
