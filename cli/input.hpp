// A named input of the host: a file, or standard input for "-".
#ifndef TARNWICK_CLI_INPUT_HPP
#define TARNWICK_CLI_INPUT_HPP

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "failure.hpp"

namespace tarnwick_cli {

class Input {
public:
    // Opens `path`; a file that cannot be opened is bad input.
    explicit Input(const std::string &path)
        : name_(path == "-" ? std::string("standard input") : path) {
        if (path != "-") {
            file_.open(path);
            if (!file_) {
                throw badInput("cannot read " + path + ": " + std::strerror(errno));
            }
        }
        stream_ = path == "-" ? static_cast<std::istream *>(&std::cin) : &file_;
    }

    std::istream &stream() { return *stream_; }
    // How messages name it: its path, or "standard input".
    const std::string &name() const { return name_; }

    // A read that failed for another reason than the end of the input.
    void checkRead() const {
        if (stream_->bad()) {
            throw badInput("cannot read " + name_ + ": read error");
        }
    }

private:
    std::string name_;
    std::ifstream file_;
    std::istream *stream_ = nullptr;
};

}  // namespace tarnwick_cli

#endif
