"""scan: the species tree's estimates in windows along a genome, through the
inference library's tarnwick_scan, and plot_scan, its picture.

The library writes the rows as TSV to a temporary file (and the genome-wide
fit to a second one); they are read back here into columns: a pandas
DataFrame where pandas is installed, else a dict of NumPy arrays (lists
without NumPy). The columns are those of `tarnwick scan`, explained in
docs/scan.md; the library says which hold text and which whole numbers
(int64 here, int without NumPy, wherever every value of the column is whole).
"""

import ctypes
import math
import os
import sys
import tempfile
import warnings

from . import _arguments, _layout, _library
from .counting import reading_filters
from .fitting import _FIXING, _mode

_FORMAT_TSV = _layout.SCAN_TSV
_FIT_RESULT_SIZE = _layout.FIT_RESULT_SIZE
_kinds = None

try:
    import numpy
except ImportError:  # pragma: no cover - NumPy is optional
    numpy = None

try:
    import pandas
except ImportError:
    pandas = None


class ScanColumns(dict):
    """The columns of a scan by name (NumPy arrays, or lists without NumPy),
    in the library's order; `genome` holds the genome-wide fit's row as a
    dict."""

    genome = None
    taxa = None


def _length(name, value):
    if value is None:
        return b""
    if isinstance(value, bool):
        raise TypeError(f"{name} must be a length such as 100000 or '100kb', not bool")
    if isinstance(value, int):
        return str(value).encode()
    if isinstance(value, float) and value.is_integer():
        return str(int(value)).encode()
    return _arguments.text(name, value)


def column_kinds():
    """{column: "text", "whole" or "real"} of the scan's TSV, as the library
    describes its columns."""
    global _kinds
    if _kinds is None:
        length = ctypes.c_int(0)
        _library.entries().tarnwick_scan_columns(None, ctypes.byref(ctypes.c_int(0)),
                                                 ctypes.byref(length))
        text = ctypes.create_string_buffer(length.value)
        _library.entries().tarnwick_scan_columns(text, ctypes.byref(length), ctypes.byref(length))
        lines = text.value.decode("utf-8").splitlines()
        _kinds = dict(line.split("\t") for line in lines)
    return _kinds


def _progress(progress):
    """Whether the library draws its progress line on standard error: when
    asked (True), or by default (None) where standard error is a terminal
    (not in a notebook, nor when it goes to a file)."""
    if progress is None:
        stream = sys.stderr
        try:
            return stream is not None and stream.isatty() and os.isatty(2)
        except (AttributeError, ValueError, OSError):
            return False
    return _arguments.flag("progress", progress)


def _cell(kind, text):
    if kind == "text":
        return None if text == "NA" else text
    return math.nan if text == "NA" else float(text)


def _whole(values):
    """The column as ints where every value is whole (no NA)."""
    if all(math.isfinite(v) and v.is_integer() for v in values):
        return [int(v) for v in values]
    return values


def _read_table(path):
    kinds = column_kinds()
    with open(path, encoding="utf-8") as table:
        lines = table.read().splitlines()
    header = lines[0].split("\t") if lines else []
    columns = {name: [] for name in header}
    for line in lines[1:]:
        for name, text in zip(header, line.split("\t")):
            columns[name].append(_cell(kinds.get(name, "real"), text))
    for name in header:
        if kinds.get(name) == "whole":
            columns[name] = _whole(columns[name])
    return header, columns


def _dtype(kind, values):
    if kind == "text":
        return object
    return numpy.int64 if values and isinstance(values[0], int) else numpy.float64


def _as_result(header, columns, genome, taxa=None):
    kinds = column_kinds()
    if pandas is not None:
        frame = pandas.DataFrame({name: pandas.Series(
            columns[name], dtype=_dtype(kinds.get(name, "real"), columns[name]))
            for name in header})
        frame.attrs["genome"] = genome
        frame.attrs["taxa"] = taxa
        return frame
    result = ScanColumns()
    for name in header:
        values = columns[name]
        if numpy is not None:
            values = numpy.array(values, dtype=_dtype(kinds.get(name, "real"), values))
        result[name] = values
    result.genome = genome
    result.taxa = taxa
    return result


