"""Maximum composite likelihood fits of the species tree ((1,2),3) to
site-pattern counts, and the symmetry test of taxa 1 and 2, by the
inference library."""

import ctypes
import dataclasses
import math
import os
import warnings
from typing import Dict, Optional, Tuple, Union

from . import _arguments, _layout, _library
from .counting import CLASSES, ClassCounts, Count, count_data
from .probabilities import rate_arguments

# Where a field lies in the fit's result (the library's layout, read from
# _layout): a per-parameter field F of parameter j is result[F + j], a
# scalar field result[F].
_ESTIMATE, _FREE, _WEAK, _AT_BOUNDARY = (
    _layout.FIT_ESTIMATE, _layout.FIT_FREE, _layout.FIT_WEAK, _layout.FIT_AT_BOUNDARY)
_SE_WALD, _SE_JACKKNIFE, _SE_BOOTSTRAP = (
    _layout.FIT_SE_WALD, _layout.FIT_SE_JACKKNIFE, _layout.FIT_SE_BOOTSTRAP)
_INTERVALS = {kind: (getattr(_layout, f"FIT_{kind.upper()}_LOWER"),
                     getattr(_layout, f"FIT_{kind.upper()}_UPPER"))
              for kind in ("wald", "jackknife", "profile", "bootstrap")}
# The intervals on the log scale the library withholds with a reason, by
# their method code.
_WITHHELD = {kind: _layout.INTERVAL_NAMES.index(kind) for kind in ("wald", "jackknife")}
_CORRELATION = _layout.FIT_CORRELATION
_LOGLIK, _DEVIANCE, _DF, _SITES, _BLOCKS = (
    _layout.FIT_LOGLIK, _layout.FIT_DEVIANCE, _layout.FIT_DF, _layout.FIT_SITES,
    _layout.FIT_BLOCKS)
_TAU0_STATISTIC, _TAU0_P = _layout.FIT_TAU0_STATISTIC, _layout.FIT_TAU0_P
_SYMMETRY_D, _SYMMETRY_P, _SYMMETRY_Z = (
    _layout.FIT_SYMMETRY_D, _layout.FIT_SYMMETRY_P, _layout.FIT_SYMMETRY_Z)
_ITERATIONS, _EVALUATIONS, _NOT_IDENTIFIABLE, _LEVEL, _MODE, _REPLICATES = (
    _layout.FIT_ITERATIONS, _layout.FIT_EVALUATIONS, _layout.FIT_IDENTIFIABILITY,
    _layout.FIT_LEVEL, _layout.FIT_MODE, _layout.FIT_REPLICATES)
_COUNTS = _layout.FIT_COUNTS
_TRUSTED_METHOD, _TRUSTED_LOWER, _TRUSTED_UPPER = (
    _layout.FIT_TRUSTED_METHOD, _layout.FIT_TRUSTED_LOWER, _layout.FIT_TRUSTED_UPPER)
_GOF_P, _GOF_P_ADJUSTED, _TAU0_P_ADJUSTED, _INFLATION = (
    _layout.FIT_GOF_P, _layout.FIT_GOF_P_ADJUSTED, _layout.FIT_TAU0_P_ADJUSTED,
    _layout.FIT_INFLATION)
_TREE_LOGLIK, _TREE_FAVOURED, _TREE_P, _TREE_P_ADJUSTED = (
    _layout.FIT_TREE_LOGLIK, _layout.FIT_TREE_FAVOURED, _layout.FIT_TREE_P,
    _layout.FIT_TREE_P_ADJUSTED)
# The rate fields (tarnwick_fit_rates only).
_GAMMA_SHAPE, _GAMMA_SE, _GAMMA_LOWER, _GAMMA_UPPER = (
    _layout.FIT_GAMMA_SHAPE, _layout.FIT_GAMMA_SE, _layout.FIT_GAMMA_LOWER,
    _layout.FIT_GAMMA_UPPER)
_INVARIANT, _INVARIANT_SE, _INVARIANT_LOWER, _INVARIANT_UPPER = (
    _layout.FIT_INVARIANT, _layout.FIT_INVARIANT_SE, _layout.FIT_INVARIANT_LOWER,
    _layout.FIT_INVARIANT_UPPER)
_GAMMA_CATEGORIES, _GAMMA_MEDIAN, _RATES_ESTIMATED = (
    _layout.FIT_GAMMA_CATEGORIES, _layout.FIT_GAMMA_MEDIAN, _layout.FIT_RATES_ESTIMATED)
_RATES_NULL_LOGLIK, _RATES_STATISTIC, _RATES_P, _RATES_WEAK = (
    _layout.FIT_RATES_NULL_LOGLIK, _layout.FIT_RATES_STATISTIC, _layout.FIT_RATES_P,
    _layout.FIT_RATES_WEAK)
_ESTIMATED = _layout.RATES_ESTIMATE_NAMES
_RESULT_SIZE = _layout.FIT_RESULT_SIZE
_SUMMARY_SIZE = _layout.SUMMARY_SIZE
_TOO_SMALL = _layout.STATUS_TOO_SMALL
# How the library formed the interval to trust (TARNWICK_INTERVAL_*).
INTERVAL_METHODS = _layout.INTERVAL_NAMES
# The rootings of the three taxa the library compares, by its index.
ROOTINGS = _layout.ROOTING_NAMES
_SYMMETRY_RESULT_SIZE = _layout.SYMMETRY_RESULT_SIZE

# The library's parameter indices: tau, t12, thetaRoot, thetaInner, m12.
_TAU, _T12, _THETA_ROOT, _THETA_INNER, _M12 = (
    _layout.PARAM_TAU, _layout.PARAM_T12, _layout.PARAM_THETA_ROOT, _layout.PARAM_THETA_INNER,
    _layout.PARAM_M12)

