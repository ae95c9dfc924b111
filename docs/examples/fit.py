import tarnwick  # installed with pip: see above

# The class counts nXXX, nXXY, nYXX, nXYX, nXYZ of 10^9 sites, here the
# model's expectation at tau = 0.002, t12 = 0.006, theta = 0.004.
p = tarnwick.probs(tau=0.002, t12=0.006, theta_root=0.004, theta_inner=0.004)
counts = [round(10**9 * p[name]) for name in tarnwick.PATTERNS]
result = tarnwick.fit(counts)
for name, parameter in result.parameters.items():
    print(f"{name:5} {parameter.estimate:.4f}")
print("D =", result.symmetry.D)
