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
import random

from coalescent_sites import gene_tree, site_bases

TAU, T12, THETA = 0.004, 0.008, 0.006
SITES = 60000
RUN = 100  # sites sharing one gene tree
SEED = 2026
BASES = "ACGT"


def main(path):
    rng = random.Random(SEED)
    rows = [[], [], []]
    for i in range(SITES):
        if i % RUN == 0:
            tree = gene_tree(rng, TAU, T12, THETA)
        bases = site_bases(rng, tree)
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