# The fit modes, by the library's index, as the result names them.
MODES = _layout.FIT_MODE_NAMES
# Which likelihood a fit maximised (TARNWICK_FIT_LIKELIHOOD, written by the
# fit of loci only), and the number of loci (TARNWICK_FIT_LOCI).
_LIKELIHOOD = _layout.FIT_LIKELIHOOD
_LOCI = _layout.FIT_LOCI
# The library's default locus length (TARNWICK_DEFAULT_LOCUS_LENGTH).
_DEFAULT_LOCUS_LENGTH = _layout.DEFAULT_LOCUS_LENGTH
# The argument that fixes a parameter, and the mode it selects.
_FIXING = (("theta", _layout.FIT_FIXED_THETA), ("theta_root", _layout.FIT_FIX_THETA_ROOT),
           ("theta_inner", _layout.FIT_FIX_THETA_INNER), ("t12", _layout.FIT_FIX_T12),
           ("tau", _layout.FIT_FIX_TAU))

# Parameters in the order the result gives them: tau and m12 lead.
_ONE_THETA_PARAMETERS = tuple(zip(_layout.TIED_PARAMETER_NAMES, _layout.TIED_PARAMETERS))
_TWO_THETA_PARAMETERS = tuple(zip(_layout.SPLIT_PARAMETER_NAMES, _layout.SPLIT_PARAMETERS))
_DEFAULT_LEVEL = _layout.DEFAULT_LEVEL
_DEFAULT_GAMMA_CATEGORIES = _layout.DEFAULT_GAMMA_CATEGORIES

_MAX_INT = 2**31 - 1
_MAX_BOOTSTRAP_SEED = 2**53


class FitWarning(UserWarning):
    """A fit that succeeded with a caveat: identifiability lost, or an
    estimate on a boundary. The text is also the result's warning."""


@dataclasses.dataclass(frozen=True)
class StandardErrors:
    """Standard errors of one estimate (None where they do not apply)."""

    wald: Optional[float]
    jackknife: Optional[float]
    bootstrap: Optional[float]


class Interval(tuple):
    """One confidence interval, the pair (lower, upper) (None for a bound
    that does not apply), with its reason: None where the interval is
    given, else the library's text saying why it is not (for the Wald and
    jackknife intervals, withheld at an estimate on the boundary or where
    the standard error of the logarithm exceeds 1)."""

    # Read as a named pair by dataclasses.asdict, which rebuilds it from its ends.
    _fields = ("lower", "upper")

    def __new__(cls, lower, upper, reason=None):
        interval = super().__new__(cls, (lower, upper))
        interval._reason = reason
        return interval

    def __getnewargs__(self):
        return (self[0], self[1], self._reason)

    def __reduce__(self):
        return (Interval, (self[0], self[1], self._reason))

    def __deepcopy__(self, memo):
        return self

    @property
    def lower(self):
        return self[0]

    @property
    def upper(self):
        return self[1]

    @property
    def reason(self):
        return self._reason

    def __repr__(self):
        shown = f"({self[0]!r}, {self[1]!r})"
        return shown if self._reason is None else f"{shown} ({self._reason})"


@dataclasses.dataclass(frozen=True)
class Intervals:
    """Confidence intervals (lower, upper) of one estimate at the fit's
    level; None for a bound that does not apply. The Wald and jackknife
    intervals are Interval pairs whose reason says why one is withheld."""

    wald: Interval
    jackknife: Interval
    profile: Tuple[Optional[float], Optional[float]]
    bootstrap: Tuple[Optional[float], Optional[float]]


@dataclasses.dataclass(frozen=True)
class Trusted:
    """The interval to trust, as the library chose it: its method (one of
    INTERVAL_METHODS; "none" where no interval can be trusted, None where
    the library gives no choice) and its ends (None where they do not apply)."""

    method: Optional[str]
    lower: Optional[float]
    upper: Optional[float]


@dataclasses.dataclass(frozen=True)
class Parameter:
    """One parameter of a fit: its estimate (a fixed one's value; one at the
    lower limit is the value the fit evaluated), whether it was estimated
    (free), weakly identified (weak) or estimated at its lower limit
    (boundary), its standard errors and intervals, and the interval to trust."""

    name: str
    estimate: float
    free: bool
    weak: bool
    boundary: bool
    se: StandardErrors
    ci: Intervals
    trusted: Trusted = Trusted(None, None, None)

    def as_dict(self):
        return {"name": self.name, "estimate": self.estimate, "free": self.free,
                "weak": self.weak, "boundary": self.boundary,
                "se": dataclasses.asdict(self.se),
                "ci": {k: list(getattr(self.ci, k)) for k in _INTERVALS},
                "trusted": {"method": self.trusted.method,
                            "interval": [self.trusted.lower, self.trusted.upper]}}


@dataclasses.dataclass(frozen=True)
class Correlation:
    """Correlations of the free estimates, names in the parameters' order."""

    names: Tuple[str, ...]
    matrix: Tuple[Tuple[Optional[float], ...], ...]


@dataclasses.dataclass(frozen=True)
class Tau0Test:
    """Likelihood ratio against tau = 0, p under 1/2 chi2_0 + 1/2 chi2_1,
    and the p adjusted for linked sites where there are blocks."""

    statistic: Optional[float]
    p: Optional[float]
    p_adjusted: Optional[float] = None


@dataclasses.dataclass(frozen=True)
class GoodnessOfFit:
    """The chi-square p of the deviance on its degrees of freedom, and the
    same with the deviance over the block inflation of linked sites."""

    p: Optional[float]
    p_adjusted: Optional[float]


@dataclasses.dataclass(frozen=True)
class Rooting:
    """The maximum log-likelihoods of the rootings ((1,2),3), ((1,3),2) and
    ((2,3),1) of the same counts, the one the data favour (one of ROOTINGS)
    and the p of the fitted rooting against it (and the p adjusted for
    linked sites where there are blocks)."""

    loglik: Tuple[Optional[float], Optional[float], Optional[float]]
    favoured: Optional[str]
    p: Optional[float]
    p_adjusted: Optional[float] = None


