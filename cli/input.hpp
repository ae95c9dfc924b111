// A named input of the host: a file, or standard input for "-".
#ifndef TARNWICK_CLI_INPUT_HPP
#define TARNWICK_CLI_INPUT_HPP

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace tarnwick_cli {

class Input {
public:
    // Opens `path` for reading; a file that cannot be opened, or a directory,
    // is bad input.
    explicit Input(const std::string &path);
    ~Input();
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;

    std::FILE *file() const { return file_; }
    // How messages name it: its path, or "standard input".
    const std::string &name() const { return name_; }

    // A regular file can be read twice: once to check, once to use.
    bool regular() const { return regular_; }
    // Goes back to where reading started (regular files only).
    void restart();

    // A read that failed for another reason than the end of the input.
    void checkRead() const;

private:
    std::string name_;
    std::FILE *file_ = nullptr;
    bool owned_ = false;
    bool regular_ = false;
    off_t start_ = 0;
};

}  // namespace tarnwick_cli

#endif
