"""Site-pattern probabilities, Jukes-Cantor simulation and inference for
three taxa on the species tree ((1,2),3), through ctypes from the tarnwick
module and its inference library.

    import tarnwick
    tarnwick.probs(0.3, 0.1, 0.5, 0.2)              # {'pxxx': ..., 'pxxy': ..., ...}
    tarnwick.simulate("ACGT" * 5, 0.5, seed=7)      # the same kind back: a str
    counts = tarnwick.count("alignment.fa")         # the five class counts
    result = tarnwick.fit(counts)                   # estimates of tau, m12, t12, theta
    rows = tarnwick.scan("genome.maf.gz", window="100kb")  # one row per window

The native library is the one installed inside this package. The module's
trace lines are kept off standard output unless trace=True. NumPy is
optional: arrays in, arrays out; plain numbers and sequences work without it.
"""

from ._library import DataError, ModuleNotLoaded, NoEstimate, library_path
from .counting import Block, ClassCounts, Count, Skipped, count
from .fitting import (
    Correlation,
    Fit,
    FitWarning,
    GoodnessOfFit,
    Intervals,
    Parameter,
    Rates,
    Rooting,
    StandardErrors,
    Symmetry,
    SymmetryTest,
    Tau0Test,
    Trusted,
    Units,
    fit,
    symmetry_test,
)
from .probabilities import PATTERNS, probs, region
from .scanning import ScanColumns, plot_scan, scan
from .simulation import DrawResolutionWarning, draw_resolution, simulate

__version__ = "0.1.0"

__all__ = [
    "PATTERNS", "probs", "region", "simulate", "draw_resolution", "count", "fit",
    "symmetry_test", "library_path", "ModuleNotLoaded", "DataError", "NoEstimate",
    "DrawResolutionWarning", "FitWarning", "Count", "ClassCounts", "Skipped", "Block", "Fit",
    "Parameter", "Rates", "StandardErrors", "Intervals", "Correlation", "Tau0Test", "Symmetry",
    "SymmetryTest", "Trusted", "GoodnessOfFit", "Rooting", "Units",
    "scan", "plot_scan", "ScanColumns",
]

# Exceptions and warnings show as tarnwick's own in tracebacks.
for _public in (ModuleNotLoaded, DataError, NoEstimate, FitWarning, DrawResolutionWarning):
    _public.__module__ = __name__
del _public