@dataclasses.dataclass(frozen=True)
class Symmetry:
    """D = (nYXX - nXYX) / (nYXX + nXYX), its exact two-sided binomial p and
    its block-jackknife z."""

    D: Optional[float]
    p: Optional[float]
    z: Optional[float]


@dataclasses.dataclass(frozen=True)
class SymmetryTest(Symmetry):
    """symmetry_test's result: Symmetry's fields, the jackknife standard
    error of D, m = nYXX + nXYX, the two counts and the normal p of z."""

    se_jackknife: Optional[float]
    # ints for counted sites, floats for expected counts that are not whole.
    m: Union[int, float]
    nYXX: Union[int, float]
    nXYX: Union[int, float]
    p_jackknife: Optional[float]


@dataclasses.dataclass(frozen=True)
class Rates:
    """The rate model of a fit given gamma_shape=, invariant= or asked to
    estimate one of them: alpha (math.inf and one_rate True for one rate),
    the categories, whether at their median rates, the invariant
    proportion, which of them was estimated ("none", "gamma", "invariant")
    with its standard error and profile interval, and the likelihood ratio
    against the null (one rate, or no invariant sites): its log-likelihood,
    statistic and p under 1/2 chi2_0 + 1/2 chi2_1 (None unless estimated).
    The fields are those of fit's JSON "rates"."""

    gamma_shape: float
    one_rate: bool
    gamma_categories: int
    gamma_median: bool
    invariant: float
    estimated: str
    gamma_shape_se: Optional[float]
    gamma_shape_ci: Tuple[Optional[float], Optional[float]]
    invariant_se: Optional[float]
    invariant_ci: Tuple[Optional[float], Optional[float]]
    null_loglik: Optional[float]
    statistic: Optional[float]
    p: Optional[float]
    weak: bool

    def as_dict(self):
        shown = dataclasses.asdict(self)
        for name in ("gamma_shape_ci", "invariant_ci"):
            shown[name] = list(shown[name])
        return shown


_UNITS_SIZE = _layout.UNITS_SIZE
_UNITS_FIELDS = (("tau", _layout.UNITS_TAU), ("t12", _layout.UNITS_T12),
                 ("root_age", _layout.UNITS_ROOT_AGE), ("ne_root", _layout.UNITS_NE_ROOT),
                 ("ne_inner", _layout.UNITS_NE_INNER))
_UNITS_YEARS = _layout.UNITS_YEARS


@dataclasses.dataclass(frozen=True)
class Units:
    """A fit in the units of the field, as the library converts it: with
    the mutation rate MU per site per generation and G years a generation,
    times t / MU * G years (t / MU generations without G: `time_unit`),
    tau, t12 and root_age (t12 + tau; no interval), and population sizes
    theta / (4 MU) individuals, ne_root (thetaRoot, or the one theta) and
    ne_inner (thetaInner; None with one theta); each (estimate, lower,
    upper) with the ends of the interval to trust. text is the library's
    two lines, which summary() appends."""

    mutation_rate: float
    generation_time: Optional[float]
    time_unit: str
    tau: Tuple[Optional[float], Optional[float], Optional[float]]
    t12: Tuple[Optional[float], Optional[float], Optional[float]]
    root_age: Tuple[Optional[float], Optional[float], Optional[float]]
    ne_root: Tuple[Optional[float], Optional[float], Optional[float]]
    ne_inner: Tuple[Optional[float], Optional[float], Optional[float]]
    text: str = dataclasses.field(repr=False, default="")


def _units(result, mutation_rate, generation_time):
    """The library's conversion of result (tarnwick_fit_units), or None
    without a mutation rate."""
    if mutation_rate is None:
        if generation_time is not None:
            raise ValueError("generation_time= needs mutation_rate= (per site per generation)")
        return None
    rate = _arguments.real("mutation_rate", mutation_rate)
    generation = 0.0 if generation_time is None else _arguments.real("generation_time",
                                                                     generation_time)
    fields = (ctypes.c_double * _UNITS_SIZE)()
    text = ctypes.create_string_buffer(1024)
    call = _library.Call()
    _library.entries().tarnwick_fit_units(
        (ctypes.c_double * _RESULT_SIZE)(*result), ctypes.byref(ctypes.c_double(rate)),
        ctypes.byref(ctypes.c_double(generation)), fields, text,
        ctypes.byref(ctypes.c_int(len(text))), ctypes.byref(call.status), call.buffer,
        ctypes.byref(call.size))
    call.raise_failure()
    return Units(mutation_rate=rate, generation_time=None if generation_time is None
                 else generation, time_unit="years" if fields[_UNITS_YEARS] == 1.0
                 else "generations",
                 **{name: tuple(_number(fields[at + k]) for k in range(3))
                    for name, at in _UNITS_FIELDS},
                 text=text.value.decode("utf-8", errors="replace"))


