library(tarnwick)
counts <- tarnwick_count("docs/examples/apes.fa.gz", block = "default")  # 100 blocks
counts
fit <- tarnwick_fit(counts)
summary(fit)
confint(fit)  # the interval to trust for each parameter
