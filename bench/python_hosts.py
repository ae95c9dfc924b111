"""Speed of the Python package: probs on 10^5 parameter sets and simulate
on 10^7 sites, each under 0.5 s, for every kind of argument the package
takes. Each line gives the fastest of the repetitions, the seconds of the
native call alone (the floor: what the library itself takes) and the ratio
of the whole call to the 0.5 s budget.

    PYTHONPATH=python TARNWICK_LIBRARY=build/bench/libtarnwick.so.0 \
        TARNWICK_INFERENCE_LIBRARY=build/bench/libtarnwick_inference.so.0 \
        python3 bench/python_hosts.py

(or with the package installed by pip, without the variables). scripts/bench
runs it after the native benchmarks. Exit status 1 when a budget is missed.
"""

import ctypes
import random
import sys
import time

import tarnwick
from tarnwick import _library

try:
    import numpy
except ImportError:
    numpy = None

BUDGET = 0.5  # seconds, for every case
SETS = 10**5
SITES = 10**7
REPETITIONS = 5


def fastest(cases):
    """The fastest of REPETITIONS runs of each case, the cases interleaved."""
    best = {name: float("inf") for name, _ in cases}
    for _ in range(REPETITIONS):
        for name, run in cases:
            start = time.perf_counter()
            run()
            best[name] = min(best[name], time.perf_counter() - start)
    return best


def native_probabilities(columns):
    """The bare tarnwick_probabilities call on ready-made arrays."""
    n = len(columns[0])
    arrays = [(ctypes.c_double * n)(*c) for c in columns]
    out = (ctypes.c_double * (5 * n))()
    call = _library.Call()

    def run():
        _library.entries().tarnwick_probabilities(
            ctypes.byref(ctypes.c_int(n)), *arrays, ctypes.byref(ctypes.c_int(0)), out,
            ctypes.byref(call.status), call.where, call.buffer, ctypes.byref(call.size))
    return run


def native_simulate(codes):
    """The bare tarnwick_simulate call on a ready-made array."""
    n = len(codes)
    seq = (ctypes.c_int * n)(*codes)
    call = _library.Call()

    def run():
        _library.entries().tarnwick_simulate(
            seq, ctypes.byref(ctypes.c_int(n)), ctypes.byref(ctypes.c_double(0.5)),
            ctypes.byref(ctypes.c_int(1)), ctypes.byref(ctypes.c_double(7)), seq,
            ctypes.byref(call.status), call.where, call.buffer, ctypes.byref(call.size))
    return run


def main():
    generator = random.Random(1)
    columns = [[generator.uniform(0, 2) for _ in range(SETS)] for _ in range(2)]
    columns += [[generator.uniform(0.05, 2) for _ in range(SETS)] for _ in range(2)]
    codes = [generator.randint(1, 4) for _ in range(SITES)]
    bases = "".join("ACGT"[c - 1] for c in codes)

    probs_cases = [("native", native_probabilities(columns)),
                   ("lists", lambda: tarnwick.probs(*columns))]
    simulate_cases = [("native", native_simulate(codes)),
                      ("list", lambda: tarnwick.simulate(codes, 0.5, seed=7)),
                      ("str", lambda: tarnwick.simulate(bases, 0.5, seed=7))]
    if numpy is not None:
        arrays = [numpy.array(c) for c in columns]
        code_array = numpy.array(codes, dtype=numpy.int64)
        probs_cases.append(("NumPy", lambda: tarnwick.probs(*arrays)))
        simulate_cases.append(("NumPy int64", lambda: tarnwick.simulate(code_array, 0.5, seed=7)))

    print(f"tarnwick {tarnwick.__version__}, native library {tarnwick.library_path()}")
    status = 0
    for title, cases in ((f"probs, {SETS} parameter sets", probs_cases),
                         (f"simulate, {SITES} sites", simulate_cases)):
        best = fastest(cases)
        for name, _ in cases[1:]:
            ratio = best[name] / BUDGET
            status |= ratio > 1
            print(f"python {title}, {name}: {best[name]:.3f} s (native call {best['native']:.3f} s)")
            print(f"python {title}, {name} / {BUDGET} s: {ratio:.2f} (target <= 1)")
    return status


if __name__ == "__main__":
    sys.exit(main())
