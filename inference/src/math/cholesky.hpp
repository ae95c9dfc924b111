// The solution of a small symmetric positive definite system by its
// Cholesky factor, for every fit's Newton and scoring steps and covariances.
#ifndef TARNWICK_INFERENCE_MATH_CHOLESKY_HPP
#define TARNWICK_INFERENCE_MATH_CHOLESKY_HPP

#include <cmath>

namespace tarnwick_inference {

// Solves a x = b for the symmetric positive definite leading n x n block of
// a, by a = L L' (L lower triangular), then L y = b and L' x = y; writes x
// where b and x are set and the inverse of the block (its leading n x n
// block) where `inverse` is set. False, writing nothing, when a pivot is not
// positive (a is not positive definite).
template <int N>
bool choleskySolve(int n, const double (&a)[N][N], const double *b, double *x,
                   double (*inverse)[N][N] = nullptr) {
    double l[N][N] = {};
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= i; ++j) {
            double sum = a[i][j];
            for (int k = 0; k < j; ++k) {
                sum -= l[i][k] * l[j][k];
            }
            if (i == j) {
                if (!(sum > 0.0)) {
                    return false;
                }
                l[i][i] = std::sqrt(sum);
            } else {
                l[i][j] = sum / l[j][j];
            }
        }
    }
    auto solve = [&](const double *rhs, double *out) {
        double y[N];
        for (int i = 0; i < n; ++i) {
            double sum = rhs[i];
            for (int k = 0; k < i; ++k) {
                sum -= l[i][k] * y[k];
            }
            y[i] = sum / l[i][i];
        }
        for (int i = n - 1; i >= 0; --i) {
            double sum = y[i];
            for (int k = i + 1; k < n; ++k) {
                sum -= l[k][i] * out[k];
            }
            out[i] = sum / l[i][i];
        }
    };
    if (b != nullptr && x != nullptr) {
        solve(b, x);
    }
    if (inverse != nullptr) {
        for (int c = 0; c < n; ++c) {
            double e[N] = {};
            double column[N] = {};
            e[c] = 1.0;
            solve(e, column);
            for (int r = 0; r < n; ++r) {
                (*inverse)[r][c] = column[r];
            }
        }
    }
    return true;
}

}  // namespace tarnwick_inference

#endif
