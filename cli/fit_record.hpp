// A fit as count and fit write it: the documented TSV columns and JSON
// fields of one data set, from the inference library's result.
#ifndef TARNWICK_CLI_FIT_RECORD_HPP
#define TARNWICK_CLI_FIT_RECORD_HPP

#include <array>
#include <optional>
#include <string>

#include "tarnwick_inference.h"

namespace tarnwick_cli {

struct FitRecord {
    // The data set's name in a table of data sets: the value of its id
    // column, or its row number from 1.
    std::string dataset;
    bool datasetIsNumber = true;
    int mode = TARNWICK_FIT_ONE_THETA;
    double counts[TARNWICK_CLASSES] = {};
    std::array<double, TARNWICK_FIT_RESULT_SIZE> result{};
    std::string warning;  // the library's caveat, or ""
    // The three taxon names "NAME1,NAME2,NAME3" where they are known, else "".
    std::string taxa;
    // Why the data set could not be fitted, or "" for a fit.
    std::string error;
    bool rates = false;  // fitted with a rate model: the rate fields are written
    // --mutation-rate (0: not given, no fields in years and individuals) and
    // --generation-time (0: times in generations).
    double mutationRate = 0.0;
    double generationTime = 0.0;
};

// The TSV header of the fits of `first`'s mode, rates and units, and one
// data set's row.
std::string fitTsvHeader(const FitRecord &first);
std::string fitTsvRow(const FitRecord &record);

// One data set's JSON object; with `withDataset` it leads with "dataset".
std::string fitJson(const FitRecord &record, bool withDataset);

// One data set for a reader: the inference library's summary of the fit
// (headed by the data set's name with `withDataset`), or its error.
std::string fitText(const FitRecord &record, bool withDataset);

}  // namespace tarnwick_cli

#endif
