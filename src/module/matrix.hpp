// The matrix accessor of the module.
#ifndef TARNWICK_MODULE_MATRIX_HPP
#define TARNWICK_MODULE_MATRIX_HPP

namespace tarnwick {

// Returns element (row, col), counted from 1, of the column-major matrix with
// nrow rows at values: values[(col - 1) * nrow + row - 1]. Nothing is checked.
double matrixElement(int row, int col, int nrow, const double *values);

}  // namespace tarnwick

#endif
