import tarnwick  # installed with pip: see docs/python.md

counts = tarnwick.count("docs/examples/apes.fa.gz")
print(counts.taxa, list(counts.counts))
result = tarnwick.fit("docs/examples/apes.fa.gz")  # 100 blocks for the jackknife
print(result)  # the summary, as the command line writes it
tau = result["tau"].trusted  # the interval to trust, as the library chose it
print(f"tau: {tau.method} [{tau.lower:.5g}, {tau.upper:.5g}]")
