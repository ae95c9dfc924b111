# Writes inst/extdata/three_taxa.fa.gz, the small alignment of the vignette
# and the examples: three taxa on the species tree ((1,2),3) with
# tau = 0.01, t12 = 0.005 and thetaRoot = thetaInner = 0.02, 100 loci of 500
# linked sites (one genealogy per locus), then a few gaps and ambiguity
# codes.
#
#   Rscript data-raw/three_taxa.R      (from r/tarnwick)
#
# It simulates the model directly (gene trees from the coalescent inside the
# species tree, then bases under Jukes-Cantor along them), independently of
# the package's own code, with R's generator. At this size t12 and theta are
# weakly identified and about a third of the seeds put one of them on its
# boundary 0; this seed leaves both inside, as the vignette reads best.
set.seed(4)
tau <- 0.01
t12 <- 0.005
theta <- 0.02
loci <- 100L
sites <- 500L

# One gene tree: the coalescence ages of the first pair and of the root,
# and which pair joins first (12, 13 or 23).
gene_tree <- function() {
  first <- rexp(1, 2 / theta)
  if (first < tau) {
    return(list(pair = "12", inner = t12 + first, root = t12 + tau + rexp(1, 2 / theta)))
  }
  inner <- t12 + tau + rexp(1, 6 / theta)
  list(pair = sample(c("12", "13", "23"), 1), inner = inner, root = inner + rexp(1, 2 / theta))
}

# Bases (1 to 4) after a branch of length t under Jukes-Cantor: with
# probability 1 - exp(-4 t / 3) the base is drawn afresh, uniformly.
evolve <- function(bases, t) {
  change <- runif(length(bases)) < 1 - exp(-4 * t / 3)
  bases[change] <- sample.int(4L, sum(change), replace = TRUE)
  bases
}

locus <- function() {
  g <- gene_tree()
  root <- sample.int(4L, sites, replace = TRUE)
  joined <- evolve(root, g$root - g$inner)
  other <- evolve(root, g$root)
  pair <- list(evolve(joined, g$inner), evolve(joined, g$inner))
  switch(g$pair,
    "12" = list(pair[[1]], pair[[2]], other),
    "13" = list(pair[[1]], other, pair[[2]]),
    "23" = list(other, pair[[1]], pair[[2]]))
}

taxa <- c("alpha", "beta", "gamma")
blocks <- replicate(loci, locus(), simplify = FALSE)
letters <- lapply(1:3, function(k) c("A", "C", "G", "T")[unlist(lapply(blocks, `[[`, k))])

# Missing data as real alignments have it: runs of gaps, single N, an R.
columns <- length(letters[[1]])
for (k in 1:3) {
  for (start in sample.int(columns - 20L, 4L)) {
    letters[[k]][start + 0:(sample.int(12L, 1L) - 1L)] <- "-"
  }
  letters[[k]][sample.int(columns, 15L)] <- "N"
  letters[[k]][sample.int(columns, 3L)] <- "R"
}

output <- gzfile(file.path("inst", "extdata", "three_taxa.fa.gz"), "w")
for (k in 1:3) {
  text <- paste(letters[[k]], collapse = "")
  starts <- seq(1L, nchar(text), by = 70L)
  writeLines(c(paste0(">", taxa[[k]]), substring(text, starts, pmin(starts + 69L, nchar(text)))),
             output)
}
close(output)