@dataclasses.dataclass(frozen=True)
class Fit:
    """A maximum composite likelihood fit; the fields are those of fit's
    JSON. parameters maps each name to its Parameter in the result's order
    (tau, m12, t12, theta; or tau, m12, t12, thetaRoot, thetaInner)."""

    counts: ClassCounts
    mode: str
    parameters: Dict[str, Parameter]
    correlation: Correlation
    loglik: Optional[float]
    deviance: Optional[float]
    df: Optional[int]
    sites: Optional[int]
    blocks: Optional[int]
    level: Optional[float]
    tau0: Tau0Test
    symmetry: Symmetry
    iterations: Optional[int]
    evaluations: Optional[int]
    replicates: Optional[int]
    identifiable: bool
    warning: str
    gof: GoodnessOfFit = GoodnessOfFit(None, None)
    inflation: Optional[float] = None
    rooting: Rooting = Rooting((None, None, None), None, None, None)
    # The three taxon names where the counts came from an alignment.
    taxa: Optional[Tuple[str, str, str]] = None
    # The library's result and caveat, which the summary and plot read.
    result: Tuple[float, ...] = dataclasses.field(default=(), repr=False, compare=False)
    caveat: str = dataclasses.field(default="", repr=False, compare=False)
    rates: Optional[Rates] = None
    # "sites" (the five totals) or "loci" (the full likelihood of loci),
    # and the number of loci of a fit of loci.
    likelihood: str = "sites"
    loci: Optional[int] = None
    # With mutation_rate= (and generation_time=): the fit in years (or
    # generations) and individuals, a Units.
    units: Optional["Units"] = None

    def __getitem__(self, name):
        return self.parameters[name]

    def __repr__(self):
        shown = ", ".join(f"{name}={p.estimate:.5g}" for name, p in self.parameters.items())
        return f"<tarnwick.Fit {self.mode}: {shown}; {self.sites} sites in {self.blocks} blocks>"

    def __str__(self):
        return self.summary().rstrip("\n")

    def summary(self, label=None):
        """The summary of the fit as the inference library writes it, the
        same lines as the command line's default output: the estimates with
        the intervals to trust, the tests and warnings, and the caveat.
        label heads it with the name of the data set."""
        result = (ctypes.c_double * _RESULT_SIZE)(*self.result)
        taxa = ctypes.c_char_p(",".join(self.taxa).encode() if self.taxa else b"")
        heading = ctypes.c_char_p(str(label).encode() if label is not None else b"")
        caveat = ctypes.c_char_p(self.caveat.encode())
        size = _SUMMARY_SIZE
        while True:
            text = ctypes.create_string_buffer(size)
            length = ctypes.c_int(0)
            call = _library.Call()
            _library.entries().tarnwick_fit_summary(
                result, ctypes.byref(taxa), ctypes.byref(heading), ctypes.byref(caveat), text,
                ctypes.byref(ctypes.c_int(size)), ctypes.byref(length), ctypes.byref(call.status),
                call.buffer, ctypes.byref(call.size))
            if call.status.value == _TOO_SMALL and length.value > size:
                size = length.value
                continue
            call.raise_failure()
            shown = text.value.decode("utf-8", errors="replace")
            return shown + (self.units.text if self.units is not None else "")

    def profile(self, name, values):
        """The profile deviance 2 (l_max - l_p(v)) of parameter name at each
        of values (NaN where the model cannot take a value), from the
        library, on the summed counts of the fit (under its rate model when
        it has one)."""
        index = dict(_ONE_THETA_PARAMETERS + _TWO_THETA_PARAMETERS)[name]
        values = [float(v) for v in values]
        mode = int(self.result[_MODE])
        fixed = _fixed_value(self.result)
        counts = (ctypes.c_double * 5)(*self.result[_COUNTS:_COUNTS + 5])
        grid = (ctypes.c_double * len(values))(*values)
        deviance = (ctypes.c_double * len(values))()
        maximum = ctypes.c_double(0.0)
        call = _library.Call()
        inputs = (ctypes.byref(ctypes.c_int(1)), counts, ctypes.byref(ctypes.c_int(mode)),
                  ctypes.byref(ctypes.c_double(fixed)), ctypes.byref(ctypes.c_int(index)),
                  ctypes.byref(ctypes.c_int(len(values))), grid)
        outputs = (deviance, ctypes.byref(maximum), ctypes.byref(call.status), call.buffer,
                   ctypes.byref(call.size))
        if self.rates is None:
            _library.interruptible(_library.entries().tarnwick_profile, *inputs, *outputs)
        else:
            # Under the fit's rate model (an estimated one at its estimate).
            _library.interruptible(_library.entries().tarnwick_profile_rates,
                *inputs, ctypes.byref(ctypes.c_double(self.rates.gamma_shape)),
                ctypes.byref(ctypes.c_int(self.rates.gamma_categories)),
                ctypes.byref(ctypes.c_int(int(self.rates.gamma_median))),
                ctypes.byref(ctypes.c_double(self.rates.invariant)), *outputs)
        call.raise_failure()
        return list(deviance)

    def plot(self, path=None, *, parameters=None, points=101):
        """Draws the profile log-likelihood of each free parameter (by default
        all but the fixed ones; parameters= names one or a list) against its
        value, from the library's profile at `points` values, with the
        estimate and the interval to trust marked; matplotlib must be
        installed. Saves the figure to path when given, and returns it."""
        from . import plotting
        return plotting.plot_fit(self, parameters, path, points)

    def as_dict(self):
        """The fields as fit's JSON names and nests them."""
        shown = {"counts": self.counts.as_dict(), "mode": self.mode,
                 "parameters": [p.as_dict() for p in self.parameters.values()],
                 "correlation": {"names": list(self.correlation.names),
                                 "matrix": [list(row) for row in self.correlation.matrix]}}
        for name in ("loglik", "deviance", "df", "sites", "blocks", "level"):
            shown[name] = getattr(self, name)
        shown["tau0"] = dataclasses.asdict(self.tau0)
        shown["symmetry"] = dataclasses.asdict(self.symmetry)
        shown["gof"] = dataclasses.asdict(self.gof)
        shown["inflation"] = self.inflation
        shown["rooting"] = {"loglik": list(self.rooting.loglik), "favoured": self.rooting.favoured,
                            "p": self.rooting.p, "p_adjusted": self.rooting.p_adjusted}
        for name in ("iterations", "evaluations", "replicates"):
            shown[name] = getattr(self, name)
        if self.rates is not None:
            shown["rates"] = self.rates.as_dict()
        if self.units is not None:
            shown["units"] = {k: v for k, v in dataclasses.asdict(self.units).items()
                              if k != "text"}
        for name in ("identifiable", "warning"):
            shown[name] = getattr(self, name)
        return shown