def scan(path, *, window=None, step=None, window_sites=None, sub_blocks=None, taxa=None,
         samples=None, region=None, callable=None, keep_filtered=False, threads=None,
         min_depth=None, min_gq=None, mask=None, force_samples=False, soft_mask=False,
         progress=None, theta=None, theta_root=None, theta_inner=None, t12=None, tau=None,
         mutation_rate=None, generation_time=None, likelihood="sites", locus_length=None,
         two_thetas=False):
    """The species tree fitted in windows along the reference's chromosomes.

    path is any input `tarnwick count` reads (FASTA, PHYLIP, MAF, VCF/BCF).
    Windows are window bases long (an int, or text such as '100kb') and
    start every step bases (default: the window; smaller overlaps them), or
    hold window_sites usable sites each; they never cross chromosomes.
    sub_blocks (2 or more; default 20, 10 by loci) splits each window for jackknife
    intervals, z and p, sound for linked sites; 0 gives profile intervals
    and binomial p, for unlinked sites. taxa is three names (taxon 3 last, the
    first the reference); samples, region ('chr:start-end', 1-based) and
    callable (and keep_filtered, min_depth, min_gq, mask, force_samples,
    soft_mask)
    are as for counting. threads (default: every processor the
    process may use) does not change the result. progress: the library's
    progress line on standard error, as the command line draws it (True),
    none (False), or by default where standard error is a terminal (so not
    in a notebook). Ctrl-C stops the scan within a fraction of a second.
    theta= (both thetas), or one of theta_root=, theta_inner=, t12=, tau=
    (two thetas: the theta_root columns then hold thetaRoot, theta
    thetaInner) fixes that parameter in every window and the genome-wide
    fit, as for fit; a fixed value has no interval, and a fixed theta gives
    every window an ILS probability. mutation_rate (per site per
    generation) adds the columns tau_years, t12_years and root_age_years
    (t12 + tau; _generations without generation_time, in years) and ne and
    ne_root (theta / (4 MU)), each with _lower and _upper, as the library
    converts them. likelihood="loci" fits each window by the full likelihood
    of its loci (docs/full-likelihood.md), its sub-blocks their jackknife
    blocks, so that t12, theta and the ILS probability come with intervals
    (the rooting columns are then NaN); its loci are segments of
    locus_length bases (an int or text such as '1kb'), by default the
    input's own loci (MAF blocks, the loci of a multi-locus file), else 1kb,
    split at a window's edge; two_thetas=True fits thetaRoot and thetaInner
    both. likelihood="sites" (the default) fits the site-pattern totals.

    Returns one row per window in genome order (chrom, start, end in BED
    convention first): a pandas DataFrame (the genome-wide fit's row in
    .attrs['genome']) where pandas is installed, else a ScanColumns dict of
    NumPy arrays (the genome-wide row in .genome). Raises ValueError for a
    bad argument (the message names it), OSError for a file that cannot be
    read and DataError for data that cannot be used.
    """
    mode, fixed_value = _mode([(name, value) for name, value in zip(
        (n for n, _ in _FIXING), (theta, theta_root, theta_inner, t12, tau))])
    if likelihood not in ("sites", "loci"):
        raise ValueError(f"likelihood must be 'sites' or 'loci', not {likelihood!r}")
    loci = likelihood == "loci"
    if not loci and (locus_length is not None or two_thetas is not False):
        raise ValueError("locus_length= and two_thetas= apply with likelihood='loci'")
    if loci and _arguments.flag("two_thetas", two_thetas):
        if mode != _layout.FIT_ONE_THETA:
            raise ValueError("two_thetas= frees both thetas; it takes no fixed parameter")
        mode = _layout.FIT_ALL_FREE
    path = _arguments.text("path", path)
    if not path:
        raise ValueError("path must name a genome input")
    if taxa is None:
        chosen = b""
    else:
        names = list(taxa) if not isinstance(taxa, str) else taxa.split(",")
        if len(names) != 3 or not all(isinstance(n, str) and n for n in names):
            raise ValueError(f"taxa must be three names, not {taxa!r}")
        chosen = ",".join(names).encode("utf-8")
    sites = 0.0 if window_sites is None else float(
        _arguments.whole("window_sites", window_sites, 1, 10**15))
    blocks = -1 if sub_blocks is None else _arguments.whole("sub_blocks", sub_blocks, 0, 2**31 - 1)
    if blocks == 1:
        raise ValueError("sub_blocks must be 0 or at least 2, not 1")
    workers = 0 if threads is None else _arguments.whole("threads", threads, 1, 1024)
    keep = 1 if _arguments.flag("keep_filtered", keep_filtered) else 0
    strings = [path, chosen, _arguments.text("samples", samples),
               _arguments.text("region", region), _arguments.text("callable", callable)]
    drawn = 1 if _progress(progress) else 0
    if mutation_rate is None:
        if generation_time is not None:
            raise ValueError("generation_time= needs mutation_rate= (per site per generation)")
        rate = None
    else:
        rate = ctypes.byref(ctypes.c_double(_arguments.real("mutation_rate", mutation_rate)))
    generation = 0.0 if generation_time is None else _arguments.real("generation_time",
                                                                     generation_time)
    window_text = _length("window", window)
    step_text = _length("step", step)
    with tempfile.TemporaryDirectory(prefix="tarnwick-scan-") as directory:
        rows_path = os.path.join(directory, "rows.tsv")
        genome_path = os.path.join(directory, "genome.tsv")
        pointers = [ctypes.c_char_p(s) for s in strings]
        window_pointer = ctypes.c_char_p(window_text)
        step_pointer = ctypes.c_char_p(step_text)
        field_pointer = ctypes.c_char_p(b"")
        output_pointer = ctypes.c_char_p(os.fsencode(rows_path))
        genome_pointer = ctypes.c_char_p(os.fsencode(genome_path))
        genome = (ctypes.c_double * _FIT_RESULT_SIZE)()
        windows = ctypes.c_double(0.0)
        call = _library.Call()
        # By loci the entry also takes the likelihood and the locus length.
        fitted = [ctypes.byref(ctypes.c_int(_layout.LIKELIHOOD_LOCI)),
                  ctypes.byref(ctypes.c_char_p(_length("locus_length", locus_length)))] \
            if loci else []
        entry = _library.entries().tarnwick_scan_likelihood if loci else \
            _library.entries().tarnwick_scan_units
        _library.interruptible(entry,
            *(ctypes.byref(p) for p in pointers), ctypes.byref(ctypes.c_int(keep)),
            *reading_filters({"min_depth": min_depth, "min_gq": min_gq, "mask": mask,
                              "force_samples": force_samples, "soft_mask": soft_mask}),
            ctypes.byref(window_pointer), ctypes.byref(step_pointer),
            ctypes.byref(ctypes.c_double(sites)), ctypes.byref(ctypes.c_int(blocks)),
            ctypes.byref(ctypes.c_int(mode)), ctypes.byref(ctypes.c_double(fixed_value)),
            *fitted, rate, ctypes.byref(ctypes.c_double(generation)), ctypes.byref(ctypes.c_int(workers)), ctypes.byref(ctypes.c_int(_FORMAT_TSV)),
            ctypes.byref(field_pointer), ctypes.byref(ctypes.c_int(0)),
            ctypes.byref(ctypes.c_int(drawn)), ctypes.byref(output_pointer),
            ctypes.byref(genome_pointer), genome, ctypes.byref(windows),
            ctypes.byref(call.status), call.buffer, ctypes.byref(call.size))
        call.raise_failure()
        if call.message:
            # A success's message is a warning: fewer threads than asked for.
            warnings.warn(call.message, stacklevel=2)
        header, columns = _read_table(rows_path)
        genome_header, genome_columns = _read_table(genome_path)
    genome_row = {name: values[0] for name, values in genome_columns.items() if values}
    return _as_result(header, columns, genome_row, None if taxa is None else tuple(names))


