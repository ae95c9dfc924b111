library(tarnwick)
path <- system.file("extdata", "three_taxa.fa.gz", package = "tarnwick")
counts <- tarnwick_count(path, block = "default")  # FASTA or PHYLIP, gzip too
fit <- tarnwick_fit(counts)                        # one theta; theta = or fix = for the others
summary(fit)
confint(fit, method = "jackknife")                 # honest with linked sites
tarnwick_symmetry_test(counts)
png("profiles.png", width = 1200, height = 400); plot(fit); invisible(dev.off())
