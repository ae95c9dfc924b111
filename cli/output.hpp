// Where the host writes: a stream whose every write is checked, so that a
// full disk or a closed descriptor ends the run with the reason and status 1
// instead of a silent success.
#ifndef TARNWICK_CLI_OUTPUT_HPP
#define TARNWICK_CLI_OUTPUT_HPP

#include <cstdio>
#include <string>
#include <string_view>

namespace tarnwick_cli {

class Output {
public:
    // `what` names the output in messages ("the results").
    Output(std::FILE *file, std::string what) : file_(file), what_(std::move(what)) {}

    void write(std::string_view text) const;
    // Writes out what is buffered; the output's last check.
    void flush() const;

private:
    [[noreturn]] void fail(int error) const;

    std::FILE *file_;
    std::string what_;
};

// The failure of a write to `what`, with the system's reason for `error`.
[[noreturn]] void throwWriteFailure(const std::string &what, int error);

// Writes `text` on standard output and flushes it, for help and version texts.
void writeStandardOutput(std::string_view text, const std::string &what);

}  // namespace tarnwick_cli

#endif
