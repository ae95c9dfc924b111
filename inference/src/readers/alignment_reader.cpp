// FASTA and PHYLIP layouts: one pass over the file that notes where each
// record's characters lie.
#include "readers/alignment_reader.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "common/report.hpp"
#include "readers/non_blank.hpp"

namespace tarnwick_inference {
namespace {

constexpr std::size_t kScanSize = std::size_t{1} << 20;
// Names listed in a message about a missing one.
constexpr std::size_t kListedNames = 8;
// The longest header line kept for --taxa to match.
constexpr std::size_t kHeaderLimit = 4096;
constexpr unsigned char kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};
constexpr std::size_t kStrictNameWidth = 10;
constexpr std::uint64_t kLargestCount = std::uint64_t{1} << 53;

bool blank(int byte) { return byte >= 0 && isBlank(static_cast<unsigned char>(byte)); }

std::string quoted(const std::string &text) { return "'" + text + "'"; }

// ---- FASTA -----------------------------------------------------------------

// Finds the header lines with memchr over the bytes as they are read: a '>'
// at the start of a line opens a record whose characters run from the end
// of that line to the next header ('>' inside a line is a character).
std::vector<Record> indexFasta(Cursor &cursor, std::uint64_t start) {
    enum class State { search, name, header };
    std::vector<Record> records;
    State state = State::search;
    bool lineStart = true;
    cursor.seek(start);
    for (;;) {
        const std::uint64_t base = cursor.offset();
        const std::string_view chunk = cursor.next(kScanSize);
        if (chunk.empty()) {
            break;
        }
        const char *const first = chunk.data();
        const char *const end = first + chunk.size();
        const char *p = first;
        while (p < end) {
            if (state == State::name) {
                const char *q = p;
                while (q < end && !blank(static_cast<unsigned char>(*q))) {
                    ++q;
                }
                records.back().name.append(p, q);
                records.back().header.append(p, q);
                p = q;
                if (p < end) {
                    state = State::header;
                }
            } else if (state == State::header) {
                // The header ends at a LF or a CR (a file of CR-only line ends).
                const char *q = p;
                while (q < end && *q != '\n' && *q != '\r') {
                    ++q;
                }
                Record &record = records.back();
                if (record.header.size() < kHeaderLimit) {
                    record.header.append(
                        p, std::min<std::size_t>(static_cast<std::size_t>(q - p), kHeaderLimit));
                }
                if (q == end) {
                    p = end;
                } else {
                    p = q + 1;
                    record.extent.begin = base + static_cast<std::uint64_t>(p - first);
                    while (!record.header.empty() &&
                           blank(static_cast<unsigned char>(record.header.back()))) {
                        record.header.pop_back();
                    }
                    state = State::search;
                    lineStart = true;
                }
            } else if (lineStart && *p == '>') {
                const std::uint64_t at = base + static_cast<std::uint64_t>(p - first);
                if (!records.empty()) {
                    records.back().extent.end = at;
                }
                records.emplace_back();
                state = State::name;
                lineStart = false;
                ++p;
            } else {
                const auto *mark = static_cast<const char *>(std::memchr(p, '>', end - p));
                if (mark == nullptr) {
                    lineStart = end[-1] == '\n' || end[-1] == '\r';
                    p = end;
                } else {
                    if (mark > p) {
                        lineStart = mark[-1] == '\n' || mark[-1] == '\r';
                    }
                    p = lineStart ? mark : mark + 1;
                }
            }
        }
    }
    const std::uint64_t fileEnd = cursor.offset();
    if (!records.empty()) {
        if (state != State::search) {
            records.back().extent.begin = fileEnd;
        }
        records.back().extent.end = fileEnd;
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].name.empty()) {
            throw badData("FASTA record " + std::to_string(i + 1) + " has no name after its '>'");
        }
    }
    return records;
}