def _column(result, name):
    values = result[name]
    return list(values.tolist() if hasattr(values, "tolist") else values)


_LABELS = {"tau": "tau (substitutions/site)", "ils": "P(ILS) (probability)",
           "D": "D (pair-class asymmetry)", "m12": "m12 (substitutions/site)",
           "t12": "t12 (substitutions/site)", "theta": "theta (substitutions/site)"}
_Q_OF = {"tau": "tau_q", "D": "D_q"}
_BOUNDS = {"D": (-1.0, 1.0), "ils": (0.0, 2.0 / 3.0)}


def _panel_limits(field, values):
    """The estimates and interval ends with a twentieth of their span on
    either side, within the values the field can take: no ribbon is cut."""
    low, high = _BOUNDS.get(field, (0.0, math.inf))
    finite = [v for v in values if math.isfinite(v)]
    if not finite:
        return (low, high if math.isfinite(high) else 1.0)
    top, bottom = max(finite), min(finite)
    pad = (top - bottom) / 20.0 if top > bottom else max(abs(bottom) / 2.0, 1e-3)
    return (max(low, bottom - pad), min(high, top + pad))


def _segments(starts, ends):
    """Row indices with None between windows that do not meet (a window
    without a row), so that lines and ribbons break there."""
    order = []
    for i in range(len(starts)):
        if i > 0 and starts[i] > ends[i - 1]:
            order.append(None)
        order.append(i)
    return order


def _attribute(result, name):
    attrs = getattr(result, "attrs", None)
    return attrs.get(name) if isinstance(attrs, dict) else getattr(result, name, None)


