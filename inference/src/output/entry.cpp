// The C entries of the output room: the table of fits.
#include <cstring>
#include <string>
#include <vector>

#include "common/report.hpp"
#include "fit/units.hpp"
#include "output/fit_table.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_inference {
namespace {

// Each optional text comes as a pointer to a string pointer, and a null at either level gives the
// empty string. The result is a copy, so it does not depend on the caller's buffer afterwards.
std::string given(const char *const *value) {
    return value == nullptr || *value == nullptr ? std::string() : std::string(*value);
}

// Writes `line` with its NUL into text (*textSize bytes) and its length with
// the NUL into *textLength; a bad argument where it does not fit.
void writeText(const std::string &line, char *text, const int *textSize, int *textLength,
               Report &report) {
    // The length is reported before the size is checked, so a caller whose buffer is too small
    // still learns what to allocate. A line of 300 bytes needs 301: a buffer of 300 is refused and
    // one of 301 is filled exactly.
    const int needed = static_cast<int>(line.size()) + 1;
    if (textLength != nullptr) {
        *textLength = needed;
    }
    if (text == nullptr || textSize == nullptr || *textSize < needed) {
        // A missing buffer or size is answered like a short one, a missing size being shown as 0,
        // and text is left untouched.
        report.set(TARNWICK_STATUS_TOO_SMALL, "the text needs " + std::to_string(needed) +
                                                  " bytes, not " +
                                                  std::to_string(textSize ? *textSize : 0));
        return;
    }
    std::memcpy(text, line.c_str(), static_cast<size_t>(needed));
}

void checkMode(const int *mode) {
    // The range test relies on the modes being consecutive codes from the first to the last. Both
    // entries call this first, before anything else reads *mode.
    if (mode == nullptr || *mode < TARNWICK_FIT_ONE_THETA || *mode > TARNWICK_FIT_ALL_FREE) {
        throw badArgument("mode must be a TARNWICK_FIT_* mode");
    }
}

// The units of a table: none without a mutation rate; the rate and time
// are checked by the conversion.
UnitsChoice unitsChoice(const double *mutationRate, const double *generationTime) {
    // Without a mutation rate the choice stays as constructed, and a generation time given alone
    // is ignored.
    UnitsChoice u;
    if (mutationRate != nullptr) {
        u.mutationRate = *mutationRate;
        u.generationTime = generationTime == nullptr ? 0.0 : *generationTime;
        // The header has no fit to convert, so zeros with only the mode set stand in for one. The
        // converted values are dropped; the call is made for its checks, so the header and the row
        // refuse the same rates and times.
        std::vector<double> none(TARNWICK_FIT_RESULT_SIZE, 0.0);
        none[TARNWICK_FIT_MODE] = TARNWICK_FIT_ONE_THETA;
        fitUnits(none.data(), u.mutationRate, u.generationTime);
    }
    return u;
}

}  // namespace
}  // namespace tarnwick_inference

// Writes the TSV header line. Mode, rates and units must be the same as for the rows below it,
// because they decide which columns exist.
extern "C" void tarnwick_fit_table_header(const int *mode, const int *rates,
                                          const double *mutationRate, const double *generationTime,
                                          char *text, const int *textSize, int *textLength,
                                          int *status, char *message, const int *messageSize) {
    using namespace tarnwick_inference;
    Report report(status, message, messageSize);
    report.run([&] {
        checkMode(mode);
        writeText(fitTsvHeader(*mode, rates != nullptr && *rates != 0,
                               unitsChoice(mutationRate, generationTime)),
                  text, textSize, textLength, report);
    });
}

extern "C" void tarnwick_fit_table_row(const int *format, const double *result,
                                       const double *counts, const int *mode, const int *rates,
                                       const double *mutationRate, const double *generationTime,
                                       const char *const *dataset, const int *datasetIsNumber,
                                       const char *const *warning, const char *const *error,
                                       char *text, const int *textSize, int *textLength,
                                       int *status, char *message, const int *messageSize) {
    using namespace tarnwick_inference;
    Report report(status, message, messageSize);
    report.run([&] {
        checkMode(mode);
        if (format == nullptr ||
            (*format != TARNWICK_TABLE_TSV && *format != TARNWICK_TABLE_JSON)) {
            throw badArgument("format must be TARNWICK_TABLE_TSV or TARNWICK_TABLE_JSON");
        }
        // Both are needed even for a fit that failed, since its TSV row still prints the counts
        // and unpacks the result.
        if (result == nullptr || counts == nullptr) {
            throw badArgument("result and counts must be given");
        }
        FitRow row;
        row.dataset = given(dataset);
        row.datasetIsNumber = datasetIsNumber != nullptr && *datasetIsNumber != 0;
        row.mode = *mode;
        row.counts = counts;
        row.result = result;
        row.warning = given(warning);
        row.error = given(error);
        row.rates = rates != nullptr && *rates != 0;
        row.units = unitsChoice(mutationRate, generationTime);
        // Declared outside the block because row.units.values points into it until the line is
        // formed below.
        FitUnits units{};
        if (row.units.given()) {
            units = fitUnits(result, row.units.mutationRate, row.units.generationTime);
            row.units.values = units.data();
        }
        // Taken from the pointers and not from row.dataset, where a missing name and an empty one
        // look the same: an empty name that was given still gets its JSON key.
        const bool withDataset = dataset != nullptr && *dataset != nullptr;
        writeText(*format == TARNWICK_TABLE_TSV ? fitTsvRow(row) : fitJson(row, withDataset), text,
                  textSize, textLength, report);
    });
}
