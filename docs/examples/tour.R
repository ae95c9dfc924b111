library(tarnwick)
counts <- tarnwick_count("docs/examples/apes.fa.gz", block = "default")  # 100 blocks
counts
fit <- tarnwick_fit(counts)
summary(fit)
confint(fit)  # the interval to trust for each parameter
windows <- tarnwick_scan("docs/examples/scan_example.maf.gz", window = "20kb", sub_blocks = 10)
windows  # the genome-wide fit and the windows that stand out