def plot_scan(result, path=None, *, fields=("tau", "ils", "D"), q=0.05, figsize=(10.0, 7.0),
              title=None):
    """Panels of tau, the probability of incomplete lineage sorting and D
    along the genome, one column of panels per chromosome on its own
    coordinates in Mb: each window's estimate at its midpoint, joined along
    a chromosome and broken where a window has no value or no row (a gap,
    not a zero), its interval as a ribbon, the genome-wide value as a dashed
    line, and the windows whose q is below q in red (tau's q in the tau
    panel, D's in the D panel), with a legend; a panel without any value
    says why. The title (by default the species tree of the scan's taxa)
    names the taxa. Writes the figure to path when given (any format
    matplotlib writes, by its extension) and returns it. Needs matplotlib."""
    from .plotting import pyplot_for

    pyplot = pyplot_for("plot_scan", path)

    chrom = _column(result, "chrom")
    if not chrom:
        raise ValueError("result has no windows to plot")
    start = _column(result, "start")
    end = _column(result, "end")
    notes = _column(result, "notes") if "notes" in result else [None] * len(chrom)
    genome = _attribute(result, "genome") or {}
    taxa = _attribute(result, "taxa")
    chromosomes = list(dict.fromkeys(chrom))
    ends = {c: max(e for c2, e in zip(chrom, end) if c2 == c) for c in chromosomes}
    figure, axes = pyplot.subplots(
        len(fields), len(chromosomes), sharey="row", figsize=figsize, squeeze=False,
        gridspec_kw={"width_ratios": [ends[c] for c in chromosomes]})
    handles = {}
    for r, field in enumerate(fields):
        estimate = _column(result, field)
        lower = _column(result, field + "_lower") if field + "_lower" in result else [math.nan] * len(chrom)
        upper = _column(result, field + "_upper") if field + "_upper" in result else [math.nan] * len(chrom)
        reference = genome.get(field, math.nan)
        reference = math.nan if reference is None else float(reference)
        for k, c in enumerate(chromosomes):
            axis = axes[r, k]
            rows = [i for i, c2 in enumerate(chrom) if c2 == c]
            order = [None if j is None else rows[j]
                     for j in _segments([start[i] for i in rows], [end[i] for i in rows])]
            x = [math.nan if i is None else (start[i] + end[i]) / 2e6 for i in order]
            y = [math.nan if i is None else estimate[i] for i in order]
            # A ribbon per run of windows with an interval.
            run = []
            for i in order + [None]:
                if i is not None and math.isfinite(lower[i]) and math.isfinite(upper[i]):
                    run.append(i)
                    continue
                if run:
                    handles[f"{100 * _layout.SCAN_LEVEL:g}% interval"] = axis.fill_between(
                        [(start[j] + end[j]) / 2e6 for j in run], [lower[j] for j in run],
                        [upper[j] for j in run], color="#4682b4", alpha=0.25, linewidth=0)
                run = []
            handles["window estimate"], = axis.plot(x, y, color="#1f4e79", linewidth=0.8,
                                                    marker="o", markersize=2.5)
            if math.isfinite(reference):
                handles["genome-wide"] = axis.axhline(reference, color="#444444",
                                                      linestyle="--", linewidth=0.9)
            if field == "D":
                axis.axhline(0.0, color="grey", linestyle=":", linewidth=0.8)
            if field in _Q_OF and _Q_OF[field] in result:
                flags = _column(result, _Q_OF[field])
                marked = [i for i in rows if flags[i] < q]
                handles[f"q < {q:g}"] = axis.scatter(
                    [(start[i] + end[i]) / 2e6 for i in marked], [estimate[i] for i in marked],
                    color="#b22222", zorder=3, s=22)
            if not any(math.isfinite(estimate[i]) for i in rows):
                reasons = [part.split(": ", 1)[1] for i in rows if notes[i]
                           for part in notes[i].split("; ") if part.startswith(field + ": ")]
                label = ("NA in every window: " + max(set(reasons), key=reasons.count)
                         if reasons else "no window has a value")
                axis.text(0.5, 0.5, label, transform=axis.transAxes, ha="center", va="center",
                          color="grey", fontsize=8)
            axis.set_xlim(0.0, ends[c] / 1e6)
            axis.set_ylim(*_panel_limits(field, estimate + lower + upper))
            if r == 0:
                axis.set_title(c, fontsize=10)
            if r < len(fields) - 1:
                axis.tick_params(labelbottom=False)
        axes[r, 0].set_ylabel(_LABELS.get(field, field))
    if title is None:
        title = ("((%s, %s), %s)" % tuple(taxa) if taxa is not None and len(taxa) == 3
                 else "((taxon 1, taxon 2), taxon 3)")
    figure.suptitle(title, fontweight="bold")
    for k, c in enumerate(chromosomes):
        axes[-1, k].set_xlabel(f"position on {c} (Mb)")
    figure.legend(list(handles.values()), list(handles.keys()), loc="lower center",
                  ncol=len(handles), frameon=False, fontsize=8)
    figure.tight_layout(rect=(0.0, 0.05, 1.0, 1.0))
    if path is not None:
        figure.savefig(path, dpi=110)
    return figure