// Consecutive records with distinct names (or whole header lines) form a
// locus; a name seen before starts the next one, and is noted.
std::vector<std::vector<Record>> splitLoci(std::vector<Record> records, bool byHeader,
                                           std::vector<std::string> *repeated) {
    std::vector<std::vector<Record>> loci(1);
    std::unordered_set<std::string> seen;
    for (Record &record : records) {
        const std::string &key = byHeader ? record.header : record.name;
        if (!seen.insert(key).second) {
            if (repeated->size() < kListedNames &&
                std::find(repeated->begin(), repeated->end(), key) == repeated->end()) {
                repeated->push_back(key);
            }
            loci.emplace_back();
            seen.clear();
            seen.insert(key);
        }
        loci.back().push_back(std::move(record));
    }
    return loci;
}

// ---- PHYLIP ----------------------------------------------------------------

// Bytes of a cursor one at a time, with the offset and line number of the
// next one. Moving back within the bytes last read costs nothing.
class ByteStream {
public:
    // A byte-order mark at the start of the text is passed over.
    explicit ByteStream(Cursor &cursor) : cursor_(&cursor) {
        cursor_->seek(0);
        for (const unsigned char mark : kByteOrderMark) {
            if (peek() != mark) {
                break;
            }
            skip();
        }
        if (offset() != 0 && offset() != sizeof kByteOrderMark) {
            seek(0, 1);
        }
    }

    int peek() {
        if (position_ == chunk_.size()) {
            chunkOffset_ += chunk_.size();
            chunk_ = cursor_->next(kScanSize);
            position_ = 0;
            if (chunk_.empty()) {
                return -1;
            }
        }
        return static_cast<unsigned char>(chunk_[position_]);
    }
    // After a peek that found a byte.
    void skip() {
        if (chunk_[position_] == '\n') {
            ++line_;
        }
        ++position_;
    }
    std::uint64_t offset() const { return chunkOffset_ + position_; }
    std::uint64_t line() const { return line_; }

    void seek(std::uint64_t offset, std::uint64_t line) {
        line_ = line;
        if (offset >= chunkOffset_ && offset <= chunkOffset_ + chunk_.size()) {
            position_ = static_cast<std::size_t>(offset - chunkOffset_);
            return;
        }
        cursor_->seek(offset);
        chunk_ = {};
        chunkOffset_ = offset;
        position_ = 0;
    }

    // Skips blanks, newlines included; the next byte, -1 at the end.
    int skipBlanks() {
        int c;
        while (blank(c = peek())) {
            skip();
        }
        return c;
    }
    // Skips blanks within the line.
    int skipSpaces() {
        int c;
        while (c = peek(), c != '\n' && blank(c)) {
            skip();
        }
        return c;
    }
    // The run of non-blank bytes from here.
    std::string token() {
        std::string text;
        int c;
        while (c = peek(), c >= 0 && !blank(c)) {
            text.push_back(static_cast<char>(c));
            skip();
        }
        return text;
    }
    // Strict PHYLIP: a name of `width` bytes at the start of the line, blanks
    // within and after it dropped, the bases following at once.
    std::string fixedName(std::size_t width) {
        std::string text;
        int c;
        for (std::size_t i = 0; i < width && (c = peek()) >= 0 && c != '\n' && c != '\r'; ++i) {
            text.push_back(static_cast<char>(c));
            skip();
        }
        while (!text.empty() && blank(static_cast<unsigned char>(text.back()))) {
            text.pop_back();
        }
        return text;
    }
    // Counts the non-blank bytes up to the end of the line and moves past
    // its newline; sets *ended when the text ends first.
    std::uint64_t restOfLine(bool *ended) {
        std::uint64_t count = 0;
        *ended = false;
        while (peek() >= 0) {
            // A line ends at a LF or at a CR (CR-only line ends; the LF of a
            // CR LF is then a blank before the next line).
            const char *const p = chunk_.data() + position_;
            const std::size_t size = chunk_.size() - position_;
            std::size_t length = 0;
            while (length < size && p[length] != '\n' && p[length] != '\r') {
                count += blank(static_cast<unsigned char>(p[length])) ? 0 : 1;
                ++length;
            }
            position_ += length;
            if (length < size) {
                skip();
                return count;
            }
        }
        *ended = true;
        return count;
    }

private:
    Cursor *cursor_;
    std::string_view chunk_;
    std::uint64_t chunkOffset_ = 0;
    std::size_t position_ = 0;
    std::uint64_t line_ = 1;
};

