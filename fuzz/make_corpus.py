#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_exports into fuzz/corpus/, one file each.

Layout (see fuzz_exports.cpp): six little-endian doubles (tau, t12,
thetaRoot, thetaInner, alpha, beta), four 32-bit words (case flag and code,
count, seed, matrix shape), then 32-bit codes for the sequence.
"""
import math
import pathlib
import struct

NA = struct.unpack("<d", struct.pack("<Q", 0x7FF00000000007A2))[0]  # R's NA
EIGHT_THIRDS = -2.6666666666666665
FOUR_THIRDS = -1.3333333333333333
INT_MIN, INT_MAX = -(2**31), 2**31 - 1


def seed(doubles, case_flag, count, rand_seed, shape, codes):
    return (struct.pack("<6d", *doubles) + struct.pack("<iiII", case_flag, count, rand_seed, shape)
            + struct.pack(f"<{len(codes)}i", *codes))


MIXED = [1, 2, 3, 4, 0, 5, -1, 4, INT_MIN, INT_MAX, 2, 3]
SEEDS = {
    "host-example": seed([0.3, 0.1, 0.5, 0.2, EIGHT_THIRDS, FOUR_THIRDS], 1, 12, 1, 0x2A5, MIXED),
    "no-inner-branch": seed([0.0, 0.0, 0.9, 0.9, 0.0, EIGHT_THIRDS], 0, 4, 7, 0x3F, [1, 2, 3, 4]),
    "very-short-tree": seed([0.0, 0.0, 1e-9, 1e-9, EIGHT_THIRDS, 0.0], 5, 1, 2, 0, [3]),
    "case-two-weight-zero": seed([20.0, 0.1, 1.0, 1.0, EIGHT_THIRDS, -4.0], -1, 8, 3, 0x1FF, MIXED),
    "range-corners": seed([1000.0, 1000.0, 1e6, 1e-9, 0.0, 0.0], 1, 64, 4, 0xFFFFFFFF, MIXED * 6),
    "kernel-poles": seed([1.0, 0.0, 2.0, 2.0, 1.0, 3.0], 0, 0, 5, 0x49, []),
    "nan-inf-na": seed([math.nan, math.inf, 0.5, NA, -math.inf, math.nan], INT_MIN, -5, 6, 0x1234, []),
    "long-branch": seed([0.3, 50.0, 1e-300, 1e300, 30.0, 28.4], INT_MAX, 64, 8, 0x77, MIXED * 6),
    "exp-overflow": seed([-600.0, -600.0, -0.75, -0.75, -600.0, 5e-324], 2, 40, 9, 0x155, MIXED * 4),
}

if __name__ == "__main__":
    corpus = pathlib.Path(__file__).resolve().parent / "corpus"
    corpus.mkdir(exist_ok=True)
    for name, data in SEEDS.items():
        (corpus / name).write_bytes(data)
