/*
 * Wraps a stdio stream so that a short write or a failed flush is thrown as a host failure with
 * the errno text.
 */
#include "output.hpp"

#include <cerrno>
#include <cstring>

#include "failure.hpp"

namespace tarnwick_cli {

void throwWriteFailure(const std::string &what, int error) {
    throw hostFailure("cannot write " + what + ": " +
                      (error != 0 ? std::strerror(error) : "write error"));
}

void Output::fail(int error) const { throwWriteFailure(what_, error); }

void Output::write(std::string_view text) const {
    // Cleared so that a stale errno is never reported as the reason; 0 reads "write error".
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        fail(errno);
    }
}

void Output::flush() const {
    errno = 0;
    // ferror also catches an error left by an earlier write.
    if (std::fflush(file_) != 0 || std::ferror(file_) != 0) {
        fail(errno);
    }
}

void writeStandardOutput(std::string_view text, const std::string &what) {
    const Output out(stdout, what);
    out.write(text);
    out.flush();
}

}  // namespace tarnwick_cli
