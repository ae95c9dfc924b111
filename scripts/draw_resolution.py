#!/usr/bin/env python3
"""Measures what the module's 15-bit draw does to short branches.

For each branch length, `tarnwick simulate` evolves 10^7 sites of the cycle
ACGT... and the share of sites whose base changed is set against the
Jukes-Cantor probability of a change, 3/4 (1 - exp(-4 b / 3)). The last
column is the inference library's tarnwick_draw_resolution: the largest
relative error of a transition probability once rounded to the draw's steps
of 2^-15, which is what `simulate` warns about above 1 %.

    python3 scripts/draw_resolution.py build/ci     # prints a Markdown table
"""
import argparse
import ctypes
import math
import subprocess

SITES = 10**7
SEED = 1
BRANCHES = ["1e-6", "1e-5", "3e-5", "1e-4", "3e-4", "1e-3", "1e-2", "1e-1"]


def changed_share(host, branch):
    fasta = subprocess.run(
        [host, "simulate", "--branch", branch, "--sites", str(SITES), "--seed", str(SEED)],
        check=True, capture_output=True).stdout
    bases = b"".join(fasta.split(b"\n")[1:])
    assert len(bases) == SITES
    cycle = b"ACGT" * (SITES // 4)
    same = sum(a == b for a, b in zip(bases, cycle))
    return (SITES - same) / SITES


def main(build):
    host = build + "/tarnwick"
    library = ctypes.CDLL(build + "/libtarnwick_inference.so.0")
    resolution = library.tarnwick_draw_resolution
    resolution.argtypes = [ctypes.POINTER(ctypes.c_double), ctypes.POINTER(ctypes.c_double)]
    print("| Branch length | Jukes–Cantor change probability | Measured change rate "
          "(10^7 sites) | Ratio | Largest error of a transition probability |")
    print("|---|---|---|---|---|")
    for branch in BRANCHES:
        b = float(branch)
        exact = 0.75 * (1 - math.exp(-4 * b / 3))
        measured = changed_share(host, branch)
        error = ctypes.c_double()
        resolution(ctypes.byref(ctypes.c_double(b)), ctypes.byref(error))
        print(f"| {branch} | {exact:.3g} | {measured:.3g} | {measured / exact:.3g} "
              f"| {100 * error.value:.3g} % |")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(
        description=__doc__.split("\n\n")[0].replace("\n", " "),
        epilog="Prints the Markdown table of docs/accuracy.md.")
    parser.add_argument("build", nargs="?", default="build/default",
                        help="the build directory holding tarnwick and libtarnwick_inference.so.0 "
                        "(default: build/default)")
    main(parser.parse_args().build)