bool wholeNumber(const std::string &text, std::uint64_t *value) {
    const char *const end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, *value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end &&
           *value <= kLargestCount;
}

struct DataSet {
    int number = 1;
    std::uint64_t ntax = 0;
    std::uint64_t nchar = 0;
    std::uint64_t begin = 0;  // the byte after the header line
    std::uint64_t line = 0;   // the line after the header
    // "data set N: " from the second data set on.
    std::string where() const {
        return number > 1 ? "data set " + std::to_string(number) + ": " : std::string();
    }
};

// Reads a header line "ntax nchar" at a non-blank byte; anything after the
// two numbers on the line is ignored.
bool readHeader(ByteStream &in, DataSet *set) {
    const std::string first = in.token();
    in.skipSpaces();
    const std::string second = in.token();
    if (!wholeNumber(first, &set->ntax) || !wholeNumber(second, &set->nchar)) {
        return false;
    }
    bool ended = false;
    in.restOfLine(&ended);
    set->begin = in.offset();
    set->line = in.line();
    return true;
}

// What one reading of a data set found.
struct Reading {
    std::vector<Record> records;
    std::string failure;          // empty when the reading holds
    std::uint64_t firstLine = 0;  // characters on the first record's line
};

std::string lengthFailure(const std::string &name, std::uint64_t has, std::uint64_t nchar) {
    return "record " + quoted(name) + " has " + std::to_string(has) +
           (has == 1 ? " base" : " bases") + ", the header declares " + std::to_string(nchar);
}

// Record after record: a name, then lines of characters until nchar of
// them, ending at the end of a line.
Reading readSequential(ByteStream &in, const DataSet &set, std::size_t nameWidth = 0) {
    Reading reading;
    for (std::uint64_t t = 0; t < set.ntax; ++t) {
        if (in.skipBlanks() < 0) {
            reading.failure = "the file ends after " + std::to_string(t) + " of its " +
                              std::to_string(set.ntax) + " records";
            return reading;
        }
        Record record;
        record.name = nameWidth > 0 ? in.fixedName(nameWidth) : in.token();
        record.extent.begin = in.offset();
        std::uint64_t count = 0;
        for (bool firstLine = true;; firstLine = false) {
            const std::uint64_t line = in.line();
            bool ended = false;
            count += in.restOfLine(&ended);
            if (t == 0 && firstLine) {
                reading.firstLine = count;
            }
            if (count > set.nchar) {
                reading.failure = "record " + quoted(record.name) + " reaches " +
                                  std::to_string(set.nchar) + " bases inside line " +
                                  std::to_string(line);
                return reading;
            }
            if (count == set.nchar) {
                break;
            }
            if (ended) {
                reading.failure = lengthFailure(record.name, count, set.nchar);
                return reading;
            }
        }
        record.extent.end = in.offset();
        reading.records.push_back(std::move(record));
    }
    return reading;
}

