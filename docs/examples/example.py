import numpy
import tarnwick  # installed with pip: see above

p = tarnwick.probs(tau=0.3, t12=0.1, theta_root=0.5, theta_inner=0.2)
print({name: round(value, 6) for name, value in p.items()})
print(sum(p.values()))
table = tarnwick.probs(tau=0.3, t12=[0.1, 0.5, 2.0], theta_root=0.5, theta_inner=0.2)
print([round(value, 6) for value in table["pxxy"]])
grid = tarnwick.probs(tau=numpy.array([[0.01], [1.0]]), t12=numpy.linspace(0, 2, 3),
                      theta_root=0.5, theta_inner=0.2)
print(grid["pxxy"].round(6))
print(tarnwick.simulate("ACGT" * 5, branch=0.5, seed=7))
print(tarnwick.simulate([1, 2, 3, 4] * 5, branch=0.5, seed=7))
