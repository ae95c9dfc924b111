source("r/tarnwick.R")  # finds the module through TARNWICK_LIBRARY, beside it, or the system
tarnwick_probs(tau = 0.3, t12 = 0.1, thetaRoot = 0.5, thetaInner = 0.2)
table <- tarnwick_probs(tau = 0.3, t12 = c(0.1, 0.5, 2), thetaRoot = 0.5, thetaInner = 0.2)
print(table[c("t12", "pxxx", "pxxy", "pxyz")])
tarnwick_simulate(rep(1:4, 5), branch = 0.5)
