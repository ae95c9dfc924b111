import tarnwick  # installed with pip: see above

# The class counts nXXX, nXXY, nYXX, nXYX, nXYZ: here the counts expected of
# 10^6 sites at tau = 0.002, t12 = 0.006, theta = 0.004 (counts need not be whole).
p = tarnwick.probs(tau=0.002, t12=0.006, theta_root=0.004, theta_inner=0.004)
counts = [10**6 * p[name] for name in tarnwick.PATTERNS]
result = tarnwick.fit(counts)
for name, parameter in result.parameters.items():
    print(f"{name:5} {parameter.estimate:.4f}  weakly identified: {parameter.weak}")
print("D =", result.symmetry.D)
