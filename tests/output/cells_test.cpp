// The one rule of each kind of table cell that every table of the library
// follows: JSON strings, numbers, what is not a number.
#include "output/cells.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace tarnwick_inference {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(JsonString, EscapesQuotesBackslashesAndControlsAndKeepsValidUtf8) {
    const struct {
        std::string text, json;
    } table[] = {
        {"chr1", "\"chr1\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"line\nfeed\ttab\rreturn", "\"line\\nfeed\\ttab\\rreturn\""},
        {std::string("nul\0bell\a", 9), "\"nul\\u0000bell\\u0007\""},
        {"del\x7f", "\"del\\u007F\""},
        {"G\xC3\xB6teborg \xE2\x82\xAC \xF0\x9F\x90\x92",
         "\"G\xC3\xB6teborg \xE2\x82\xAC \xF0\x9F\x90\x92\""},
        // Bytes that are not UTF-8 (a lone continuation byte, an overlong
        // form, a truncated sequence, a surrogate) are read as Latin-1.
        {"\x80", "\"\\u0080\""},
        {"\xC0\xAF", "\"\\u00C0\\u00AF\""},
        {"\xE2\x82", "\"\\u00E2\\u0082\""},
        {"\xED\xA0\x80", "\"\\u00ED\\u00A0\\u0080\""},
    };
    for (const auto &row : table) {
        EXPECT_EQ(jsonString(row.text), row.json);
    }
}

TEST(NumberCells, WholeNumbersAsIntegersOthersShortestThatReadsBack) {
    const struct {
        double value;
        const char *text;
    } table[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1000000.0, "1000000"},
        {-42.0, "-42"},
        {0.1, "0.1"},
        {0.0020001522370034705, "0.0020001522370034705"},
        {6.4e-05, "6.4e-05"},
        {1e20, "1e+20"},
        {9007199254740991.0, "9007199254740991"},
        {0.94999999999999996, "0.95"},
    };
    for (const auto &row : table) {
        EXPECT_EQ(tsvNumber(row.value), row.text) << row.text;
        EXPECT_EQ(jsonNumber(row.value), row.text) << row.text;
        EXPECT_EQ(std::strtod(tsvNumber(row.value).c_str(), nullptr), row.value) << row.text;
    }
}

TEST(NumberCells, NaNIsNAOrNullAndInfinitiesAreInfInTsvAndNullInJson) {
    EXPECT_EQ(tsvNumber(std::nan("")), "NA");
    EXPECT_EQ(jsonNumber(std::nan("")), "null");
    EXPECT_EQ(tsvNumber(kInf), "Inf");
    EXPECT_EQ(tsvNumber(-kInf), "-Inf");
    EXPECT_EQ(jsonNumber(kInf), "null");
    EXPECT_EQ(jsonNumber(-kInf), "null");
    EXPECT_EQ(numberCell(kInf, false), "Inf");
    EXPECT_EQ(numberCell(kInf, true), "null");
}

}  // namespace
}  // namespace tarnwick_inference
