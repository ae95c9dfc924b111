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
// minus their sum to the largest class that is not whole (the largest of
// all when each is whole), so that they sum to U exactly. Whole numbers
// stay as they are; another class moves by a few grid steps.
inline void keepSitesWhole(std::array<double, 5> &classes, double grid) {
    double sum = 0.0;
    for (const double n : classes) {
        sum += n;
    }
    const double whole = std::nearbyint(sum);
    double rounded = 0.0;
    std::size_t largest = 0;
    bool fraction = false;
    for (std::size_t k = 0; k < classes.size(); ++k) {
        classes[k] = std::nearbyint(classes[k] / grid) * grid;
        rounded += classes[k];
        const bool isFraction = classes[k] != std::nearbyint(classes[k]);
        if ((isFraction && !fraction) ||
            (isFraction == fraction && classes[k] > classes[largest])) {
            largest = k;
        }
        fraction = fraction || isFraction;
    }
    classes[largest] += whole - rounded;
}

// Sums of expected counts without rounding: a sum is kept as the pair
// sum + error, the products n c and the sums split by error-free
// transformations (Dekker's product, Knuth's sum) into a rounded value and
// its error, so that the pair holds the sum of the products to about 2^-100
// of it. Rounded to a grid once summed, a count whose terms add up to a
// whole number is that whole number. `sum` alone is the sum as rounded
// addition gives it.

// a b as the rounded product plus `error`, by Dekker's splitting of each
// factor into halves of 26 bits (a = high + low, high = c - (c - a) with
// c = (2^27 + 1) a).
inline double exactProduct(double a, double b, double &error) {
    const double product = a * b;
    const auto split = [](double x, double &high, double &low) {
        const double c = 134217729.0 * x;
        high = c - (c - x);
        low = x - high;
    };
    double aHigh = 0.0;
    double aLow = 0.0;
    double bHigh = 0.0;
    double bLow = 0.0;
    split(a, aHigh, aLow);
    split(b, bHigh, bLow);
    error = ((aHigh * bHigh - product) + aHigh * bLow + aLow * bHigh) + aLow * bLow;
    return product;
}

// sum + error += value + valueError, the rounding of sum + value (Knuth's
// two-sum) kept in error.
inline void addExactly(double &sum, double &error, double value, double valueError) {
    const double rounded = sum + value;
    const double valuePart = rounded - sum;
    error += ((sum - (rounded - valuePart)) + (value - valuePart)) + valueError;
    sum = rounded;
}

// Adds n times each of `classes` to `sums` + `errors`.
inline void addExactly(std::array<double, 5> &sums, std::array<double, 5> &errors,
                       const std::array<double, 5> &classes, double n) {
    for (std::size_t k = 0; k < classes.size(); ++k) {
        double error = 0.0;
        const double product = exactProduct(n, classes[k], error);
        addExactly(sums[k], errors[k], product, error);
    }
}

// sum + error rounded to the nearest multiple of `grid` (a power of two
// with sum below 2^53 grid).
inline double onGrid(double sum, double error, double grid) {
    const double scaled = sum / grid;
    const double steps = std::nearbyint(scaled);
    return (steps + std::nearbyint((scaled - steps) + error / grid)) * grid;
}

// Five class counts summed exactly (see addExactly).
class ExactClasses {
public:
    // Adds n times each of `classes`.
    void add(const std::array<double, 5> &classes, double n) {
        addExactly(sums_, errors_, classes, n);
    }
    void add(const ExactClasses &other) {
        for (std::size_t k = 0; k < sums_.size(); ++k) {
            addExactly(sums_[k], errors_[k], other.sums_[k], other.errors_[k]);
        }
    }
    // Each class rounded to the nearest multiple of `grid` (see onGrid).
    std::array<double, 5> onGrid(double grid) const {
        std::array<double, 5> classes{};
        for (std::size_t k = 0; k < classes.size(); ++k) {
            classes[k] = tarnwick_inference::onGrid(sums_[k], errors_[k], grid);
        }
        return classes;
    }

private:
    std::array<double, 5> sums_{};
    std::array<double, 5> errors_{};
};

}  // namespace tarnwick_inference

#endif
