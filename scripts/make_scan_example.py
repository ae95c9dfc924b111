#!/usr/bin/env python3
"""Writes the genome-scan example: a whole-genome alignment (MAF, gzip) of
three species, taxon 1 'human' (the reference), taxon 2 'chimp' and taxon 3
'gorilla', on two chromosomes, simulated under the model tarnwick fits and
independently of it: gene trees from the coalescent in the species tree
((human,chimp),gorilla), shared by runs of linked sites, bases evolved along
them under Jukes-Cantor. Two regions are planted:

- on chr1, a stretch where the inner branch tau is a tenth of the rest
  (more incomplete lineage sorting, more discordant gene trees);
- on chr2, a stretch where a share of the gene trees join chimp and gorilla
  first, recently (gene flow between taxa 2 and 3: nYXX above nXYX, D > 0).

Deterministic for its seed; rerun only to change the example:

    python3 scripts/make_scan_example.py docs/examples/scan_example.maf.gz
"""

import argparse
import gzip
import random

from coalescent_sites import gene_tree, site_bases

BASES = "ACGT"
SPECIES = ("human", "chimp", "gorilla")


def chromosome(rng, args, planted):
    """The three rows of one chromosome; planted(position) gives (tau, flow)."""
    rows = [bytearray(), bytearray(), bytearray()]
    tree = None
    for i in range(args.length):
        tau, flow = planted(i)
        if i % args.run == 0:
            tree = gene_tree(rng, tau, args.t12, args.theta, flow)
        for row, base in zip(rows, site_bases(rng, tree)):
            row.append(ord(BASES[base]))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("output", help="the MAF file to write (gzip-compressed)")
    parser.add_argument("--seed", type=int, default=7, help="the generator's seed")
    parser.add_argument("--length", type=int, default=300000, help="bases per chromosome")
    parser.add_argument("--tau", type=float, default=0.01, help="the inner branch")
    parser.add_argument("--t12", type=float, default=0.02, help="the split of taxa 1 and 2")
    parser.add_argument("--theta", type=float, default=0.02, help="every population's theta")
    parser.add_argument("--run", type=int, default=20, help="linked sites sharing a gene tree")
    parser.add_argument("--block", type=int, default=5000, help="columns per MAF block")
    parser.add_argument("--low-tau", default="120000-160000",
                        help="chr1's stretch (BED start-end) of a tenth of tau")
    parser.add_argument("--flow", default="160000-200000",
                        help="chr2's stretch (BED start-end) of gene flow between taxa 2 and 3")
    parser.add_argument("--flow-share", type=float, default=0.5,
                        help="the share of the stretch's gene trees that join taxa 2 and 3")
    args = parser.parse_args()
    low = [int(x) for x in args.low_tau.split("-")]
    flow = [int(x) for x in args.flow.split("-")]

    rng = random.Random(args.seed)
    planted = {
        "chr1": lambda i: (args.tau / 10.0 if low[0] <= i < low[1] else args.tau, 0.0),
        "chr2": lambda i: (args.tau, args.flow_share if flow[0] <= i < flow[1] else 0.0),
    }
    with gzip.GzipFile(args.output, "wb", mtime=0) as out:
        out.write(b"##maf version=1 scoring=none\n")
        out.write(f"# tarnwick scan example: seed {args.seed}, tau {args.tau}, t12 {args.t12}, "
                  f"theta {args.theta}; chr1:{args.low_tau} tau / 10, chr2:{args.flow} gene "
                  f"flow 2-3 ({args.flow_share})\n\n".encode())
        for name, plant in planted.items():
            rows = chromosome(rng, args, plant)
            for start in range(0, args.length, args.block):
                size = min(args.block, args.length - start)
                out.write(b"a score=0\n")
                for species, row in zip(SPECIES, rows):
                    source = f"{species}.{name}"
                    out.write(f"s {source:<14} {start:>7} {size:>5} + {args.length} ".encode())
                    out.write(bytes(row[start:start + size]) + b"\n")
                out.write(b"\n")


if __name__ == "__main__":
    main()
