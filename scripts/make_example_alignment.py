#!/usr/bin/env python3
"""Writes the example alignment docs/examples/apes.fa.gz: three taxa
(taxon 1 'pan', taxon 2 'homo', taxon 3 'gorilla') simulated under the
model tarnwick fits, independently of it: gene trees from the coalescent in
the species tree ((pan,homo),gorilla), shared by runs of linked sites, and
bases evolved along them under Jukes-Cantor, with a sprinkling of gaps and
Ns. Deterministic for its seed; rerun only to change the example.

    python3 scripts/make_example_alignment.py docs/examples/apes.fa.gz
"""

import argparse
import gzip
import math
import random

TAU, T12, THETA = 0.004, 0.008, 0.006
SITES = 60000
RUN = 100  # sites sharing one gene tree
SEED = 2026
BASES = "ACGT"


def gene_tree(rng):
    """(a, b, c, first, root): lineages a and b join at age first, c at root."""
    t1 = rng.expovariate(2.0 / THETA)
    if t1 < TAU:
        return 0, 1, 2, T12 + t1, T12 + TAU + rng.expovariate(2.0 / THETA)
    first = T12 + TAU + rng.expovariate(6.0 / THETA)
    a, b, c = rng.choice([(0, 1, 2), (0, 2, 1), (1, 2, 0)])
    return a, b, c, first, first + rng.expovariate(2.0 / THETA)


def evolve(rng, base, length):
    if rng.random() < (1.0 + 3.0 * math.exp(-4.0 * length / 3.0)) / 4.0:
        return base
    return (base + 1 + rng.randrange(3)) % 4


def main(path):
    rng = random.Random(SEED)
    rows = [[], [], []]
    for i in range(SITES):
        if i % RUN == 0:
            a, b, c, first, root = gene_tree(rng)
        top = rng.randrange(4)
        joined = evolve(rng, top, root - first)
        bases = [0, 0, 0]
        bases[c] = evolve(rng, top, root)
        bases[a] = evolve(rng, joined, first)
        bases[b] = evolve(rng, joined, first)
        for row, base in zip(rows, bases):
            roll = rng.random()
            row.append("-" if roll < 0.002 else "N" if roll < 0.004 else BASES[base])
    names = ["pan", "homo", "gorilla"]
    with gzip.GzipFile(path, "wb", mtime=0) as out:
        for name, row in zip(names, rows):
            text = "".join(row)
            lines = [text[i : i + 60] for i in range(0, len(text), 60)]
            out.write((">" + name + "\n" + "\n".join(lines) + "\n").encode())


if __name__ == "__main__":
    parser = argparse.ArgumentParser(
        description=__doc__.split("\n\n")[0].replace("\n", " "))
    parser.add_argument("output", help="the gzip-compressed FASTA file to write, "
                        "e.g. docs/examples/apes.fa.gz")
    main(parser.parse_args().output)
