// The table of fits: the TSV columns and JSON fields of one data set, from
// the result of tarnwick_fit, with every cell by the rules of cells.hpp.
#ifndef TARNWICK_INFERENCE_OUTPUT_FIT_TABLE_HPP
#define TARNWICK_INFERENCE_OUTPUT_FIT_TABLE_HPP

#include <string>

#include "tarnwick_inference.h"

namespace tarnwick_inference {

// The fit in years (or generations) and individuals: the mutation rate per
// site per generation and the generation time in years (0: times in
// generations) it was converted with, and for a row the values fitUnits
// wrote (fit/units.hpp: TARNWICK_UNITS_SIZE); none without a rate.
struct UnitsChoice {
    double mutationRate = 0.0;  // 0: no units
    double generationTime = 0.0;
    const double *values = nullptr;
    bool given() const { return mutationRate != 0.0; }
};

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
    UnitsChoice units;               // with the fields in years and individuals
};

// Returns the TSV header line of fits in `mode`, with the rate columns when
// `rates` and the columns in years (or generations) and individuals when
// `units` is given: tau_years, tau_years_lower, tau_years_upper, the same of
// t12 and root_age (t12 + tau, no interval: NA), then ne_root and ne_inner
// with their ends (ne_inner NA with one theta); "_generations" without a
// generation time.
std::string fitTsvHeader(int mode, bool rates, const UnitsChoice &units = {});

// Returns one data set's TSV line under that header.
std::string fitTsvRow(const FitRow &row);

// Returns one data set's JSON object, without a line end; with
// `withDataset` it leads with "dataset".
std::string fitJson(const FitRow &row, bool withDataset);

}  // namespace tarnwick_inference

#endif
