#include "arithmetic.hpp"

#include "matrix.hpp"

namespace tarnwick {

// Column-major element (row, col), both counted from 1: the k-th element with
// k = (col - 1) * nrow + row in int arithmetic, so a row past nrow reaches
// into the next column exactly as the formula says.
double matrixElement(int row, int col, int nrow, const double *values) {
    const int k = (col - 1) * nrow + row;
    return values[k - 1];
}

}  // namespace tarnwick
