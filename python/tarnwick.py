"""Site-pattern probabilities and Jukes-Cantor simulation for three taxa,
from the tarnwick module through ctypes (standard library only).

    import tarnwick
    tarnwick.probs(0.3, 0.1, 0.5, 0.2)     # {'pxxx': ..., 'pxxy': ..., ...}
    tarnwick.simulate([1, 2, 3, 4], 0.5)   # [codes after a branch of 0.5]

The module is loaded on first use: the file named by the environment
variable TARNWICK_LIBRARY when it is set, otherwise the module beside this
file, otherwise whatever the system's library search finds under the
module's name. Arguments are checked here, before they reach the module,
which checks nothing itself.

The module writes trace lines on the process's standard output (three per
call of probs) and draws from the C runtime's rand, which this wrapper never
seeds: seed it through the C runtime (ctypes.CDLL(None).srand(seed)) for a
reproducible simulation.
"""

import ctypes
import math
import numbers
import os
import sys
import threading

__all__ = ["probs", "simulate", "module_path", "ModuleNotLoaded", "PATTERNS"]

# The five site-pattern classes, in the order the module returns them.
PATTERNS = ("pxxx", "pxxy", "pyxx", "pxyx", "pxyz")

ENVIRONMENT_VARIABLE = "TARNWICK_LIBRARY"

# The largest site count the module's 32-bit int count can hold.
_MAX_SITES = 2**31 - 1

if sys.platform == "win32":
    _FILE_NAMES = ("tarnwick.dll", "libtarnwick.dll")
elif sys.platform == "darwin":
    _FILE_NAMES = ("libtarnwick.0.dylib", "libtarnwick.dylib")
else:
    _FILE_NAMES = ("libtarnwick.so.0", "libtarnwick.so")


class ModuleNotLoaded(OSError):
    """No candidate for the tarnwick module could be loaded."""


def _candidates():
    """The paths to try, in order: the one named by TARNWICK_LIBRARY alone
    when it is set, else the files beside this one, else the bare names for
    the system's library search."""
    named = os.environ.get(ENVIRONMENT_VARIABLE, "")
    if named:
        return [named]
    here = os.path.dirname(os.path.abspath(__file__))
    return [os.path.join(here, name) for name in _FILE_NAMES] + [_FILE_NAMES[0]]


_lock = threading.Lock()
_loaded = None  # (path, CDLL) once loaded


def _load():
    global _loaded
    with _lock:
        if _loaded is None:
            tried = []
            for path in _candidates():
                try:
                    library = ctypes.CDLL(path)
                except OSError as error:
                    tried.append(f"{path} ({error})")
                    continue
                _bind(library)
                _loaded = (path, library)
                break
            else:
                raise ModuleNotLoaded(
                    "cannot load the tarnwick module; tried: "
                    + "; ".join(tried)
                    + f". Set {ENVIRONMENT_VARIABLE} to the module's path."
                )
        return _loaded[1]


def _bind(library):
    double_p = ctypes.POINTER(ctypes.c_double)
    int_p = ctypes.POINTER(ctypes.c_int)
    library.tripleProb.argtypes = [double_p] * 9
    library.tripleProb.restype = None
    library.simnucleotides.argtypes = [int_p, int_p, double_p, int_p]
    library.simnucleotides.restype = None


def module_path():
    """The path (or bare name) under which the module was loaded; loads it
    when that has not happened yet."""
    _load()
    return _loaded[0]


def _real(name, value):
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a real number, not {type(value).__name__}")
    try:
        value = float(value)
    except OverflowError:
        raise ValueError(f"{name} must be finite; it is too large for a double") from None
    if not math.isfinite(value):
        raise ValueError(f"{name} must be finite, not {value!r}")
    return value


def _at_least_zero(name, value):
    value = _real(name, value)
    if value < 0.0:
        raise ValueError(f"{name} must be >= 0, not {value!r}")
    return value


def _positive(name, value):
    value = _real(name, value)
    if value <= 0.0:
        raise ValueError(f"{name} must be > 0, not {value!r}")
    return value


def probs(tau, t12, theta_root, theta_inner):
    """The five site-pattern probabilities on the species tree ((1,2),3),
    as a dict keyed pxxx, pxxy, pyxx, pxyx, pxyz.

    tau: length of the inner branch (>= 0); t12: age of the split of taxa 1
    and 2 (>= 0); theta_root, theta_inner: population-size parameters of the
    root and the inner-branch population (> 0); all in expected
    substitutions per site. The values are exactly the doubles the module
    computes; they are not clamped or normalised.
    """
    parameters = [
        _at_least_zero("tau", tau),
        _at_least_zero("t12", t12),
        _positive("theta_root", theta_root),
        _positive("theta_inner", theta_inner),
    ]
    library = _load()
    cells = [ctypes.c_double(value) for value in parameters]
    results = [ctypes.c_double() for _ in PATTERNS]
    library.tripleProb(*(ctypes.byref(cell) for cell in cells + results))
    return {name: cell.value for name, cell in zip(PATTERNS, results)}


def simulate(seq, branch):
    """The codes of seq (an iterable of ints from 1 to 4, one per site)
    evolved under Jukes-Cantor along one branch of length branch (>= 0,
    expected substitutions per site), as a new list. Sites are drawn in
    order, one draw of the C runtime's rand each.
    """
    if isinstance(seq, (str, bytes)):
        raise TypeError("seq must be a sequence of integer codes 1 to 4, not a string")
    try:
        codes = list(seq)
    except TypeError:
        raise TypeError(
            f"seq must be a sequence of integer codes 1 to 4, not {type(seq).__name__}"
        ) from None
    for index, code in enumerate(codes):
        if isinstance(code, bool) or not isinstance(code, numbers.Integral):
            raise TypeError(
                f"seq[{index}] must be an integer code 1 to 4, not {type(code).__name__}"
            )
        if not 1 <= code <= 4:
            raise ValueError(f"seq[{index}] must be a code from 1 to 4, not {code!r}")
    if len(codes) > _MAX_SITES:
        raise ValueError(f"seq has {len(codes)} sites; at most {_MAX_SITES} fit")
    branch = _at_least_zero("branch", branch)
    library = _load()
    sites = (ctypes.c_int * len(codes))(*codes)
    out = (ctypes.c_int * len(codes))()
    count = ctypes.c_int(len(codes))
    length = ctypes.c_double(branch)
    library.simnucleotides(sites, ctypes.byref(count), ctypes.byref(length), out)
    return list(out)
