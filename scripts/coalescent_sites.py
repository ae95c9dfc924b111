"""Bases of three taxa drawn from the model tarnwick fits, for the scripts
that write its examples: gene trees from the coalescent in the species tree
((1,2),3), shared by runs of linked sites, and bases evolved along them under
Jukes-Cantor. Imported by the make_*.py scripts beside it (run as
`python3 scripts/NAME.py`, which puts this directory on the module path).
"""

import math


def gene_tree(rng, tau, t12, theta, flow=0.0):
    """(a, b, c, first, root): lineages a and b join at age first, c at root.
    Taxa 1 and 2 meet in their ancestor (t12 to t12 + tau) at rate 2 / theta,
    else any two of the three above t12 + tau at rate 6 / theta. With
    probability flow (drawn only when flow > 0), taxa 2 and 3 join first,
    after a migration at age t12 / 2."""
    if flow > 0.0 and rng.random() < flow:
        first = t12 / 2.0 + rng.expovariate(2.0 / theta)
        return 1, 2, 0, first, max(first, t12 + tau) + rng.expovariate(2.0 / theta)
    t1 = rng.expovariate(2.0 / theta)
    if t1 < tau:
        return 0, 1, 2, t12 + t1, t12 + tau + rng.expovariate(2.0 / theta)
    first = t12 + tau + rng.expovariate(6.0 / theta)
    a, b, c = rng.choice([(0, 1, 2), (0, 2, 1), (1, 2, 0)])
    return a, b, c, first, first + rng.expovariate(2.0 / theta)


def evolve(rng, base, length):
    """Jukes-Cantor along a branch: the base stays with probability
    (1 + 3 exp(-4 length / 3)) / 4, else becomes one of the other three."""
    if rng.random() < (1.0 + 3.0 * math.exp(-4.0 * length / 3.0)) / 4.0:
        return base
    return (base + 1 + rng.randrange(3)) % 4


def site_bases(rng, tree):
    """The bases (0 to 3) of taxa 1, 2, 3 at one site of gene tree `tree`:
    a random base at the root, evolved down to the first join, then to the
    two lineages that join there, and the third straight from the root."""
    a, b, c, first, root = tree
    top = rng.randrange(4)
    joined = evolve(rng, top, root - first)
    bases = [0, 0, 0]
    bases[c] = evolve(rng, top, root)
    bases[a] = evolve(rng, joined, first)
    bases[b] = evolve(rng, joined, first)
    return bases
