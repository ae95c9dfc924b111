"""Profile log-likelihood curves of a fit, drawn with matplotlib from the
inference library's profile at a fine grid of values."""

import ctypes
import math
import statistics

from . import _layout, _library

# The grid runs this many half-widths of the profile interval either side
# of the estimate, so that the curve shows where it crosses the cut-off.
_REACH = 2.0
# Where a parameter cannot be 0 (a theta), the grid starts this fraction of
# its end above 0.
_LEAST = 1e-4

_LABELS = {"wald": "Wald", "jackknife": "jackknife", "profile": "profile",
           "bootstrap": "bootstrap", "profile-inflated": "profile to the raised cut-off"}
_INDEX = {"tau": _layout.PARAM_TAU, "t12": _layout.PARAM_T12, "theta": _layout.PARAM_THETA_ROOT,
          "thetaRoot": _layout.PARAM_THETA_ROOT, "thetaInner": _layout.PARAM_THETA_INNER,
          "m12": _layout.PARAM_M12}


def trusted_cutoff(fit, name):
    """The library's profile deviance at the ends of the interval to trust
    of parameter name and the variance inflation that widened it, (cutoff,
    factor); (None, None) for an interval not from the profile."""
    result = (ctypes.c_double * _layout.FIT_RESULT_SIZE)(*fit.result)
    cutoff, factor = ctypes.c_double(), ctypes.c_double()
    call = _library.Call()
    _library.entries().tarnwick_trusted_cutoff(
        result, ctypes.byref(ctypes.c_int(_INDEX[name])), ctypes.byref(cutoff),
        ctypes.byref(factor), ctypes.byref(call.status), call.buffer, ctypes.byref(call.size))
    call.raise_failure()
    known = math.isfinite(cutoff.value)
    return (cutoff.value, factor.value) if known else (None, None)


def grid(parameter, points):
    """points values around the estimate, reaching past the ends of the
    profile interval (to 0 where the interval does)."""
    estimate = parameter.estimate
    lower, upper = parameter.ci.profile
    if upper is None or not math.isfinite(upper):
        upper = None
    left = 0.0 if not lower else max(0.0, estimate - _REACH * (estimate - lower))
    if upper is not None:
        right = estimate + _REACH * (upper - estimate)
    else:
        right = 3.0 * max(estimate, lower or 0.0)
    if not right > left:
        right = left + max(abs(estimate), 1e-3)
    # Past the ends of the interval to trust too (a profile at a raised cut-off).
    trusted = parameter.trusted
    if trusted.upper is not None and math.isfinite(trusted.upper):
        right = max(right, estimate + 1.25 * (trusted.upper - estimate))
    if trusted.lower is not None and math.isfinite(trusted.lower):
        left = max(0.0, min(left, estimate - 1.25 * (estimate - trusted.lower)))
    left = max(left, _LEAST * right)
    step = (right - left) / (points - 1)
    return [left + i * step for i in range(points)]


def pyplot_for(caller, path):
    """matplotlib's pyplot (its file backend when the figure goes to path),
    or an ImportError that says what caller needs and which package to install."""
    try:
        import matplotlib
        if path is not None:
            matplotlib.use("Agg", force=False)
        import matplotlib.pyplot as pyplot
    except ImportError as error:
        raise ImportError(f"{caller} needs matplotlib (Debian: python3-matplotlib; "
                          "pip: matplotlib)") from error
    return pyplot


def plot_fit(fit, names, path, points):
    pyplot = pyplot_for("Fit.plot", path)
    if names is None:
        names = [n for n, p in fit.parameters.items()
                 if p.free and not (n == "m12" and p.ci.profile == (None, None))]
    if isinstance(names, str):
        names = [names]
    if not names:
        raise ValueError("the fit has no free parameter to profile")
    if points < 3:
        raise ValueError(f"points must be 3 or more, not {points!r}")
    level = fit.level
    cut = statistics.NormalDist().inv_cdf(0.5 + level / 2.0) ** 2 / 2.0
    percent = f"{100 * level:g}%"
    figure, axes = pyplot.subplots(1, len(names), figsize=(4.2 * len(names), 3.8), squeeze=False)
    for axis, name in zip(axes[0], names):
        parameter = fit[name]
        values = grid(parameter, points)
        heights = [-d / 2.0 for d in fit.profile(name, values)]
        shown = [(v, h) for v, h in zip(values, heights) if math.isfinite(h)]
        colour = "#d1495b" if parameter.weak else "#1b6ca8"
        axis.plot([v for v, _ in shown], [h for _, h in shown], color=colour, lw=2,
                  label="profile log-likelihood")
        axis.axhline(-cut, color="grey", ls=":", label=f"{percent} cut-off")
        axis.axvline(parameter.estimate, color="black", lw=1,
                     label=f"estimate {parameter.estimate:.5g}")
        trusted = parameter.trusted
        # Linked sites: the band's ends are where the curve crosses the
        # cut-off the library raised (t^2 on B - 1 df times the variance
        # inflation), drawn dashed, past the level's own dotted one.
        raised, factor = (trusted_cutoff(fit, name) if trusted.method == "profile-inflated"
                          else (None, None))
        if raised is not None:
            axis.axhline(-raised / 2.0, color=colour, ls="--", lw=1,
                         label=f"cut-off raised for linked sites (x {factor:.2f}, "
                               f"t on {fit.blocks - 1:g} df)")
        if trusted.method not in (None, "none") and trusted.lower is not None:
            upper = trusted.upper if trusted.upper is not None else values[-1]
            axis.axvspan(trusted.lower, min(upper, values[-1]), color=colour, alpha=0.15,
                         label=f"{percent} interval ({_LABELS.get(trusted.method, trusted.method)})")
        elif trusted.method == "none":
            axis.plot([], [], " ", label="no interval to trust")
        # Down to the raised cut-off too, however low.
        lowest = min(max(min((h for _, h in shown), default=-cut), -4.0 * cut),
                     -(raised or 0.0) / 2.0)
        axis.set_xlim(values[0], values[-1])
        axis.set_ylim(min(lowest, -cut) * 1.05, 0.05 * cut)
        axis.set_xlabel(name)
        axis.set_ylabel("profile log-likelihood - maximum")
        axis.set_title(f"{name} (weakly determined)" if parameter.weak else name)
        axis.legend(fontsize="small", loc="lower center")
    figure.tight_layout()
    if path is not None:
        figure.savefig(path)
    return figure
