/*
 * Opens a path or borrows standard input, and records whether the stream can be rewound. Failures
 * are thrown as bad input naming the source, and only a stream opened here is closed by the
 * destructor.
 */
#include "input.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "failure.hpp"

namespace tarnwick_cli {

Input::Input(const std::string &path) : name_(path == "-" ? std::string("standard input") : path) {
    if (path == "-") {
        file_ = stdin;
    } else {
        file_ = std::fopen(path.c_str(), "rb");
        owned_ = true;
        if (file_ == nullptr) {
            throw badInput("cannot read " + path + ": " + std::strerror(errno));
        }
    }
    struct stat status {};
    if (fstat(fileno(file_), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            throw badInput("cannot read " + name_ + ": " + std::strerror(EISDIR));
        }
        regular_ = S_ISREG(status.st_mode);
    }
    if (regular_) {
        // Standard input redirected from a file may already be partly read, so the starting offset
        // is kept rather than assumed to be 0.
        start_ = ftello(file_);
        regular_ = start_ >= 0;
    }
}

Input::~Input() {
    if (owned_ && file_ != nullptr) {
        std::fclose(file_);
    }
}

void Input::restart() {
    if (!regular_ || fseeko(file_, start_, SEEK_SET) != 0) {
        throw badInput("cannot read " + name_ + " again: " + std::strerror(errno));
    }
    // Seeking clears the end-of-file mark but not an earlier error, which checkRead would
    // otherwise report again.
    std::clearerr(file_);
}

void Input::checkRead() const {
    if (std::ferror(file_) != 0) {
        throw badInput("cannot read " + name_ + ": read error");
    }
}

}  // namespace tarnwick_cli
