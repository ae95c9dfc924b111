import tarnwick  # installed with pip: see docs/python.md

counts = tarnwick.count("docs/examples/apes.fa.gz")
print(counts.taxa, list(counts.counts))
result = tarnwick.fit("docs/examples/apes.fa.gz")  # 100 blocks for the jackknife
for name, p in result.parameters.items():
    low, high = p.ci.profile if p.weak else p.ci.jackknife
    print(f"{name:5} {p.estimate:.5f}  [{low:.5f}, {high:.5f}]  weakly identified: {p.weak}")
print(f"symmetry of taxa 1 and 2: D {result.symmetry.D:.4f}, jackknife z {result.symmetry.z:.2f}")
