"""The five site-pattern probabilities, for one parameter set or many."""

import ctypes
import math

from . import _arguments, _layout, _library

# The five site-pattern classes, in the order the module returns them.
PATTERNS = ("pxxx", "pxxy", "pyxx", "pxyx", "pxyz")

_PARAMETERS = ("tau", "t12", "theta_root", "theta_inner")


def region():
    """The parameter region where the closed form is accurate (every
    probability in [0, 1], the five adding to 1 within a few units in the
    last place), as one line of text; probs refuses anything outside it."""
    return _library.region_text()


def rate_arguments(gamma_shape, gamma_categories, gamma_median, invariant, estimate_gamma=False,
                   estimable=False):
    """The rate model's arguments as the library takes them: (shape, with
    infinity for one rate; categories; median flag; invariant proportion)."""
    shape = math.inf if gamma_shape is None else _arguments.real("gamma_shape", gamma_shape)
    categories = _arguments.whole("gamma_categories", gamma_categories, -2**31, 2**31 - 1)
    median = _arguments.flag("gamma_median", gamma_median)
    if gamma_shape is None and not estimate_gamma:
        for name, given in (("gamma_categories", categories != _layout.DEFAULT_GAMMA_CATEGORIES), ("gamma_median", median)):
            if given:
                raise ValueError(f"{name}= needs gamma_shape=" + (
                    " or estimate_gamma=True" if estimable else ""))
    invariant = 0.0 if invariant is None else _arguments.real("invariant", invariant)
    return shape, categories, int(median), invariant


def probs(tau, t12, theta_root, theta_inner, *, trace=False, gamma_shape=None,
          gamma_categories=_layout.DEFAULT_GAMMA_CATEGORIES, gamma_median=False, invariant=None):
    """The five site-pattern probabilities on the species tree ((1,2),3), as
    a dict keyed pxxx, pxxy, pyxx, pxyx, pxyz.

    tau: length of the inner branch; t12: age of the split of taxa 1 and 2;
    theta_root, theta_inner: population-size parameters of the root and of
    the inner-branch population; all in expected substitutions per site.

    Numbers give floats. Plain sequences (lists, tuples) of one length give
    lists, a number or a one-element sequence standing for every set. NumPy
    arrays are broadcast together and give float64 arrays of the broadcast
    shape. The values are the doubles of the module's tripleProb, neither
    clamped nor normalised. A parameter outside region() is a ValueError
    naming it (and its element); nothing is computed then.

    The module prints three trace lines per set on the process's standard
    output; they go nowhere unless trace is True.

    Rates that vary among sites: gamma_shape= (alpha, 0.01 to 1e6) gives the
    mixture over a discrete gamma distribution of rates with mean 1 in
    gamma_categories categories of equal probability (1 to 64, default 4),
    each at its mean rate (its median with gamma_median=True); invariant= a
    proportion (0 to 0.99) of sites that never change, added to pxxx. Each
    category's probabilities are the module's at the parameters times its
    rate (see docs/rate-variation.md). Without them, the module's bits.
    """
    trace = _arguments.flag("trace", trace)
    rates = rate_arguments(gamma_shape, gamma_categories, gamma_median, invariant)
    mixture = gamma_shape is not None or invariant is not None
    arguments = _arguments.Broadcast(list(zip(_PARAMETERS, (tau, t12, theta_root, theta_inner))))
    n = arguments.size
    entries = _library.entries()
    call = _library.Call()
    if arguments.kind == "array":
        numpy = _arguments.numpy
        output = numpy.empty((len(PATTERNS), n), dtype=numpy.float64)
        columns = [c.ctypes.data_as(ctypes.POINTER(ctypes.c_double)) for c in arguments.columns]
        target = output.ctypes.data_as(ctypes.POINTER(ctypes.c_double))
    else:
        output = (ctypes.c_double * (len(PATTERNS) * n))()
        columns = [(ctypes.c_double * n).from_buffer(c) if n else None
                   for c in arguments.columns]
        target = output
    _library.flush_standard_output()
    if mixture:
        entries.tarnwick_probabilities_rates(
            ctypes.byref(ctypes.c_int(n)), *columns, ctypes.byref(ctypes.c_double(rates[0])),
            ctypes.byref(ctypes.c_int(rates[1])), ctypes.byref(ctypes.c_int(rates[2])),
            ctypes.byref(ctypes.c_double(rates[3])), ctypes.byref(ctypes.c_int(int(trace))),
            target, ctypes.byref(call.status), call.where, call.buffer, ctypes.byref(call.size))
    else:
        entries.tarnwick_probabilities(
            ctypes.byref(ctypes.c_int(n)), *columns, ctypes.byref(ctypes.c_int(int(trace))),
            target, ctypes.byref(call.status), call.where, call.buffer, ctypes.byref(call.size))
    if trace:
        _library.flush_c_output()
    in_region = "outside the region" in call.message
    if (call.status.value == _library.BAD_ARGUMENT and 0 <= call.where[0] < len(_PARAMETERS)
            and (not mixture or in_region and "category" not in call.message)):
        argument, element = call.where[0], max(call.where[1], 0)
        name = arguments.element_name(argument, element)
        value = arguments.element_value(argument, element)
        raise ValueError(
            f"{name} = {value!r} is outside the region where the probabilities are "
            f"accurate: {_library.region_text()}")
    call.raise_failure()
    if arguments.kind == "array":
        return {name: output[k].reshape(arguments.shape) for k, name in enumerate(PATTERNS)}
    if arguments.kind == "list":
        return {name: output[k * n:(k + 1) * n] for k, name in enumerate(PATTERNS)}
    return {name: output[k] for k, name in enumerate(PATTERNS)}
