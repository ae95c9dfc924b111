// The first record of a FASTA file, for the simulation.
#ifndef TARNWICK_CLI_FASTA_HPP
#define TARNWICK_CLI_FASTA_HPP

#include <string>
#include <vector>

namespace tarnwick_cli {

struct FastaRecord {
    std::string name;        // the header up to its first blank
    std::vector<int> codes;  // A, C, G, T as 1, 2, 3, 4
};

// Reads the first record of `path` ('-': standard input). Letters count in
// either case; blanks within sequence lines are ignored; lines may end in LF,
// CRLF or CR. A letter other than A, C, G or T, an empty record, or text that
// is not FASTA is bad input naming the line, the record and the position.
FastaRecord readFirstRecord(const std::string &path, long long maxSites);

// The code of a base letter (either case), 0 for any other character.
int codeOf(char letter);

}  // namespace tarnwick_cli

#endif
