#!/usr/bin/env python3
"""Writes the example variant calls of docs/genome-inputs.md into a
directory: apes.vcf.gz (bgzip-compressed, with its tabix index
apes.vcf.gz.tbi), apes_samples.tsv and apes_callable.bed.

Two diploid individuals for each of three species (pan1, pan2; homo1,
homo2; gorilla1, gorilla2) on two chromosomes. Each species' sequence comes
from the model tarnwick fits, independently of it (gene trees from the
coalescent in the species tree ((pan,homo),gorilla), shared by runs of
linked sites, bases under Jukes-Cantor, as in make_example_alignment.py);
each haplotype of an individual differs from its species' sequence at a
small rate, and one genotype in a hundred is missing. REF is homo's
sequence; the file lists the positions where some called allele differs
from it (variants only), and the callable regions are the chromosomes but
for one stretch of chr1. Deterministic for its seed; needs bgzip and tabix
(Debian: tabix). Rerun only to change the example.

    python3 scripts/make_example_calls.py docs/examples
"""

import argparse
import os
import random
import subprocess

from coalescent_sites import gene_tree, site_bases

TAU, T12, THETA = 0.004, 0.008, 0.006
CHROMOSOMES = [("chr1", 40000), ("chr2", 20000)]
NOT_CALLABLE = ("chr1", 15000, 17000)
RUN = 100  # sites sharing one gene tree
WITHIN = 0.002  # a haplotype's differences from its species' sequence
MISSING = 0.01
SEED = 2027
BASES = "ACGT"
SPECIES = ["pan", "homo", "gorilla"]
INDIVIDUALS = 2


def main(directory):
    rng = random.Random(SEED)
    samples = [f"{s}{k + 1}" for s in SPECIES for k in range(INDIVIDUALS)]
    header = [
        "##fileformat=VCFv4.2",
        "##source=tarnwick scripts/make_example_calls.py",
    ]
    header += [f"##contig=<ID={name},length={length}>" for name, length in CHROMOSOMES]
    header += [
        '##FILTER=<ID=PASS,Description="All filters passed">',
        '##FORMAT=<ID=GT,Number=1,Type=String,Description="Genotype">',
        "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\t" + "\t".join(samples),
    ]
    lines = list(header)
    for name, length in CHROMOSOMES:
        for i in range(length):
            if i % RUN == 0:
                tree = gene_tree(rng, TAU, T12, THETA)
            bases = site_bases(rng, tree)
            reference = bases[1]
            alleles = [reference]
            calls = []
            for s in range(3):
                for _ in range(INDIVIDUALS):
                    genotype = []
                    for _ in range(2):
                        base = bases[s]
                        if rng.random() < WITHIN:
                            base = (base + 1 + rng.randrange(3)) % 4
                        if base not in alleles:
                            alleles.append(base)
                        genotype.append(str(alleles.index(base)))
                    calls.append("./." if rng.random() < MISSING else "/".join(genotype))
            if not any(c != "./." and c != "0/0" for c in calls):
                continue
            alternatives = ",".join(BASES[a] for a in alleles[1:])
            lines.append(
                f"{name}\t{i + 1}\t.\t{BASES[reference]}\t{alternatives}\t50\tPASS\t.\tGT\t"
                + "\t".join(calls)
            )
    vcf = os.path.join(directory, "apes.vcf")
    with open(vcf, "w") as out:
        out.write("\n".join(lines) + "\n")
    subprocess.run(["bgzip", "-f", vcf], check=True)
    subprocess.run(["tabix", "-f", "-p", "vcf", vcf + ".gz"], check=True)
    with open(os.path.join(directory, "apes_samples.tsv"), "w") as out:
        out.write("# sample\tspecies\n")
        for sample in samples:
            out.write(sample + "\t" + sample.rstrip("0123456789") + "\n")
    with open(os.path.join(directory, "apes_callable.bed"), "w") as out:
        for name, length in CHROMOSOMES:
            if name == NOT_CALLABLE[0]:
                out.write(f"{name}\t0\t{NOT_CALLABLE[1]}\n")
                out.write(f"{name}\t{NOT_CALLABLE[2]}\t{length}\n")
            else:
                out.write(f"{name}\t0\t{length}\n")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(
        description=__doc__.split("\n\n")[0].replace("\n", " "))
    parser.add_argument("directory", help="where to write them, e.g. docs/examples")
    main(parser.parse_args().directory)
