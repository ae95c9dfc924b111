// The lines of an input, whatever ended them: LF (Unix), CRLF (Windows,
// Excel) or a lone CR (old Mac OS). A UTF-8 byte-order mark at the start of
// the input is no part of the first line.
#ifndef TARNWICK_CLI_LINES_HPP
#define TARNWICK_CLI_LINES_HPP

#include <cstdio>
#include <string>
#include <vector>

namespace tarnwick_cli {

class LineReader {
public:
    explicit LineReader(std::FILE *file);

    // The next line, without its end; false at the end of the input. Memory
    // is bounded by the longest line.
    bool next(std::string &line);

    // The number of the line `next` gave last, from 1.
    long long lineNumber() const { return lineNumber_; }

    // Starts again at the file's current position (after Input::restart).
    void restart();

private:
    bool fill();

    std::FILE *file_;
    std::vector<char> buffer_;
    size_t position_ = 0;
    size_t length_ = 0;
    bool atStart_ = true;
    bool afterCarriageReturn_ = false;
    long long lineNumber_ = 0;
};

}  // namespace tarnwick_cli

#endif
