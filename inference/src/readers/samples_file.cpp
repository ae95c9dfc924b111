/*
 * Turns the text of a samples file into a lookup from sample to species plus a list in file order.
 * The whole file is read into memory, cut into lines and then into fields, and each line that is
 * neither blank nor a comment must give one new pair. The list and the map grow together, so they
 * hold the same samples; the first bad line throws and no partial result is returned.
 */
#include "readers/samples_file.hpp"

#include <fstream>
#include <iterator>
#include <sstream>

#include "common/report.hpp"

namespace tarnwick_inference {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The whitespace-separated fields of one line.
std::vector<std::string> fields(const std::string &line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) {
            ++i;
        }
        const size_t start = i;
        while (i < line.size() && !isBlank(line[i])) {
            ++i;
        }
        // Trailing blanks leave nothing after them, so no empty field is added: "s1 \t x " gives
        // "s1" and "x".
        if (i > start) {
            out.emplace_back(line, start, i - start);
        }
    }
    return out;
}

// The lines of `text`, ended by LF, CRLF or CR alone.
std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            out.push_back(current);
            current.clear();
            // CRLF counts as one line end; taken as two it would add an empty line and shift the
            // later line numbers.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            current.push_back(c);
        }
    }
    // Keeps a last line that has no line end.
    if (!current.empty()) {
        out.push_back(current);
    }
    return out;
}

}  // namespace

// The pointer refers into the map, so it is valid only while this object keeps the entry.
const std::string *SamplesFile::species(const std::string &sample) const {
    const auto found = speciesOf.find(sample);
    return found == speciesOf.end() ? nullptr : &found->second;
}

SamplesFile readSamplesFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw Failure(TARNWICK_STATUS_FILE_ERROR, "cannot open samples file '" + path + "'");
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw Failure(TARNWICK_STATUS_FILE_ERROR, "cannot read samples file '" + path + "'");
    }
    static const std::string kByteOrderMark = "\xEF\xBB\xBF";
    // Left in place, the mark would become part of the first sample's name or hide a leading '#'.
    if (text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) {
        text.erase(0, kByteOrderMark.size());
    }
    SamplesFile file;
    file.path = path;
    const std::vector<std::string> all = lines(text);
    for (size_t index = 0; index < all.size(); ++index) {
        // Skipped lines are counted too, so messages give the line's place in the file.
        const int lineNumber = static_cast<int>(index) + 1;
        const std::vector<std::string> columns = fields(all[index]);
        // A field is never empty, so its first character exists; testing the field also skips an
        // indented '#'.
        if (columns.empty() || columns[0][0] == '#') {
            continue;
        }
        const std::string place = "samples file '" + path + "' line " + std::to_string(lineNumber);
        if (columns.size() != 2) {
            throw badData(place + ": expected two columns (sample and species), found " +
                          std::to_string(columns.size()));
        }
        // A repeated sample fails even when its species is the same.
        const auto inserted = file.speciesOf.emplace(columns[0], columns[1]);
        if (!inserted.second) {
            int first = 0;
            for (const SampleSpecies &entry : file.entries) {
                if (entry.sample == columns[0]) {
                    first = entry.line;
                }
            }
            throw badData(place + ": sample '" + columns[0] + "' is listed twice (first on line " +
                          std::to_string(first) + ")");
        }
        file.entries.push_back({columns[0], columns[1], lineNumber});
    }
    return file;
}

}  // namespace tarnwick_inference
