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

from . import _arguments, _library
from .counting import reading_filters

_FORMAT_TSV = 0
_FIT_RESULT_SIZE = 192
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


def _as_result(header, columns, genome):
    kinds = column_kinds()
    if pandas is not None:
        frame = pandas.DataFrame({name: pandas.Series(
            columns[name], dtype=_dtype(kinds.get(name, "real"), columns[name]))
            for name in header})
        frame.attrs["genome"] = genome
        return frame
    result = ScanColumns()
    for name in header:
        values = columns[name]
        if numpy is not None:
            values = numpy.array(values, dtype=_dtype(kinds.get(name, "real"), values))
        result[name] = values
    result.genome = genome
    return result


def scan(path, *, window=None, step=None, window_sites=None, sub_blocks=None, taxa=None,
         samples=None, region=None, callable=None, keep_filtered=False, threads=None,
         min_depth=None, min_gq=None, mask=None, force_samples=False, progress=None):
    """The species tree fitted in windows along the reference's chromosomes.

    path is any input `tarnwick count` reads (FASTA, PHYLIP, MAF, VCF/BCF).
    Windows are window bases long (an int, or text such as '100kb') and
    start every step bases (default: the window; smaller overlaps them), or
    hold window_sites usable sites each; they never cross chromosomes.
    sub_blocks (2 or more; default 20) splits each window for jackknife
    intervals, z and p, sound for linked sites; 0 gives profile intervals
    and binomial p, for unlinked sites. taxa is three names (taxon 3 last, the
    first the reference); samples, region ('chr:start-end', 1-based) and
    callable (and keep_filtered, min_depth, min_gq, mask, force_samples)
    are as for counting. threads (default: every processor the
    process may use) does not change the result. progress: the library's
    progress line on standard error, as the command line draws it (True),
    none (False), or by default where standard error is a terminal (so not
    in a notebook). Ctrl-C stops the scan within a fraction of a second.

    Returns one row per window in genome order (chrom, start, end in BED
    convention first): a pandas DataFrame (the genome-wide fit's row in
    .attrs['genome']) where pandas is installed, else a ScanColumns dict of
    NumPy arrays (the genome-wide row in .genome). Raises ValueError for a
    bad argument (the message names it), OSError for a file that cannot be
    read and DataError for data that cannot be used.
    """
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
        _library.interruptible(_library.entries().tarnwick_scan,
            *(ctypes.byref(p) for p in pointers), ctypes.byref(ctypes.c_int(keep)),
            *reading_filters({"min_depth": min_depth, "min_gq": min_gq, "mask": mask,
                              "force_samples": force_samples}),
            ctypes.byref(window_pointer), ctypes.byref(step_pointer),
            ctypes.byref(ctypes.c_double(sites)), ctypes.byref(ctypes.c_int(blocks)),
            ctypes.byref(ctypes.c_int(workers)), ctypes.byref(ctypes.c_int(_FORMAT_TSV)),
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
    return _as_result(header, columns, genome_row)


def _column(result, name):
    values = result[name]
    return list(values.tolist() if hasattr(values, "tolist") else values)


_LABELS = {"tau": "tau (inner branch)", "ils": "P(ILS)", "D": "D"}
_Q_OF = {"tau": "tau_q", "D": "D_q"}
_BOUNDS = {"D": (-1.0, 1.0), "ils": (0.0, 2.0 / 3.0)}


def _panel_limits(field, estimate):
    """The estimates with half their spread again on either side, within
    the values the field can take; interval ends beyond are cut off."""
    low, high = _BOUNDS.get(field, (0.0, math.inf))
    finite = [v for v in estimate if math.isfinite(v)]
    if not finite:
        return (low, high if math.isfinite(high) else 1.0)
    top, bottom = max(finite), min(finite)
    pad = (top - bottom) / 2.0 if top > bottom else max(abs(bottom) / 2.0, 1e-3)
    return (max(low, bottom - pad), min(high, top + pad))


def plot_scan(result, path=None, *, fields=("tau", "ils", "D"), q=0.05, figsize=(9.0, 6.5)):
    """Panels of tau, the probability of incomplete lineage sorting and D
    along the genome (chromosomes side by side on one axis in Mb), each
    window's estimate at its midpoint with its interval as a ribbon, and the
    windows whose q is below q marked (tau's q in the tau panel, D's in the
    D panel). Writes the figure to path when given
    (any format matplotlib writes, by its extension) and returns it.
    Needs matplotlib."""
    from .plotting import pyplot_for

    pyplot = pyplot_for("plot_scan", path)

    chrom = _column(result, "chrom")
    start = _column(result, "start")
    end = _column(result, "end")
    chromosomes = list(dict.fromkeys(chrom))
    ends = {c: max(e for c2, e in zip(chrom, end) if c2 == c) for c in chromosomes}
    offsets, total = {}, 0.0
    for c in chromosomes:
        offsets[c] = total
        total += ends[c]
    middle = [((s + e) / 2.0 + offsets[c]) / 1e6 for c, s, e in zip(chrom, start, end)]
    figure, axes = pyplot.subplots(len(fields), 1, sharex=True, figsize=figsize, squeeze=False)
    for axis, field in zip(axes[:, 0], fields):
        estimate = _column(result, field)
        lower = _column(result, field + "_lower")
        upper = _column(result, field + "_upper")
        for c in chromosomes:
            rows = [i for i, c2 in enumerate(chrom) if c2 == c]
            axis.plot([middle[i] for i in rows], [estimate[i] for i in rows], color="#1f4e79",
                      linewidth=0.8, marker="o", markersize=2.5)
            # A ribbon per run of windows with an interval.
            run = []
            for i in rows + [None]:
                if i is not None and math.isfinite(lower[i]) and math.isfinite(upper[i]):
                    run.append(i)
                    continue
                if run:
                    axis.fill_between([middle[j] for j in run], [lower[j] for j in run],
                                      [upper[j] for j in run], color="#4682b4", alpha=0.25,
                                      linewidth=0)
                run = []
        if field in _Q_OF:
            flags = _column(result, _Q_OF[field])
            marked = [i for i, value in enumerate(flags) if value < q]
            axis.scatter([middle[i] for i in marked], [estimate[i] for i in marked],
                         color="#b22222", zorder=3, s=22, label=f"q < {q:g}")
        if field == "D":
            axis.axhline(0.0, color="grey", linestyle=":", linewidth=0.8)
        for c in chromosomes[1:]:
            axis.axvline(offsets[c] / 1e6, color="grey", linestyle=":", linewidth=0.8)
        axis.set_ylim(*_panel_limits(field, estimate))
        axis.set_ylabel(_LABELS.get(field, field))
    top = axes[0, 0]
    for c in chromosomes:
        top.text((offsets[c] + ends[c] / 2.0) / 1e6, 1.02, c, transform=top.get_xaxis_transform(),
                 ha="center", va="bottom", fontsize=9)
    axes[-1, 0].set_xlabel("position on the genome (Mb)")
    figure.tight_layout()
    if path is not None:
        figure.savefig(path, dpi=110)
    return figure