def _number(value):
    """A result value: None for NaN, the value that does not apply."""
    return None if math.isnan(value) else float(value)


def _integer(value):
    return None if math.isnan(value) else int(value)


def _count(value):
    """A count as an int when it is whole (counted sites), else as the
    float it is (expected counts n p)."""
    return int(value) if float(value).is_integer() else float(value)


def _check_count(name, value):
    value = _arguments.real(name, value)
    if not (math.isfinite(value) and value >= 0.0):
        raise ValueError(f"{name} = {value!r} is not a count (a finite number >= 0)")
    return value


def _rows_of_counts(counts):
    """counts (five numbers, or rows of five, one per block) as a flat list
    of doubles, block after block, and the number of blocks."""
    if _arguments.is_array(counts):
        numpy = _arguments.numpy
        array = _arguments.real_array("counts", counts)
        if array.ndim not in (1, 2) or array.shape[-1] != len(CLASSES) or array.size == 0:
            raise ValueError(f"counts must be five numbers or rows of five (one per block), "
                             f"not an array of shape {array.shape}")
        bad = ~(numpy.isfinite(array) & (array >= 0))
        if bad.any():
            index = numpy.unravel_index(int(numpy.flatnonzero(bad)[0]), array.shape)
            shown = "".join(f"[{i}]" for i in index)
            raise ValueError(f"counts{shown} = {float(array[index])!r} is not a count "
                             "(a finite number >= 0)")
        flat = numpy.ascontiguousarray(array, dtype=numpy.float64).reshape(-1)
        return flat, 1 if array.ndim == 1 else array.shape[0]
    if not _arguments.is_sequence(counts) and not isinstance(counts, ClassCounts):
        raise TypeError(f"counts must be five numbers or rows of five, not {type(counts).__name__}")
    rows = list(counts)
    nested = [_arguments.is_sequence(row) or isinstance(row, ClassCounts) for row in rows]
    if rows and all(nested):
        flat = []
        for b, row in enumerate(rows):
            row = list(row)
            if len(row) != len(CLASSES):
                raise ValueError(f"counts[{b}] has {len(row)} numbers, not five")
            flat.extend(_check_count(f"counts[{b}][{k}]", x) for k, x in enumerate(row))
        return flat, len(rows)
    if any(nested):
        raise TypeError("counts must be five numbers or rows of five, not a mixture")
    if len(rows) != len(CLASSES):
        raise ValueError(f"counts must be five numbers (nXXX, nXXY, nYXX, nXYX, nXYZ), "
                         f"not {len(rows)}")
    return [_check_count(f"counts[{k}]", x) for k, x in enumerate(rows)], 1


def _is_alignment(data):
    return len(data) == 3 or (
        len(data) == 1 and isinstance(data[0], (str, bytes, os.PathLike)))


def _genome(samples, region, callable_, keep_filtered, block_size, **filters):
    return {"samples": samples, "region": region, "callable": callable_,
            "keep_filtered": keep_filtered, "block_size": block_size, **filters}


def _blocks_of(data, taxa, block_length, loci, genome=None, need_invariant=False, names=None):
    """The counts of the data given to fit or symmetry_test, as (a pointer
    to the doubles, block after block, that keeps them alive; the number of
    blocks). need_invariant: refuse counts whose nXXX is unknown (a
    variants-only VCF without callable regions). The taxon names, where the
    data name them, are appended to names when it is a list."""
    genome = {k: v for k, v in (genome or {}).items() if v is not None and v is not False}
    if _is_alignment(data):
        counted = count_data(data, taxa, block_length, loci, default_blocks=True, genome=genome)
        if need_invariant and not counted.invariant_known:
            raise _library.DataError(
                "the count of xxx sites is unknown: the file lists variant sites only; give "
                "callable= (a BED of the regions where absent sites are monomorphic) or a file "
                "of all sites (count and symmetry_test work without)")
        source = counted.block_counts()
        if names is not None:
            names.extend(counted.taxa)
    elif len(data) == 1:
        for name, value in [("taxa", taxa), ("block_length", block_length)] + list(
                genome.items()):
            if value is not None:
                raise ValueError(f"{name} applies to an alignment, not to counts")
        if loci:
            raise ValueError("loci applies to an alignment, not to counts")
        source = data[0].block_counts() if isinstance(data[0], Count) else data[0]
        if isinstance(data[0], Count) and names is not None:
            names.extend(data[0].taxa)
    else:
        raise TypeError(f"give counts, a Count, one alignment path or three sequences, "
                        f"not {len(data)} arguments")
    flat, blocks = _rows_of_counts(source)
    if isinstance(flat, list):
        return (ctypes.c_double * len(flat))(*flat), blocks
    return flat.ctypes.data_as(ctypes.POINTER(ctypes.c_double)), blocks


def _mode(fixing):
    given = [(name, value) for name, value in fixing if value is not None]
    if len(given) > 1:
        raise ValueError(f"fit fixes at most one parameter, not {given[0][0]} and {given[1][0]}")
    if not given:
        return 0, 0.0
    name, value = given[0]
    mode = dict(_FIXING)[name]
    return mode, _arguments.real(name, value)


def _fixed_value(result):
    """The value of the parameter a mode fixes (0 for one theta)."""
    fixed = {1: _THETA_ROOT, 2: _THETA_ROOT, 3: _THETA_INNER, 4: _T12, 5: _TAU}
    mode = int(result[_MODE])
    return float(result[_ESTIMATE + fixed[mode]]) if mode in fixed else 0.0


def _trusted(result, j):
    method = result[_TRUSTED_METHOD + j]
    if math.isnan(method):
        return Trusted(None, None, None)
    return Trusted(INTERVAL_METHODS[int(method)], _number(result[_TRUSTED_LOWER + j]),
                   _number(result[_TRUSTED_UPPER + j]))


