/*
 * Turns lines of delimited text into rows of the requested columns. next() drives the work: it
 * pulls a line, skips blank ones, and has the first remaining line fix the separator and settle
 * whether there is a header. Data lines then pass through split(), which finds the fields, and
 * fillRow(), which sorts them into named and carried ones. What the first lines decide stays in
 * members and governs the later rows, so rows are read in order and a second pass has to begin
 * with restart().
 */
#include "table.hpp"

#include <algorithm>

#include "failure.hpp"
#include "text.hpp"

namespace tarnwick_cli {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// What may pad a field: blanks, except the tab that separates fields.
bool isPad(char c, char separator) { return c == ' ' || (c == '\t' && separator != '\t'); }

// An empty line counts as blank, since all_of is true on an empty range. So does a line of nothing
// but tabs, even in a tab-separated table: it is skipped, not read as empty fields.
bool blankLine(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return isBlank(c); });
}

// The separator of a table, from its first line: a tab if it has one, else
// a comma outside quotes, else runs of blanks.
char separatorOf(std::string_view line) {
    // A tab wins wherever it stands, even inside quotes, so a line with both commas and a tab is
    // split at the tab.
    if (line.find('\t') != std::string_view::npos) {
        return '\t';
    }
    bool inQuotes = false;
    for (const char c : line) {
        if (c == '"') {
            // A doubled quote flips the state twice and leaves it as it was, so a comma later in
            // the same quoted field stays hidden.
            inQuotes = !inQuotes;
        } else if (c == ',' && !inQuotes) {
            return ',';
        }
    }
    return ' ';
}

std::string fieldCount(size_t n) { return std::to_string(n) + (n == 1 ? " field" : " fields"); }

}  // namespace

// The table keeps a reference to `input` and reads through its file, so the Input must outlive the
// table.
Table::Table(Input &input, std::vector<std::string> columns, std::string what)
    : input_(input), lines_(input.file()), columns_(std::move(columns)), what_(std::move(what)) {}

std::string Table::where(long long line) const {
    return input_.name() + ": line " + std::to_string(line);
}

// `value` indexes row.values, which is in the order asked for, while the column reported is the
// field's place in the line: if the first requested column is the third field, value 0 reports
// column 3.
std::string Table::where(const TableRow &row, size_t value) const {
    return where(row.line) + ", column " + std::to_string(row.values[value].column);
}

std::string Table::columnList() const {
    std::string list;
    for (size_t i = 0; i < columns_.size(); ++i) {
        list += (i == 0 ? "" : i + 1 == columns_.size() ? " and " : ", ") + columns_[i];
    }
    return list;
}

std::string Table::headerNote(const TableRow &row) const {
    if (header_ || row.line != firstDataLine_) {
        return "";
    }
    return " (read as data: a header would name the columns " + columnList() + ")";
}

