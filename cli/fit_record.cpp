/*
 * Renders a fitted data set as a TSV header, a TSV row, a JSON object or a readable summary by
 * handing its fields to the inference library. The library's entries write into a caller's buffer,
 * so each call goes through one helper that owns the buffer, retries once with a larger one and
 * turns a failing status into an exception. The records themselves are only read.
 */
#include "fit_record.hpp"

#include <vector>

#include "failure.hpp"

namespace tarnwick_cli {
namespace {

// Calls `entry(text, size, length, status, message, messageSize)` with a
// buffer that grows once to the length the library asks for, and returns
// the text it wrote.
template <typename Entry>
std::string libraryText(const char *what, Entry &&entry) {
    std::string text(4096, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int size = static_cast<int>(text.size());
        int length = 0;
        int status = TARNWICK_OK;
        char message[TARNWICK_MESSAGE_SIZE] = "";
        const int messageSize = sizeof message;
        entry(text.data(), &size, &length, &status, message, &messageSize);
        if (status == TARNWICK_OK) {
            // The reported length includes the terminating null, which a std::string must not
            // carry as content: a length of 11 leaves 10 characters.
            text.resize(static_cast<size_t>(length) - 1);
            return text;
        }
        if (status != TARNWICK_STATUS_TOO_SMALL) {
            throw hostFailure(std::string(what) + ": " + message);
        }
        // The failed call has still reported the length it needs. If that is 9000, the second
        // attempt runs with a buffer of 9000 instead of 4096.
        text.assign(static_cast<size_t>(length), '\0');
    }
    throw hostFailure(std::string(what) + " does not fit its buffer");
}

std::string fitRow(const FitRecord &r, int format, bool withDataset) {
    const int rates = r.rates ? 1 : 0;
    const int isNumber = r.datasetIsNumber ? 1 : 0;
    const char *dataset = r.dataset.c_str();
    const char *warning = r.warning.c_str();
    const char *error = r.error.c_str();
    // A rate of 0 means not given and is passed as a null pointer. fitTsvHeader applies the same
    // test, so that header and rows agree on the units fields.
    const double *rate = r.mutationRate != 0.0 ? &r.mutationRate : nullptr;
    return libraryText("the table row of the fit", [&](char *text, const int *size, int *length,
                                                       int *status, char *message,
                                                       const int *messageSize) {
        tarnwick_fit_table_row(&format, r.result.data(), r.counts, &r.mode, &rates, rate,
                               &r.generationTime, withDataset ? &dataset : nullptr, &isNumber,
                               &warning, &error, text, size, length, status, message, messageSize);
    });
}

}  // namespace

std::string fitTsvHeader(const FitRecord &first) {
    const int withRates = first.rates ? 1 : 0;
    const double *rate = first.mutationRate != 0.0 ? &first.mutationRate : nullptr;
    return libraryText(
        "the table header of the fit", [&](char *text, const int *size, int *length, int *status,
                                           char *message, const int *messageSize) {
            tarnwick_fit_table_header(&first.mode, &withRates, rate, &first.generationTime, text,
                                      size, length, status, message, messageSize);
        });
}

// A TSV row always carries its data set's name; only the JSON and text forms can leave it out.
std::string fitTsvRow(const FitRecord &record) { return fitRow(record, TARNWICK_TABLE_TSV, true); }

std::string fitJson(const FitRecord &record, bool withDataset) {
    return fitRow(record, TARNWICK_TABLE_JSON, withDataset);
}

std::string fitText(const FitRecord &r, bool withDataset) {
    // A failed data set has no fit to summarize, so its error is written without calling the
    // library.
    if (!r.error.empty()) {
        return (withDataset ? "data set " + r.dataset + "\n" : std::string()) +
               "error: " + r.error + "\n";
    }
    const char *taxa = r.taxa.c_str();
    const char *label = withDataset ? r.dataset.c_str() : "";
    const char *caveat = r.warning.c_str();
    return libraryText("the summary of the fit",
                       [&](char *text, const int *size, int *length, int *status, char *message,
                           const int *messageSize) {
                           tarnwick_fit_summary(r.result.data(), &taxa, &label, &caveat, text, size,
                                                length, status, message, messageSize);
                       });
}

}  // namespace tarnwick_cli