def _withheld_reason(array, j, kind):
    """The library's reason for giving no `kind` interval of parameter j
    (None where it gives one)."""
    text = ctypes.create_string_buffer(_library.MESSAGE_SIZE)
    call = _library.Call()
    _library.entries().tarnwick_interval_reason(
        array, ctypes.byref(ctypes.c_int(j)), ctypes.byref(ctypes.c_int(_WITHHELD[kind])), text,
        ctypes.byref(ctypes.c_int(_library.MESSAGE_SIZE)), ctypes.byref(call.status),
        call.buffer, ctypes.byref(call.size))
    call.raise_failure()
    return text.value.decode("utf-8", errors="replace") or None


def _parameter(result, name, j, array):
    se = StandardErrors(*(_number(result[f + j]) for f in (_SE_WALD, _SE_JACKKNIFE, _SE_BOOTSTRAP)))
    ci = Intervals(**{kind: Interval(_number(result[lo + j]), _number(result[hi + j]),
                                     _withheld_reason(array, j, kind) if kind in _WITHHELD
                                     else None)
                      for kind, (lo, hi) in _INTERVALS.items()})
    return Parameter(name, float(result[_ESTIMATE + j]), result[_FREE + j] == 1.0,
                     result[_WEAK + j] == 1.0, result[_AT_BOUNDARY + j] == 1.0, se, ci,
                     _trusted(result, j))


def _decode_rates(result):
    shape = float(result[_GAMMA_SHAPE])
    return Rates(
        gamma_shape=shape, one_rate=math.isinf(shape),
        gamma_categories=int(result[_GAMMA_CATEGORIES]),
        gamma_median=result[_GAMMA_MEDIAN] == 1.0, invariant=float(result[_INVARIANT]),
        estimated=_ESTIMATED[int(result[_RATES_ESTIMATED])],
        gamma_shape_se=_number(result[_GAMMA_SE]),
        gamma_shape_ci=(_number(result[_GAMMA_LOWER]), _number(result[_GAMMA_UPPER])),
        invariant_se=_number(result[_INVARIANT_SE]),
        invariant_ci=(_number(result[_INVARIANT_LOWER]), _number(result[_INVARIANT_UPPER])),
        null_loglik=_number(result[_RATES_NULL_LOGLIK]),
        statistic=_number(result[_RATES_STATISTIC]), p=_number(result[_RATES_P]),
        weak=result[_RATES_WEAK] == 1.0)


def decode_fit(result, warning, taxa=None, rates=False):
    """A Fit from the library's result array and its caveat text (as the
    library wrote it), with the taxon names where they are known (and its
    rate fields when `rates`)."""
    mode = int(result[_MODE])
    listed = _ONE_THETA_PARAMETERS if mode in (0, 1) else _TWO_THETA_PARAMETERS
    array = (ctypes.c_double * len(result))(*result)
    parameters = {name: _parameter(result, name, j, array) for name, j in listed}
    free = [(name, j) for name, j in listed if parameters[name].free]
    matrix = tuple(tuple(_number(result[_CORRELATION + 5 * i + j]) for _, j in free)
                   for _, i in free)
    return Fit(
        counts=ClassCounts(*(_count(result[_COUNTS + k]) for k in range(5))),
        mode=MODES[mode] if 0 <= mode < len(MODES) else str(mode),
        parameters=parameters,
        correlation=Correlation(tuple(name for name, _ in free), matrix),
        loglik=_number(result[_LOGLIK]), deviance=_number(result[_DEVIANCE]),
        df=_integer(result[_DF]), sites=None if math.isnan(result[_SITES]) else _count(
            result[_SITES]),
        blocks=_integer(result[_BLOCKS]), level=_number(result[_LEVEL]),
        tau0=Tau0Test(_number(result[_TAU0_STATISTIC]), _number(result[_TAU0_P]),
                      _number(result[_TAU0_P_ADJUSTED])),
        gof=GoodnessOfFit(_number(result[_GOF_P]), _number(result[_GOF_P_ADJUSTED])),
        inflation=_number(result[_INFLATION]),
        rooting=Rooting(tuple(_number(result[_TREE_LOGLIK + t]) for t in range(3)),
                        None if math.isnan(result[_TREE_FAVOURED])
                        else ROOTINGS[int(result[_TREE_FAVOURED])], _number(result[_TREE_P]),
                        _number(result[_TREE_P_ADJUSTED])),
        symmetry=Symmetry(*(_number(result[f]) for f in (_SYMMETRY_D, _SYMMETRY_P, _SYMMETRY_Z))),
        iterations=_integer(result[_ITERATIONS]), evaluations=_integer(result[_EVALUATIONS]),
        replicates=_integer(result[_REPLICATES]),
        identifiable=result[_NOT_IDENTIFIABLE] == 0.0,
        warning=_library.python_names(warning), taxa=tuple(taxa) if taxa else None,
        result=tuple(result), caveat=warning, rates=_decode_rates(result) if rates else None,
        likelihood="loci" if result[_LIKELIHOOD] == 1.0 else "sites",
        loci=int(result[_LOCI]) if result[_LIKELIHOOD] == 1.0 else None)


