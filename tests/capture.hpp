// Captures what the code under test writes to standard output (descriptor 1),
// the way a module's printf reaches it: the stream is flushed and descriptor 1
// points at a temporary file for the duration of the call.
#ifndef TARNWICK_TESTS_CAPTURE_HPP
#define TARNWICK_TESTS_CAPTURE_HPP

#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick_test {

// Runs f() with standard output sent to a temporary file and returns the text
// written meanwhile. Nothing of it reaches the real standard output.
template <typename F>
std::string captureStdout(F &&f) {
    std::fflush(stdout);
    std::FILE *sink = std::tmpfile();
    if (sink == nullptr) {
        return "<tmpfile failed>";
    }
    const int saved = dup(STDOUT_FILENO);
    dup2(fileno(sink), STDOUT_FILENO);
    std::forward<F>(f)();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);

    std::string text;
    std::rewind(sink);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, sink)) > 0;) {
        text.append(buffer, n);
    }
    std::fclose(sink);
    return text;
}

// The lines of `text`, without their line feeds; a last line without one
// counts too.
inline std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

}  // namespace tarnwick_test

#endif
