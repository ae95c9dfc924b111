"""Jukes-Cantor evolution of a sequence along one branch, by the module's
simnucleotides and the C runtime's generator it draws from."""

import collections.abc
import ctypes
import sys
import warnings

from . import _arguments, _library

BASES = "ACGT"  # codes 1, 2, 3, 4

# The largest site count the module's int count holds, and the largest seed
# of the C runtime's srand.
MAX_SITES = 2**31 - 1
MAX_SEED = 2**32 - 1

# A branch whose transition probabilities the module's 15-bit draw moves by
# more than this fraction of their value gets a DrawResolutionWarning.
RESOLUTION_TOLERANCE = 0.01

_TO_CODES = bytes.maketrans(b"ACGTacgt", b"\x01\x02\x03\x04\x01\x02\x03\x04")
_TO_BASES = bytes.maketrans(b"\x01\x02\x03\x04", BASES.encode("ascii"))
_LOW_BYTE = slice(0, None, 4) if sys.byteorder == "little" else slice(3, None, 4)


class DrawResolutionWarning(UserWarning):
    """The module draws r / 32768, so every transition probability is in
    effect a multiple of 2^-15; on short branches that moves the change rate
    well away from the Jukes-Cantor value."""


def _widen(codes):
    """One byte a site (values 0 to 255) as a buffer of C ints."""
    buffer = bytearray(4 * len(codes))
    buffer[_LOW_BYTE] = codes
    return buffer


def _code_bytes(seq):
    """The codes of a list or other iterable of integers, one byte each.
    bytes() takes any int from 0 to 255 in one pass; the library checks 1 to
    4. A bool, a float or a number out of range is named here."""
    codes = seq if isinstance(seq, list) else list(seq)
    try:
        packed = bytes(codes)
    except (TypeError, ValueError):
        packed = None
    kinds = set(map(type, codes))
    if packed is not None and bool not in kinds:
        return packed
    for index, code in enumerate(codes):
        if isinstance(code, bool) or not hasattr(code, "__index__"):
            raise TypeError(f"seq[{index}] must be an integer code 1 to 4, not {type(code).__name__}")
        if not 1 <= code <= 4:
            raise ValueError(f"seq[{index}] must be a code from 1 to 4, not {code!r}")
    raise AssertionError("unreachable")  # pragma: no cover


def _array_codes(seq):
    numpy = _arguments.numpy
    array = numpy.asarray(seq)
    if array.dtype.kind not in "iu":
        raise TypeError(f"seq must hold integer codes 1 to 4, not {array.dtype}")
    bad = (array < 1) | (array > 4)
    if bad.any():
        index = numpy.unravel_index(int(numpy.flatnonzero(bad)[0]), array.shape)
        shown = ", ".join(map(str, index))
        raise ValueError(f"seq[{shown}] must be a code from 1 to 4, not {int(array[index])}")
    return array


def _simulate_buffer(codes, count, branch, seed):
    """Evolves count C ints in codes (a writable buffer or array) in place."""
    call = _library.Call()
    use_seed = ctypes.c_int(seed is not None)
    seed_value = ctypes.c_double(0.0 if seed is None else float(seed))
    if _arguments.numpy is not None and isinstance(codes, _arguments.numpy.ndarray):
        pointer = codes.ctypes.data_as(ctypes.POINTER(ctypes.c_int))
    else:
        pointer = (ctypes.c_int * count).from_buffer(codes)
    _library.entries().tarnwick_simulate(
        pointer, ctypes.byref(ctypes.c_int(count)), ctypes.byref(ctypes.c_double(branch)),
        ctypes.byref(use_seed), ctypes.byref(seed_value), pointer,
        ctypes.byref(call.status), call.where, call.buffer, ctypes.byref(call.size))
    if call.status.value == _library.BAD_ARGUMENT:
        if call.where[0] == 0:
            index = call.where[1]
            raise ValueError(f"seq[{index}] must be a code from 1 to 4, not {pointer[index]}")
    call.raise_failure()


def draw_resolution(branch):
    """The largest relative error |effective - exact| / exact of the
    Jukes-Cantor transition probabilities of a branch of this length under
    the module's 15-bit draw."""
    branch = _arguments.real("branch", branch)
    error = ctypes.c_double()
    _library.entries().tarnwick_draw_resolution(ctypes.byref(ctypes.c_double(branch)),
                                                ctypes.byref(error))
    return error.value


def simulate(seq, branch, *, seed=None):
    """seq evolved under Jukes-Cantor along one branch of length branch
    (finite, >= 0, expected substitutions per site), as the same kind of
    value: a list for a list (or any other iterable) of codes 1 to 4, a
    NumPy array of the same shape and dtype for an integer array, a str for
    a str of the bases A, C, G, T (either case; upper case out), bytes for
    bytes. seq is left as it was.

    Sites are drawn in order, one call of the C runtime's rand each, the
    generator the module draws from. With seed (0 to 2**32 - 1) the
    generator is first seeded with srand(seed): the same seed gives the same
    codes, those of rand after srand(seed). Seeding and drawing happen under
    one lock, so concurrent calls each get a whole sequence.

    A branch so short that the module's 15-bit draw moves a transition
    probability by more than 1 % of its value gets a DrawResolutionWarning.
    """
    branch = _arguments.real("branch", branch)
    if seed is not None:
        seed = _arguments.whole("seed", seed, 0, MAX_SEED)
    if isinstance(seq, (str, bytes)):
        kind = str if isinstance(seq, str) else bytes
        text = seq.encode("ascii", errors="replace") if kind is str else bytes(seq)
        codes = text.translate(_TO_CODES)
        if len(codes.translate(None, b"\x01\x02\x03\x04")):
            index = next(i for i, c in enumerate(codes) if not 1 <= c <= 4)
            raise ValueError(f"seq[{index}] = {seq[index]!r} is not one of the bases A, C, G, T")
    elif _arguments.is_array(seq):
        kind = "array"
        original = _arguments.numpy.asarray(seq)
        array = _array_codes(original)
    else:
        kind = list
        if not isinstance(seq, collections.abc.Iterable):
            raise TypeError(f"seq must be a sequence of codes 1 to 4 or a str of bases, "
                            f"not {type(seq).__name__}")
        codes = _code_bytes(seq)
    count = array.size if kind == "array" else len(codes)
    if count > MAX_SITES:
        raise ValueError(f"seq has {count} sites; at most {MAX_SITES} fit")
    _warn_if_coarse(branch)
    if kind == "array":
        numpy = _arguments.numpy
        work = numpy.array(array, dtype=numpy.intc, order="C", copy=True)
        _simulate_buffer(work, count, branch, seed)
        return work.astype(original.dtype, copy=False)
    buffer = _widen(codes)
    _simulate_buffer(buffer, count, branch, seed)
    evolved = bytes(buffer[_LOW_BYTE])
    if kind is list:
        return list(evolved)
    evolved = evolved.translate(_TO_BASES)
    return evolved.decode("ascii") if kind is str else evolved


def _warn_if_coarse(branch):
    if not branch >= 0.0 or branch == float("inf"):
        return  # the library refuses it, naming the branch
    error = draw_resolution(branch)
    if error > RESOLUTION_TOLERANCE:
        warnings.warn(
            f"branch = {branch!r}: the module's 15-bit draw moves a transition probability by "
            f"{100 * error:.3g} % of its value", DrawResolutionWarning, stacklevel=3)

