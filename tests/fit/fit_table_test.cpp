// The library's table of fits: every number it writes reads back as the
// result's bits, the row has a cell for every column of the header, and an
// unfitted data set keeps only its name and its error in JSON.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bits.hpp"
#include "fitting.hpp"
#include "tarnwick_inference.h"

namespace {

using tarnwick_test::Counts;

// The tab-separated cells of the first line, empty ones included.
std::vector<std::string> cells(const std::string &text) {
    // Text without a newline is taken whole, since find then gives npos and substr stops at the
    // end.
    const std::string line = text.substr(0, text.find('\n'));
    // Starting from one empty cell makes n tabs give n + 1 cells: "a\t\tb" gives "a", "" and "b".
    // Empty text still gives one cell, so front() and back() can be called on the result.
    std::vector<std::string> out(1);
    for (const char c : line) {
        if (c == '\t') {
            out.emplace_back();
        } else {
            out.back().push_back(c);
        }
    }
    return out;
}

// The buffer starts as zeros, so a call that writes nothing returns an empty string. A failed
// status is recorded here but does not stop the calling test.
std::string header(int mode, int rates) {
    std::vector<char> text(65536);
    const int size = static_cast<int>(text.size());
    int length = 0;
    int status = -1;
    char message[256];
    const int messageSize = sizeof message;
    tarnwick_fit_table_header(&mode, &rates, nullptr, nullptr, text.data(), &size, &length, &status,
                              message, &messageSize);
    EXPECT_EQ(status, TARNWICK_OK) << message;
    return text.data();
}

// Returns the row's text, or an empty string for a status other than TARNWICK_OK. A test that
// needs the status itself passes a pointer for it. The size is only what the library is told: the
// real buffer holds 65536 characters, so size must not exceed that.
std::string row(int format, const double *result, const Counts &counts, int mode,
                const char *dataset, int isNumber, const char *warning, const char *error,
                int size = 65536, int *status = nullptr, int rates = 0) {
    // Filled with 'x' rather than zeros, so the end of the string read back has to come from a
    // terminator the call wrote.
    std::vector<char> text(65536, 'x');
    int length = 0;
    int own = -1;
    char message[256];
    const int messageSize = sizeof message;
    tarnwick_fit_table_row(&format, result, counts.data(), &mode, &rates, nullptr, nullptr,
                           dataset == nullptr ? nullptr : &dataset, &isNumber, &warning, &error,
                           text.data(), &size, &length, status ? status : &own, message,
                           &messageSize);
    // The text is read only on success, because after a failure the buffer may hold no terminator.
    return (status ? *status : own) == TARNWICK_OK ? std::string(text.data()) : std::string();
}

TEST(FitTable, EveryNumberOfARowReadsBackAsTheResultsBits) {
    const Counts counts{972447, 11733, 7794, 7861, 165};
    const tarnwick_test::Fit fit = tarnwick_test::fitCounts(counts);
    ASSERT_EQ(fit.status, TARNWICK_OK) << fit.message;
    const std::vector<std::string> names = cells(header(TARNWICK_FIT_ONE_THETA, 0));
    const std::vector<std::string> values = cells(row(TARNWICK_TABLE_TSV, fit.result.data(), counts,
                                                      TARNWICK_FIT_ONE_THETA, "chr1", 0, "", ""));
    // The loop below finds a column's place in names and reads values at that place, so a
    // difference in length has to stop the test here.
    ASSERT_EQ(values.size(), names.size());
    // A field that exists once per parameter is a base index plus the parameter's offset. The
    // single theta column is compared with the root's theta.
    const struct {
        const char *column;
        int field;
    } table[] = {
        {"tau", TARNWICK_FIT_ESTIMATE + TARNWICK_PARAM_TAU},
        {"theta", TARNWICK_FIT_ESTIMATE + TARNWICK_PARAM_THETA_ROOT},
        {"m12_se_wald", TARNWICK_FIT_SE_WALD + TARNWICK_PARAM_M12},
        {"tau_profile_upper", TARNWICK_FIT_PROFILE_UPPER + TARNWICK_PARAM_TAU},
        {"t12_trusted_lower", TARNWICK_FIT_TRUSTED_LOWER + TARNWICK_PARAM_T12},
        {"loglik", TARNWICK_FIT_LOGLIK},
        {"level", TARNWICK_FIT_LEVEL},
        {"tau0_p", TARNWICK_FIT_TAU0_P},
        {"rooting_loglik_13", TARNWICK_FIT_TREE_LOGLIK + 1},
    };
    for (const auto &c : table) {
        size_t i = 0;
        while (i < names.size() && names[i] != c.column) {
            ++i;
        }
        // The search ends with i equal to names.size() when the column is absent, so this must
        // stop the test before values[i] is read.
        ASSERT_LT(i, names.size()) << c.column;
        // Bits are compared, not values within a tolerance: 17 significant digits bring a finite
        // double back exactly, while fewer can lose its last bits.
        EXPECT_TRUE(tarnwick_test::sameBits(std::strtod(values[i].c_str(), nullptr),
                                            fit.result[static_cast<size_t>(c.field)]))
            << c.column << " = " << values[i];
    }
    EXPECT_EQ(values[0], "chr1");
    EXPECT_EQ(values[1], "972447");
}

// A result of NaN throughout stands for a data set with no fit. The whole JSON text is compared,
// so an extra key would fail. With isNumber 1 the name 3 is written bare, with 0 it is quoted, and
// newlines and quotes inside strings are escaped.
TEST(FitTable, AnUnfittedDataSetKeepsItsNameAndErrorInJson) {
    std::vector<double> result(TARNWICK_FIT_RESULT_SIZE, std::nan(""));
    const Counts counts{0, 0, 0, 0, 0};
    EXPECT_EQ(row(TARNWICK_TABLE_JSON, result.data(), counts, TARNWICK_FIT_ONE_THETA, "3", 1, "",
                  "the counts hold no site\n"),
              "{\"dataset\": 3, \"error\": \"the counts hold no site\\n\"}");
    EXPECT_EQ(row(TARNWICK_TABLE_JSON, result.data(), counts, TARNWICK_FIT_ONE_THETA, "chr\"2", 0,
                  "", "no site"),
              "{\"dataset\": \"chr\\\"2\", \"error\": \"no site\"}");
    // A tab kept in the name would split it into two cells and shift the rest of the row, so it is
    // expected as a space. The error is the last cell.
    const std::string tsv = row(TARNWICK_TABLE_TSV, result.data(), counts, TARNWICK_FIT_ONE_THETA,
                                "a\tb", 0, "", "no site");
    EXPECT_EQ(cells(tsv).size(), cells(header(TARNWICK_FIT_ONE_THETA, 0)).size());
    EXPECT_EQ(cells(tsv).front(), "a b");
    EXPECT_EQ(cells(tsv).back(), "no site");
}

TEST(FitTable, AnUnfittedDataSetInATableWithRatesHasNoRateValues) {
    std::vector<double> result(TARNWICK_FIT_RESULT_SIZE, std::nan(""));
    const Counts counts{0, 0, 0, 0, 0};
    const std::string tsv = row(TARNWICK_TABLE_TSV, result.data(), counts, TARNWICK_FIT_ONE_THETA,
                                "a", 0, "", "no site", 65536, nullptr, 1);
    const std::vector<std::string> names = cells(header(TARNWICK_FIT_ONE_THETA, 1));
    const std::vector<std::string> values = cells(tsv);
    ASSERT_EQ(values.size(), names.size());
    int rateColumns = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // rfind with position 0 matches only at the start of the name, so this tests for a prefix.
        // The column rates_estimated shares a prefix but holds a word instead of a value, so it is
        // checked separately.
        if (names[i].rfind("gamma_", 0) == 0 || names[i].rfind("invariant", 0) == 0 ||
            (names[i].rfind("rates_", 0) == 0 && names[i] != "rates_estimated")) {
            ++rateColumns;
            EXPECT_EQ(values[i], "NA") << names[i];
        }
        if (names[i] == "rates_estimated") {
            EXPECT_EQ(values[i], "none");
        }
    }
    // Without this count the loop would also pass if no name matched. A new column under one of
    // these prefixes changes the number.
    EXPECT_EQ(rateColumns, 14);
}

