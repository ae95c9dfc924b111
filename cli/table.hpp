// Tables of named columns as users write them: a header naming the columns
// in any order (with other columns carried along), or no header and the
// columns in their documented order. Fields are separated by tabs, commas or
// blanks (the first line decides), may be quoted as R and Excel quote them,
// and lines end in LF, CRLF or CR.
#ifndef TARNWICK_CLI_TABLE_HPP
#define TARNWICK_CLI_TABLE_HPP

#include <string>
#include <string_view>
#include <vector>

#include "input.hpp"
#include "lines.hpp"

namespace tarnwick_cli {

struct TableField {
    std::string value;  // without its quotes and the blanks around it
    std::string raw;    // as written, without the blanks around it
    int column = 0;     // from 1
};

struct TableRow {
    long long line = 0;
    std::vector<TableField> values;          // the named columns, in the order asked for
    std::vector<std::string> carried;        // every other column as written, in table order
    std::vector<std::string> carriedValues;  // the same without quotes
};

class Table {
public:
    // `columns`: the names the table holds, found by name under a header,
    // else in this order; `what` says what they are in messages ("parameter").
    Table(Input &input, std::vector<std::string> columns, std::string what);

    // The next row that is not blank; false at the end. A malformed row, or a
    // first row that is neither a header nor a row of the named columns, is
    // bad input naming its line (and column).
    bool next(TableRow &row);

    bool hasHeader() const { return header_; }
    // The names of the carried columns as the header writes them; R's
    // unnamed column of row names is carried with an empty name.
    const std::vector<std::string> &carriedNames() const { return carriedNames_; }
    // The same without quotes.
    const std::vector<std::string> &carriedNameValues() const { return carriedNameValues_; }

    // Reads the table again from its start (regular files only).
    void restart();

    // "FILE: line L" and "FILE: line L, column C" for messages about a row.
    std::string where(long long line) const;
    std::string where(const TableRow &row, size_t value) const;
    // What a message about the first data row adds when there is no header:
    // that the row was read as data because it names none of the columns.
    std::string headerNote(const TableRow &row) const;

private:
    std::vector<TableField> split(std::string_view line) const;
    void readHeaderOrFirstRow(std::vector<TableField> fields);
    void fillRow(std::vector<TableField> &fields, TableRow &row);
    std::string columnList() const;

    Input &input_;
    LineReader lines_;
    std::vector<std::string> columns_;
    std::string what_;

    bool started_ = false;
    char separator_ = '\0';  // '\t', ',' or ' ' (runs of blanks)
    bool header_ = false;
    long long headerLine_ = 0;
    long long firstDataLine_ = 0;
    size_t headerFields_ = 0;
    bool rowNamesDecided_ = false;
    bool rowNames_ = false;         // a leading column of row names the header does not name
    std::vector<size_t> columnAt_;  // the header field of each named column
    std::vector<std::string> carriedNames_;
    std::vector<std::string> carriedNameValues_;
    std::vector<TableField> pending_;  // a first row that is data
    bool hasPending_ = false;
    std::string line_;
};

}  // namespace tarnwick_cli

#endif
