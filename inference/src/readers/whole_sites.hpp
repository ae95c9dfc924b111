// Expected counts that add up to a whole number of sites. With several
// samples per species each usable site adds five expected counts summing to
// one, but their sums over many sites carry rounding: 200000 sites would
// read 199999.99999993. Kept on one grid, a power of two g with every sum
// below 2^53 g, the counts of a set of blocks add exactly in binary64, in
// any order, so each block's and the total's sum is its whole number.
#ifndef TARNWICK_INFERENCE_WHOLE_SITES_HPP
#define TARNWICK_INFERENCE_WHOLE_SITES_HPP

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace tarnwick_inference {

// The finest grid on which counts of `sites` sites in all add exactly:
// 2^(e - 52) with 2^e <= sites < 2^(e + 1).
inline double siteGrid(double sites) {
    return std::ldexp(1.0, std::ilogb(std::max(sites, 1.0)) - 52);
}

// With U the whole number nearest the sum of `classes` (their usable
// sites), rounds each class to the nearest multiple of `grid` and adds U
// minus their sum to the largest, so that they sum to U exactly. Whole
// numbers stay as they are; another class moves by a few grid steps.
inline void keepSitesWhole(std::array<double, 5> &classes, double grid) {
    double sum = 0.0;
    for (const double n : classes) {
        sum += n;
    }
    const double whole = std::nearbyint(sum);
    double rounded = 0.0;
    std::size_t largest = 0;
    for (std::size_t k = 0; k < classes.size(); ++k) {
        classes[k] = std::nearbyint(classes[k] / grid) * grid;
        rounded += classes[k];
        if (classes[k] > classes[largest]) {
            largest = k;
        }
    }
    classes[largest] += whole - rounded;
}

}  // namespace tarnwick_inference

#endif
