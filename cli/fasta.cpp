/*
 * Reads the first sequence of a FASTA stream into base codes 1 to 4 and stops at the next header
 * line, so later records are not checked. Each letter goes through codeOf, whose 0 becomes a
 * bad-input error naming the line and position. Read errors are checked after each loop, before
 * what the loop gathered is judged.
 */
#include "fasta.hpp"

#include <new>

#include "failure.hpp"
#include "input.hpp"
#include "lines.hpp"
#include "text.hpp"

namespace tarnwick_cli {

int codeOf(char letter) {
    switch (letter) {
        case 'A':
        case 'a':
            return 1;
        case 'C':
        case 'c':
            return 2;
        case 'G':
        case 'g':
            return 3;
        case 'T':
        case 't':
            return 4;
        default:
            return 0;
    }
}

FastaRecord readFirstRecord(const std::string &path, long long maxSites) {
    Input input(path);
    LineReader lines(input.file());
    const std::string &file = input.name();

    std::string line;
    bool found = false;
    while ((found = lines.next(line)) && line.find_first_not_of(" \t") == std::string::npos) {
    }
    input.checkRead();
    // The loop above stops only on a line with a non-blank character, so line[0] exists whenever
    // found is true. A '>' after leading blanks is refused.
    if (!found || line[0] != '>') {
        throw badInput(file + ": not FASTA: the first record must start with '>'" +
                       (found ? ", not " + quoted(line.substr(0, 20)) : std::string()));
    }
    FastaRecord record;
    // For ">chr1 test" the blank is at 5, so 4 characters, "chr1", are taken. Without a blank,
    // npos - 1 still reaches the end of the line.
    record.name = line.substr(1, line.find_first_of(" \t", 1) - 1);
    const std::string named =
        record.name.empty() ? std::string("the first record") : "record " + shown(record.name);
    long long position = 0;
    while (lines.next(line) && (line.empty() || line[0] != '>')) {
        for (const char letter : line) {
            if (letter == ' ' || letter == '\t') {
                continue;
            }
            // Counts letters across lines but not blanks, so it is a site number and not a column.
            ++position;
            const int code = codeOf(letter);
            if (code == 0) {
                throw badInput(file + ": line " + std::to_string(lines.lineNumber()) + ", " +
                               named + ", position " + std::to_string(position) + ": letter " +
                               quoted(std::string(1, letter)) + " is not A, C, G or T");
            }
            if (position > maxSites) {
                throw badInput(file + ": " + named + " is longer than " + std::to_string(maxSites) +
                               " sites");
            }
            try {
                record.codes.push_back(code);
            } catch (const std::bad_alloc &) {
                throw badInput(file + ": " + named + " is too long to hold in memory");
            }
        }
    }
    input.checkRead();
    if (record.codes.empty()) {
        throw badInput(file + ": " + named + " is empty");
    }
    return record;
}

}  // namespace tarnwick_cli
