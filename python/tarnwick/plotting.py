"""Profile log-likelihood curves of a fit, drawn with matplotlib from the
inference library's profile at a fine grid of values."""

import math
import statistics

# The grid runs this many half-widths of the profile interval either side
# of the estimate, so that the curve shows where it crosses the cut-off.
_REACH = 2.0
# Where a parameter cannot be 0 (a theta), the grid starts this fraction of
# its end above 0.
_LEAST = 1e-4

_LABELS = {"wald": "Wald", "jackknife": "jackknife", "profile": "profile",
           "bootstrap": "bootstrap", "profile-inflated": "profile, widened for linked sites"}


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
        if trusted.method not in (None, "none") and trusted.lower is not None:
            upper = trusted.upper if trusted.upper is not None else values[-1]
            axis.axvspan(trusted.lower, min(upper, values[-1]), color=colour, alpha=0.15,
                         label=f"{percent} interval ({_LABELS.get(trusted.method, trusted.method)})")
        elif trusted.method == "none":
            axis.plot([], [], " ", label="no interval to trust")
        lowest = max(min((h for _, h in shown), default=-cut), -4.0 * cut)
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