// Splits one line into fields. A field may be enclosed in double quotes, a
// doubled quote standing for one inside them; blanks around a field are no
// part of it.
std::vector<TableField> Table::split(std::string_view line) const {
    std::vector<TableField> fields;
    size_t i = 0;
    const size_t n = line.size();
    // Only in blank mode does a run of padding act as one separator. With tabs or commas each
    // separator ends a field, so "a,,b" gives three fields, the middle one empty.
    const bool blanks = separator_ == ' ';
    if (blanks) {
        while (i < n && isPad(line[i], separator_)) {
            ++i;
        }
    }
    while (true) {
        TableField field;
        field.column = static_cast<int>(fields.size()) + 1;
        while (i < n && isPad(line[i], separator_)) {
            ++i;
        }
        const size_t start = i;
        size_t end = i;
        if (i < n && line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                if (line[i] == '"') {
                    // Two quotes in a row add one to the value and the field goes on: "a""b" in
                    // the file becomes a"b.
                    if (i + 1 < n && line[i + 1] == '"') {
                        field.value.push_back('"');
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                field.value.push_back(line[i++]);
            }
            if (!closed) {
                throw badInput(where(lines_.lineNumber()) + ", column " +
                               std::to_string(field.column) + ": the quote that opens " +
                               quoted(line.substr(start)) + " does not close");
            }
            end = i;
            size_t next = i;
            while (next < n && isPad(line[next], separator_) && line[next] != separator_) {
                ++next;
            }
            // In blank mode the loop above stops at a space but steps over tabs, so next > i is
            // what lets a tab after the closing quote separate two fields.
            const bool separated = next == n || line[next] == separator_ || (blanks && next > i);
            if (!separated) {
                const size_t stop = line.find(separator_, next);
                throw badInput(
                    where(lines_.lineNumber()) + ", column " + std::to_string(field.column) + ": " +
                    quoted(line.substr(next, stop == std::string_view::npos ? stop : stop - next)) +
                    " follows the closing quote of " + quoted(line.substr(start, end - start)));
            }
            i = next;
        } else {
            while (i < n && line[i] != separator_ && !(blanks && isPad(line[i], separator_))) {
                ++i;
            }
            end = i;
            // Drops the blanks before a separator, so "a , b" gives "a". The bound at start keeps
            // an empty field empty.
            while (end > start && isPad(line[end - 1], separator_)) {
                --end;
            }
            field.value = std::string(line.substr(start, end - start));
        }
        field.raw = std::string(line.substr(start, end - start));
        fields.push_back(std::move(field));
        if (blanks) {
            while (i < n && isPad(line[i], separator_)) {
                ++i;
            }
            if (i >= n) {
                break;
            }
        } else {
            if (i >= n) {
                break;
            }
            // Stepping past the separator without testing for the end makes a trailing one count:
            // "a," gives "a" and then an empty field.
            ++i;  // the separator
        }
    }
    return fields;
}

// The first row is a header when any of its fields names one of the columns;
// then it must name each of them exactly once. Otherwise it is data, and
// must hold exactly the columns in their documented order.
void Table::readHeaderOrFirstRow(std::vector<TableField> fields) {
    const long long line = lines_.lineNumber();
    std::vector<std::vector<size_t>> found(columns_.size());
    bool any = false;
    for (size_t f = 0; f < fields.size(); ++f) {
        // The match is exact and uses the unquoted value, so a quoted tau names the column tau but
        // Tau does not.
        const auto at = std::find(columns_.begin(), columns_.end(), fields[f].value);
        if (at != columns_.end()) {
            found[static_cast<size_t>(at - columns_.begin())].push_back(f);
            any = true;
        }
    }
    if (!any) {
        if (fields.size() != columns_.size()) {
            throw badInput(where(line) + ": " + fieldCount(fields.size()) + ", expected " +
                           std::to_string(columns_.size()) + " " + what_ +
                           " columns (a header names them: " + columnList() + ")");
        }
        header_ = false;
        firstDataLine_ = line;
        // The line has already been consumed, so its fields are parked here and next() delivers
        // them on its following turn.
        pending_ = std::move(fields);
        hasPending_ = true;
        return;
    }
    for (size_t c = 0; c < columns_.size(); ++c) {
        if (found[c].empty()) {
            throw badInput(where(line) + ": the header names no column " + quoted(columns_[c]) +
                           " (it needs " + columnList() + ")");
        }
        if (found[c].size() > 1) {
            throw badInput(where(line) + ": the header names column " + quoted(columns_[c]) +
                           " twice (columns " + std::to_string(found[c][0] + 1) + " and " +
                           std::to_string(found[c][1] + 1) + ")");
        }
    }
    header_ = true;
    headerLine_ = line;
    headerFields_ = fields.size();
    columnAt_.clear();
    // The checks above leave exactly one place per column. For columns tau and t12 under the
    // header "id,t12,tau", columnAt_ becomes 2, 1 and id is carried.
    for (const auto &places : found) {
        columnAt_.push_back(places[0]);
    }
    carriedNames_.clear();
    carriedNameValues_.clear();
    for (size_t f = 0; f < fields.size(); ++f) {
        if (std::find(columnAt_.begin(), columnAt_.end(), f) == columnAt_.end()) {
            carriedNames_.push_back(fields[f].raw);
            carriedNameValues_.push_back(fields[f].value);
        }
    }
}

// Sorts the fields of a data row into the named columns and the carried ones.
// Under a header that names every column but one, the first data row may
// hold one field more: R's write.table writes its row names without naming
// their column.
void Table::fillRow(std::vector<TableField> &fields, TableRow &row) {
    row.line = lines_.lineNumber();
    row.values.clear();
    row.carried.clear();
    row.carriedValues.clear();
    if (!header_) {
        if (fields.size() != columns_.size()) {
            throw badInput(where(row.line) + ": " + fieldCount(fields.size()) + ", expected " +
                           std::to_string(columns_.size()) + " " + what_ + " columns");
        }
        row.values = std::move(fields);
        return;
    }
    // Decided once, by the first data row under the header. With a header of 4 fields, a first row
    // of 5 means row names, and from then on a row of 4 is an error.
    if (!rowNamesDecided_) {
        rowNamesDecided_ = true;
        firstDataLine_ = row.line;
        rowNames_ = fields.size() == headerFields_ + 1;
        if (rowNames_) {
            // The unnamed column is field 0 of its row, so its empty name goes in front to keep
            // the names lined up with row.carried.
            carriedNames_.insert(carriedNames_.begin(), "");
            carriedNameValues_.insert(carriedNameValues_.begin(), "");
        }
    }
    const size_t expected = headerFields_ + (rowNames_ ? 1 : 0);
    if (fields.size() != expected) {
        throw badInput(where(row.line) + ": " + fieldCount(fields.size()) + ", expected " +
                       std::to_string(expected) + " as the header on line " +
                       std::to_string(headerLine_) + " names" +
                       (rowNames_ ? " (and a first column of row names)" : ""));
    }
    const size_t offset = rowNames_ ? 1 : 0;
    for (const size_t at : columnAt_) {
        row.values.push_back(fields[at + offset]);
    }
    for (size_t f = 0; f < fields.size(); ++f) {
        // f >= offset is tested first, so the row name at field 0 is carried without computing f -
        // offset, which would wrap around in size_t.
        const bool named = f >= offset && std::find(columnAt_.begin(), columnAt_.end(),
                                                    f - offset) != columnAt_.end();
        if (!named) {
            row.carried.push_back(fields[f].raw);
            row.carriedValues.push_back(fields[f].value);
        }
    }
}

bool Table::next(TableRow &row) {
    while (true) {
        if (hasPending_) {
            hasPending_ = false;
            std::vector<TableField> fields = std::move(pending_);
            fillRow(fields, row);
            row.line = firstDataLine_;
            return true;
        }
        if (!lines_.next(line_)) {
            input_.checkRead();
            return false;
        }
        if (blankLine(line_)) {
            continue;
        }
        if (!started_) {
            started_ = true;
            // The first line that is not blank fixes the separator for the whole table; later
            // lines are split by it whatever they contain.
            separator_ = separatorOf(line_);
            readHeaderOrFirstRow(split(line_));
            continue;
        }
        std::vector<TableField> fields = split(line_);
        fillRow(fields, row);
        return true;
    }
}

void Table::restart() {
    input_.restart();
    lines_.restart();
    started_ = false;
    separator_ = '\0';
    header_ = false;
    // This has to be cleared together with the names: the header is read again without the unnamed
    // column, and the first data row must put it back.
    rowNamesDecided_ = false;
    rowNames_ = false;
    hasPending_ = false;
    carriedNames_.clear();
    carriedNameValues_.clear();
}

}  // namespace tarnwick_cli