// Blocks of ntax non-blank lines, line i of each block record i's, names
// at the start of the lines of the first block; the data set ends when
// every record has nchar characters.
// The records' names and counts grow as their lines are read, never to
// the number the header declares before the file holds them.
Reading readInterleaved(ByteStream &in, const DataSet &set) {
    Reading reading;
    std::vector<std::uint64_t> counts;
    std::vector<std::string> names;
    std::uint64_t complete = 0;
    const auto firstShort = [&] {
        std::size_t t = 0;
        while (t + 1 < counts.size() && counts[t] == set.nchar) {
            ++t;
        }
        return lengthFailure(names[t], counts[t], set.nchar);
    };
    for (std::uint64_t line = 0; line < set.ntax || complete < set.ntax; ++line) {
        const std::size_t row = static_cast<std::size_t>(line % set.ntax);
        if (in.skipBlanks() < 0) {
            reading.failure = line < set.ntax
                                  ? "the file ends after " + std::to_string(line) + " of its " +
                                        std::to_string(set.ntax) + " records"
                                  : firstShort();
            return reading;
        }
        if (line < set.ntax) {
            names.push_back(in.token());
            counts.push_back(0);
        } else if (counts[row] == set.nchar) {
            reading.failure = firstShort();
            return reading;
        }
        const std::uint64_t at = in.line();
        bool ended = false;
        counts[row] += in.restOfLine(&ended);
        if (line == 0) {
            reading.firstLine = counts[row];
        }
        if (counts[row] > set.nchar) {
            reading.failure = "record " + quoted(names[row]) + " has more than " +
                              std::to_string(set.nchar) + " bases by line " + std::to_string(at);
            return reading;
        }
        if (counts[row] == set.nchar) {
            ++complete;
        }
    }
    for (std::uint64_t t = 0; t < set.ntax; ++t) {
        Record record;
        record.name = std::move(names[static_cast<std::size_t>(t)]);
        record.extent = {set.begin, in.offset(), set.ntax, t};
        reading.records.push_back(std::move(record));
    }
    return reading;
}

enum class Rows { sequential, interleaved };

// Each data set is read in the layout of the one before (at first
// sequential), and in the other when that fails. When both fail and the
// first record fits on its line (one line per record), the interleaved
// reading, which reads exactly that layout, explains the fault best.
std::vector<std::vector<Record>> readPhylip(Cursor &cursor) {
    std::vector<std::vector<Record>> loci;
    ByteStream in(cursor);
    Rows rows = Rows::sequential;
    for (int number = 1; in.skipBlanks() >= 0; ++number) {
        DataSet set;
        set.number = number;
        const std::uint64_t headerLine = in.line();
        if (!readHeader(in, &set)) {
            throw badData(number == 1
                              ? "the file is neither FASTA (a first line '>name') nor PHYLIP (a "
                                "first line 'ntax nchar')"
                              : "line " + std::to_string(headerLine) +
                                    " should start the next PHYLIP data set with 'ntax nchar'");
        }
        if (set.ntax < 3) {
            throw badData(set.where() + "the alignment has " + std::to_string(set.ntax) +
                          " records; three are needed");
        }
        const auto readAs = [&](Rows layout) {
            in.seek(set.begin, set.line);
            return layout == Rows::sequential ? readSequential(in, set) : readInterleaved(in, set);
        };
        Reading reading = readAs(rows);
        if (!reading.failure.empty()) {
            const Rows other = rows == Rows::sequential ? Rows::interleaved : Rows::sequential;
            Reading second = readAs(other);
            if (!second.failure.empty()) {
                // Strict PHYLIP: names of ten characters, bases right after.
                in.seek(set.begin, set.line);
                Reading strict = readSequential(in, set, kStrictNameWidth);
                if (strict.failure.empty() && !strict.records.empty() &&
                    !strict.records.front().name.empty()) {
                    reading = std::move(strict);
                    second = reading;
                }
            }
            if (!second.failure.empty()) {
                const Reading &sequential = rows == Rows::sequential ? reading : second;
                const Reading &interleaved = rows == Rows::sequential ? second : reading;
                const bool oneCause =
                    interleaved.firstLine >= set.nchar || interleaved.failure == sequential.failure;
                throw badData(set.where() +
                              (oneCause ? interleaved.failure
                                        : "neither sequential (" + sequential.failure +
                                              ") nor interleaved (" + interleaved.failure + ")"));
            }
            rows = other;
            reading = std::move(second);
        }
        std::unordered_set<std::string> seen;
        for (const Record &record : reading.records) {
            if (!seen.insert(record.name).second) {
                throw badData(set.where() + "two records are named " + quoted(record.name));
            }
        }
        loci.push_back(std::move(reading.records));
    }
    return loci;
}

}  // namespace

