// The table of fits: the TSV columns and JSON fields of one data set, from
// the result of tarnwick_fit, with every cell by the rules of cells.hpp.
#ifndef TARNWICK_INFERENCE_OUTPUT_FIT_TABLE_HPP
#define TARNWICK_INFERENCE_OUTPUT_FIT_TABLE_HPP

#include <string>

#include "tarnwick_inference.h"

namespace tarnwick_inference {

struct FitRow {
    // The data set's name: the value of its id column, or its row number
    // from 1 (then written as a number in JSON).
    std::string dataset;
    bool datasetIsNumber = true;
    int mode = TARNWICK_FIT_ONE_THETA;
    const double *counts = nullptr;  // the five class counts
    const double *result = nullptr;  // TARNWICK_FIT_RESULT_SIZE values
    std::string warning;             // the fit's caveat, or ""
    std::string error;               // why the data set could not be fitted, or ""
    bool rates = false;              // with the rate fields
};

// Returns the TSV header line of fits in `mode`, with the rate columns when
// `rates`.
std::string fitTsvHeader(int mode, bool rates);

// Returns one data set's TSV line under that header.
std::string fitTsvRow(const FitRow &row);

// Returns one data set's JSON object, without a line end; with
// `withDataset` it leads with "dataset".
std::string fitJson(const FitRow &row, bool withDataset);

}  // namespace tarnwick_inference

#endif
