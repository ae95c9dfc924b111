/*
 * Two separate steps that set windows against the whole genome: one pools tile counts into a
 * single fit, the other turns p values into q values. Both start from results filled with NaN and
 * overwrite them only where there is something to compute, so NaN stands for no result.
 */
#include "scan/context.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "scan/window_fit.hpp"

namespace tarnwick_inference {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

std::vector<double> benjaminiHochberg(const std::vector<double> &p) {
    std::vector<size_t> order;
    for (size_t i = 0; i < p.size(); ++i) {
        if (std::isfinite(p[i])) {
            order.push_back(i);
        }
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return p[a] < p[b]; });
    std::vector<double> q(p.size(), kNaN);
    const double m = static_cast<double>(order.size());
    double running = 1.0;
    for (size_t rank = order.size(); rank > 0; --rank) {
        const size_t i = order[rank - 1];
        // For p = 0.01, 0.03, 0.04 the terms from the last rank down are 0.04, 0.045 and 0.03; the
        // running minimum gives q = 0.04, 0.04 and 0.03.
        running = std::min(running, m * p[i] / static_cast<double>(rank));
        q[i] = running;
    }
    return q;
}

FitResult genomeFit(const std::vector<double> &tiles, const ScanModel &model) {
    FitResult result;
    result.fill(kNaN);
    std::vector<double> blocks;
    for (size_t b = 0; b + TARNWICK_CLASSES <= tiles.size(); b += TARNWICK_CLASSES) {
        const double sites =
            std::accumulate(tiles.begin() + static_cast<std::ptrdiff_t>(b),
                            tiles.begin() + static_cast<std::ptrdiff_t>(b) + TARNWICK_CLASSES, 0.0);
        // Tiles without sites are left out, so they don't count as jackknife blocks.
        if (sites > 0.0) {
            blocks.insert(blocks.end(), tiles.begin() + static_cast<std::ptrdiff_t>(b),
                          tiles.begin() + static_cast<std::ptrdiff_t>(b) + TARNWICK_CLASSES);
        }
    }
    if (blocks.empty()) {
        return result;
    }
    FitResult fitted;
    const int status = callFit(blocks, model, fitted.data());
    return status == TARNWICK_OK ? fitted : result;
}

}  // namespace tarnwick_inference
