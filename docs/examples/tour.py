import tarnwick  # installed with pip: see docs/python.md

counts = tarnwick.count("docs/examples/apes.fa.gz")
print(counts.taxa, list(counts.counts))
result = tarnwick.fit("docs/examples/apes.fa.gz")  # 100 blocks for the jackknife
print(result)  # the summary, as the command line writes it
tau = result["tau"].trusted  # the interval to trust, as the library chose it
print(f"tau: {tau.method} [{tau.lower:.5g}, {tau.upper:.5g}]")
windows = tarnwick.scan("docs/examples/scan_example.maf.gz", window="20kb", sub_blocks=10)
outliers = [(c, int(s), round(float(t), 5)) for c, s, t, q in
            zip(windows["chrom"], windows["start"], windows["tau"], windows["tau_q"]) if q < 0.05]
print(len(windows["chrom"]), "windows; tau stands out (q < 0.05) in", outliers)