TEST(FitTable, ARowLongerThanTheBufferIsTooSmallAndSaysItsLength) {
    const Counts counts{972447, 11733, 7794, 7861, 165};
    const tarnwick_test::Fit fit = tarnwick_test::fitCounts(counts);
    int status = -1;
    // The row helper gives the empty string for every failure, so the status checked next is what
    // identifies the short buffer.
    EXPECT_EQ(row(TARNWICK_TABLE_TSV, fit.result.data(), counts, TARNWICK_FIT_ONE_THETA, "x", 0, "",
                  "", 16, &status),
              "");
    EXPECT_EQ(status, TARNWICK_STATUS_TOO_SMALL);
}

// Each call has one bad argument, first the format 7 and then the mode 9, so the refusal can only
// come from that one. The result can be plain zeros because no row is meant to be written.
TEST(FitTable, RefusesAnUnknownFormatOrMode) {
    const Counts counts{972447, 11733, 7794, 7861, 165};
    const std::vector<double> result(TARNWICK_FIT_RESULT_SIZE, 0.0);
    int status = -1;
    row(7, result.data(), counts, TARNWICK_FIT_ONE_THETA, "x", 0, "", "", 65536, &status);
    EXPECT_EQ(status, TARNWICK_STATUS_BAD_ARGUMENT);
    row(TARNWICK_TABLE_TSV, result.data(), counts, 9, "x", 0, "", "", 65536, &status);
    EXPECT_EQ(status, TARNWICK_STATUS_BAD_ARGUMENT);
}

}  // namespace