Layout readLayout(const Source &source, bool byHeader) {
    const std::unique_ptr<Cursor> cursor = source.open();
    ByteStream probe(*cursor);
    const int first = probe.skipBlanks();
    if (first < 0) {
        throw badData("the file holds no alignment: it is empty or blank");
    }
    Layout layout;
    if (first == '>') {
        layout.loci =
            splitLoci(indexFasta(*cursor, probe.offset()), byHeader, &layout.repeatedNames);
    } else {
        layout.loci = readPhylip(*cursor);
        for (auto &locus : layout.loci) {
            for (Record &record : locus) {
                record.header = record.name;
            }
        }
    }
    return layout;
}

bool readAsSpeciesChromosomes(Layout &layout, std::vector<std::string> &taxa) {
    if (layout.loci.size() != 1 || layout.loci.front().size() < 3) {
        return false;
    }
    std::vector<Record> &records = layout.loci.front();
    const auto speciesOf = [](const std::string &name) { return name.substr(0, name.find('.')); };
    if (taxa.empty()) {
        std::unordered_set<std::string> first;
        for (std::size_t r = 0; r < 3; ++r) {
            first.insert(speciesOf(records[r].name));
        }
        bool dotted = first.size() == 3;
        bool again = false;
        for (std::size_t r = 0; r < records.size() && dotted; ++r) {
            dotted = records[r].name.find('.') != std::string::npos;
            again = again || (r >= 3 && first.count(speciesOf(records[r].name)) != 0);
        }
        if (!dotted || !again) {
            return false;
        }
        for (std::size_t r = 0; r < 3; ++r) {
            taxa.push_back(speciesOf(records[r].name));
        }
    } else {
        std::unordered_set<std::string> names;
        std::unordered_set<std::string> species;
        for (const Record &record : records) {
            names.insert(record.name);
            names.insert(record.header);
            if (record.name.find('.') != std::string::npos) {
                species.insert(speciesOf(record.name));
            }
        }
        std::size_t named = 0;
        std::size_t asSpecies = 0;
        std::string missing;
        for (const std::string &taxon : taxa) {
            named += names.count(taxon);
            if (species.count(taxon) != 0) {
                ++asSpecies;
            } else if (missing.empty()) {
                missing = taxon;
            }
        }
        if (named != 0 || asSpecies == 0) {
            return false;
        }
        if (!missing.empty()) {
            std::string listed;
            for (const Record &record : records) {
                const std::string one = speciesOf(record.name);
                if (record.name.find('.') != std::string::npos &&
                    listed.find(quoted(one)) == std::string::npos) {
                    listed += (listed.empty() ? "" : ", ") + quoted(one);
                }
            }
            throw badData("records are named species.chromosome, and none is of " +
                          quoted(missing) + " (the species: " + listed + ")");
        }
    }
    std::vector<std::vector<Record>> loci;
    std::vector<std::string> chromosomes;
    std::unordered_map<std::string, std::size_t> locusOf;
    for (Record &record : records) {
        const std::size_t dot = record.name.find('.');
        if (dot == std::string::npos) {
            continue;  // not of a species on a chromosome: left unused
        }
        const std::string chromosome = record.name.substr(dot + 1);
        const auto found = locusOf.emplace(chromosome, loci.size());
        if (found.second) {
            loci.emplace_back();
            chromosomes.push_back(chromosome);
        }
        record.name = record.name.substr(0, dot);
        loci[found.first->second].push_back(std::move(record));
    }
    for (std::size_t l = 0; l < loci.size(); ++l) {
        std::unordered_set<std::string> seen;
        for (const Record &record : loci[l]) {
            if (!seen.insert(record.name).second) {
                throw badData("two records are named " +
                              quoted(record.name + "." + chromosomes[l]));
            }
        }
        for (const std::string &taxon : taxa) {
            if (seen.count(taxon) == 0) {
                throw badData("records are named species.chromosome, and chromosome " +
                              quoted(chromosomes[l]) + " has no record of " + quoted(taxon) +
                              " (no " + quoted(taxon + "." + chromosomes[l]) + ")");
            }
        }
    }
    layout.loci = std::move(loci);
    layout.chromosomes = std::move(chromosomes);
    layout.repeatedNames.clear();
    return true;
}

