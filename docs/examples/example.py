import tarnwick  # python/tarnwick.py; finds the module through TARNWICK_LIBRARY, beside it, or the system
p = tarnwick.probs(tau=0.3, t12=0.1, theta_root=0.5, theta_inner=0.2)
print({name: round(value, 6) for name, value in p.items()})
print(sum(p.values()))
print(tarnwick.simulate([1, 2, 3, 4] * 5, branch=0.5))