def fit(*data, taxa=None, block_length=None, block_size=None, loci=False, samples=None,
        region=None, callable=None, keep_filtered=False,  # pylint: disable=redefined-builtin
        min_depth=None, min_gq=None, mask=None, force_samples=False, soft_mask=False,
        theta=None, theta_root=None, theta_inner=None, t12=None, tau=None, bootstrap=0, seed=None,
        level=_DEFAULT_LEVEL, trace=False, gamma_shape=None,
        gamma_categories=_DEFAULT_GAMMA_CATEGORIES, gamma_median=False,
        invariant=None, estimate_gamma=False, estimate_invariant=False, likelihood="sites",
        locus_length=None, two_thetas=False, threads=0, mutation_rate=None,
        generation_time=None):
    """Fits the species tree ((1,2),3) to site-pattern counts by maximum
    composite likelihood.

    likelihood="loci" fits the full likelihood of loci instead, each locus's
    sites on one gene tree (docs/full-likelihood.md): data is then an
    alignment path (its loci: MAF blocks, the loci of a multi-locus file,
    else segments of locus_length bases, by default 1kb), a Count whose
    blocks are the loci, or rows of counts, one per locus. two_thetas=True
    frees thetaRoot and thetaInner both; threads (0: every processor)
    evaluate the loci. Rate variation, block_length, block_size and loci do
    not apply.

    data: the counts (five numbers nXXX, nXXY, nYXX, nXYX, nXYZ, each finite
    and >= 0, whole or not: expected counts n p fit as well; or rows of
    five, one per block, as a list of lists or a 2-D NumPy array; or a
    Count), or what count() takes: one alignment path or three sequences,
    with taxa, block_length, block_size, loci, samples, region, callable,
    keep_filtered, min_depth, min_gq, mask, force_samples and soft_mask as
    there. Alignments are cut into the jackknife's
    default blocks unless block_length, block_size or loci says otherwise
    (one block per locus of a multi-locus file, else 100 blocks of nearly
    equal length; MAF and VCF: 5 Mb where that gives 20 blocks, else 20).
    A variants-only VCF without callable= is DataError: its nXXX is unknown.

    By default one theta (thetaRoot = thetaInner) and free tau, t12, theta.
    theta= fixes both thetas; exactly one of theta_root=, theta_inner=,
    t12=, tau= fixes that parameter and frees the other three. Never four
    free parameters: the counts carry three degrees of freedom.

    bootstrap: block bootstrap replicates (0 for none), drawn from the
    library's own generator seeded with seed (0 to 2**53), reproducible for
    a seed; bootstrap > 0 needs a seed.
    level: the confidence level of every interval (0 < level < 1).
    trace: let the module's trace lines through to standard output.

    Rates that vary among sites (docs/rate-variation.md): gamma_shape=
    (alpha, 0.01 to 1e6) fits a discrete gamma distribution of rates in
    gamma_categories categories (default 4, at their mean rates; at their
    medians with gamma_median=True), invariant= a proportion of invariant
    sites (0 to 0.99); every stage of the fit uses the mixture.
    estimate_gamma=True (or estimate_invariant=True) estimates alpha (the
    invariant proportion) by its profile likelihood and tests one rate
    against it; only with theta= fixed, since with theta free the counts'
    three degrees of freedom are spent, and never both. The Fit then has
    rates, a Rates; otherwise rates is None.

    mutation_rate= (per site per generation) and generation_time= (years)
    give the fit in years (generations without generation_time) and
    effective population sizes as well: Fit.units, a Units, and two more
    lines of the summary (docs/model.md).

    Returns a Fit. A fit that succeeds with a caveat gives a FitWarning and
    the caveat in Fit.warning. Data that admit no finite estimate raise
    NoEstimate; unusable counts, DataError (both ValueError).
    """
    mode, fixed_value = _mode([(name, value) for name, value in zip(
        (n for n, _ in _FIXING), (theta, theta_root, theta_inner, t12, tau))])
    if likelihood not in ("sites", "loci"):
        raise ValueError(f"likelihood must be 'sites' or 'loci', not {likelihood!r}")
    if likelihood == "loci":
        for name, value in (("block_length", block_length), ("block_size", block_size),
                            ("gamma_shape", gamma_shape), ("invariant", invariant)):
            if value is not None:
                raise ValueError(f"{name} does not apply with likelihood='loci'")
        if loci or estimate_gamma or estimate_invariant:
            raise ValueError("loci, estimate_gamma and estimate_invariant do not apply with "
                             "likelihood='loci'")
        if _arguments.flag("two_thetas", two_thetas):
            if mode != 0:
                raise ValueError("two_thetas frees both thetas; it cannot go with a fixed one")
            mode = 6
        outcome = _fit_loci(data, taxa, mode, fixed_value, bootstrap, seed, level, locus_length,
                            _arguments.whole("threads", threads, 0, 1024), _genome(
                                samples, region, callable, keep_filtered, None,
                                min_depth=min_depth, min_gq=min_gq, mask=mask,
                                force_samples=force_samples))
        converted = _units(outcome.result, mutation_rate, generation_time)
        return outcome if converted is None else dataclasses.replace(outcome, units=converted)
    for name, value in (("locus_length", locus_length), ("threads", threads or None),
                        ("two_thetas", two_thetas or None)):
        if value is not None:
            raise ValueError(f"{name} applies with likelihood='loci'")
    bootstrap = _arguments.whole("bootstrap", bootstrap, 0, _MAX_INT)
    if seed is None:
        if bootstrap > 0:
            raise ValueError("bootstrap needs a seed, so that its replicates can be drawn again")
        seed = 0
    seed = _arguments.whole("seed", seed, 0, _MAX_BOOTSTRAP_SEED)
    level = _arguments.real("level", level)
    trace = _arguments.flag("trace", trace)
    estimated = (int(_arguments.flag("estimate_gamma", estimate_gamma))
                 | 2 * int(_arguments.flag("estimate_invariant", estimate_invariant)))
    for name, value, estimate in (("gamma_shape", gamma_shape, estimate_gamma),
                                  ("invariant", invariant, estimate_invariant)):
        if value is not None and estimate:
            raise ValueError(f"{name}= fixes what estimate_{name.split('_')[0]}=True "
                             "estimates: give one")
    shape, categories, median, proportion = rate_arguments(
        gamma_shape, gamma_categories, gamma_median, invariant, estimated & 1, True)
    with_rates = gamma_shape is not None or invariant is not None or estimated != 0
    names = []
    pointer, blocks = _blocks_of(data, taxa, block_length, loci, _genome(
        samples, region, callable, keep_filtered, block_size, min_depth=min_depth, min_gq=min_gq,
        mask=mask, force_samples=force_samples, soft_mask=soft_mask), need_invariant=True,
        names=names)
    result = (ctypes.c_double * _RESULT_SIZE)(*([math.nan] * _RESULT_SIZE))
    call = _library.Call()
    _library.flush_standard_output()
    common = (ctypes.byref(ctypes.c_int(blocks)), pointer, ctypes.byref(ctypes.c_int(mode)),
              ctypes.byref(ctypes.c_double(fixed_value)), ctypes.byref(ctypes.c_int(bootstrap)),
              ctypes.byref(ctypes.c_double(seed)), ctypes.byref(ctypes.c_double(level)),
              ctypes.byref(ctypes.c_int(int(trace))))
    outputs = (result, ctypes.byref(call.status), call.buffer, ctypes.byref(call.size))
    if with_rates:
        _library.interruptible(_library.entries().tarnwick_fit_rates,
            *common, ctypes.byref(ctypes.c_double(shape)), ctypes.byref(ctypes.c_int(categories)),
            ctypes.byref(ctypes.c_int(median)), ctypes.byref(ctypes.c_double(proportion)),
            ctypes.byref(ctypes.c_int(estimated)), *outputs)
    else:
        _library.interruptible(_library.entries().tarnwick_fit, *common, *outputs)
    if trace:
        _library.flush_c_output()
    call.raise_failure()
    outcome = decode_fit(result, call.message, names, with_rates)
    converted = _units(result, mutation_rate, generation_time)
    if converted is not None:
        outcome = dataclasses.replace(outcome, units=converted)
    if outcome.warning:
        warnings.warn(outcome.warning, FitWarning, stacklevel=2)
    return outcome


