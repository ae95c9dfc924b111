// Captures what the process writes to standard output, the module's printf
// included, by pointing file descriptor 1 at a temporary file.
#ifndef TARNWICK_TESTS_SIMULATE_STDOUT_CAPTURE_HPP
#define TARNWICK_TESTS_SIMULATE_STDOUT_CAPTURE_HPP

#include <unistd.h>

#include <cstdio>
#include <string>

namespace tarnwick_test {

class StdoutCapture {
public:
    // Starts capturing; what stdout had buffered goes out first.
    StdoutCapture() : file_(std::tmpfile()) {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        if (file_ != nullptr && saved_ >= 0) {
            dup2(fileno(file_), STDOUT_FILENO);
        }
    }
    ~StdoutCapture() {
        restore();
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;

    // Stops capturing and returns everything written since the start.
    std::string finish() {
        restore();
        std::string text;
        if (file_ == nullptr) {
            return text;
        }
        std::rewind(file_);
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) {
            text.append(buffer, n);
        }
        return text;
    }

private:
    void restore() {
        if (saved_ >= 0) {
            std::fflush(stdout);
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
            saved_ = -1;
        }
    }

    std::FILE *file_;
    int saved_ = -1;
};

}  // namespace tarnwick_test

#endif