Choice chooseRecords(const Layout &layout, const std::vector<std::string> &taxa) {
    const bool severalLoci = layout.loci.size() > 1;
    const auto where = [&](std::size_t locus) {
        return severalLoci ? "locus " + std::to_string(locus + 1) + ": " : std::string();
    };
    // Why a locus may lack records: names that repeat start new loci.
    std::string collision;
    if (!layout.repeatedNames.empty()) {
        collision =
            " (record names are cut at the first blank, and a name seen before starts a "
            "new locus: ";
        for (std::size_t i = 0; i < layout.repeatedNames.size(); ++i) {
            collision += (i == 0 ? "" : ", ") + quoted(layout.repeatedNames[i]);
        }
        collision += " repeat";
        collision += layout.repeatedNames.size() == 1 ? "s" : "";
        collision += "; --taxa may name whole header lines)";
    }
    Choice choice;
    if (layout.loci.empty()) {
        throw badData("the file holds no alignment");
    }
    if (taxa.empty()) {
        const std::vector<Record> &firstLocus = layout.loci.front();
        if (firstLocus.size() < 3) {
            throw badData(where(0) + "the alignment has " + std::to_string(firstLocus.size()) +
                          (firstLocus.size() == 1 ? " record" : " records") + "; three are needed" +
                          collision);
        }
        for (std::size_t i = 0; i < 3; ++i) {
            choice.names[i] = firstLocus[i].name;
        }
    } else {
        for (std::size_t i = 0; i < 3; ++i) {
            choice.names[i] = taxa[i];
        }
    }
    for (std::size_t l = 0; l < layout.loci.size(); ++l) {
        const std::vector<Record> &locus = layout.loci[l];
        std::unordered_map<std::string, std::size_t> index;
        for (std::size_t r = 0; r < locus.size(); ++r) {
            index.emplace(locus[r].name, r);
        }
        for (std::size_t r = 0; r < locus.size(); ++r) {
            index.emplace(locus[r].header, r);
        }
        std::array<std::size_t, 3> chosen{};
        for (std::size_t i = 0; i < 3; ++i) {
            const auto found = index.find(choice.names[i]);
            if (found == index.end()) {
                std::string names;
                for (std::size_t r = 0; r < locus.size() && r < kListedNames; ++r) {
                    names += (r == 0 ? "" : ", ") + quoted(locus[r].name);
                }
                if (locus.size() > kListedNames) {
                    names += ", ...";
                }
                throw badData(where(l) + "no record is named " + quoted(choice.names[i]) +
                              " (the records: " + names + ")" + collision);
            }
            chosen[i] = found->second;
        }
        choice.records.push_back(chosen);
    }
    return choice;
}

std::vector<std::string> parseTaxa(const std::string &taxa) {
    std::vector<std::string> names;
    if (taxa.empty()) {
        return names;
    }
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = taxa.find(',', from);
        names.push_back(
            trimmed(taxa.substr(from, comma == std::string::npos ? comma : comma - from)));
        if (comma == std::string::npos) {
            break;
        }
        from = comma + 1;
    }
    if (names.size() != 3) {
        throw badArgument("taxa must name three records, NAME1,NAME2,NAME3; " + quoted(taxa) +
                          " names " + std::to_string(names.size()));
    }
    for (std::size_t i = 0; i < 3; ++i) {
        if (names[i].empty()) {
            throw badArgument("taxa " + quoted(taxa) + " has an empty name");
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (names[i] == names[j]) {
                throw badArgument("taxa " + quoted(taxa) + " names " + quoted(names[i]) + " twice");
            }
        }
    }
    return names;
}

}  // namespace tarnwick_inference