def _fit_loci(data, taxa, mode, fixed_value, bootstrap, seed, level, locus_length, threads,
              genome):
    """The fit of loci by the library's tarnwick_fit_loci: the loci of an
    alignment (its own, else segments of locus_length bases), of a Count's
    blocks, or rows of counts."""
    bootstrap = _arguments.whole("bootstrap", bootstrap, 0, _MAX_INT)
    if seed is None:
        if bootstrap > 0:
            raise ValueError("bootstrap needs a seed, so that its replicates can be drawn again")
        seed = 0
    seed = _arguments.whole("seed", seed, 0, _MAX_BOOTSTRAP_SEED)
    level = _arguments.real("level", level)
    names = []
    alignment = _is_alignment(data)
    if alignment and locus_length is None:
        pointer, loci = _blocks_of(data, taxa, None, True, genome, need_invariant=True,
                                   names=names)
        if loci < 2:
            # One alignment holds no loci of its own: the library's default
            # locus length.
            names = []
            pointer, loci = _blocks_of(data, taxa, None, False,
                                       dict(genome, block_size=_DEFAULT_LOCUS_LENGTH),
                                       need_invariant=True, names=names)
    elif alignment:
        pointer, loci = _blocks_of(data, taxa, None, False,
                                   dict(genome, block_size=str(locus_length)),
                                   need_invariant=True, names=names)
    else:
        if locus_length is not None:
            raise ValueError("locus_length applies to an alignment, not to counts")
        pointer, loci = _blocks_of(data, taxa, None, False, genome, need_invariant=True,
                                   names=names)
    result = (ctypes.c_double * _RESULT_SIZE)(*([math.nan] * _RESULT_SIZE))
    call = _library.Call()
    _library.entries().tarnwick_fit_loci(
        ctypes.byref(ctypes.c_int(loci)), pointer, ctypes.byref(ctypes.c_int(-1)),
        ctypes.byref(ctypes.c_int(mode)), ctypes.byref(ctypes.c_double(fixed_value)),
        ctypes.byref(ctypes.c_int(bootstrap)), ctypes.byref(ctypes.c_double(seed)),
        ctypes.byref(ctypes.c_double(level)), ctypes.byref(ctypes.c_int(threads)), result,
        ctypes.byref(call.status), call.buffer, ctypes.byref(call.size))
    call.raise_failure()
    outcome = decode_fit(result, call.message, names, False)
    if outcome.warning:
        warnings.warn(outcome.warning, FitWarning, stacklevel=3)
    return outcome


def symmetry_test(*data, taxa=None, block_length=None, block_size=None, loci=False,
                  samples=None, region=None, callable=None,  # pylint: disable=redefined-builtin
                  keep_filtered=False, min_depth=None, min_gq=None, mask=None,
                  force_samples=False, soft_mask=False):
    """The symmetry test of taxa 1 and 2 with respect to taxon 3: under the
    model nYXX given m = nYXX + nXYX is Binomial(m, 1/2). data as for fit
    (alignments cut into the jackknife's default blocks). Returns a
    SymmetryTest; m = 0 is DataError.

    A rejection means taxa 1 and 2 are not exchangeable with respect to 3:
    gene flow with taxon 3, but equally sequencing error or rate
    differences between 1 and 2.
    """
    pointer, blocks = _blocks_of(data, taxa, block_length, loci, _genome(
        samples, region, callable, keep_filtered, block_size, min_depth=min_depth, min_gq=min_gq,
        mask=mask, force_samples=force_samples, soft_mask=soft_mask))
    result = (ctypes.c_double * _SYMMETRY_RESULT_SIZE)(*([math.nan] * _SYMMETRY_RESULT_SIZE))
    call = _library.Call()
    _library.entries().tarnwick_symmetry_test(
        ctypes.byref(ctypes.c_int(blocks)), pointer, result, ctypes.byref(call.status),
        call.buffer, ctypes.byref(call.size))
    call.raise_failure()
    return SymmetryTest(
        D=_number(result[0]), p=_number(result[1]), z=_number(result[2]),
        se_jackknife=_number(result[3]), m=_count(result[4]), nYXX=_count(result[5]),
        nXYX=_count(result[6]), p_jackknife=_number(result[7]))
