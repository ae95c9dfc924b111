// How the command-line host reports a failure: one line on standard error
// and an exit status (2 for bad input, 1 when the module cannot be used or
// the output cannot be written).
#ifndef TARNWICK_CLI_FAILURE_HPP
#define TARNWICK_CLI_FAILURE_HPP

#include <stdexcept>
#include <string>

namespace tarnwick_cli {

inline constexpr int kExitBadInput = 2;
inline constexpr int kExitFailure = 1;

class Failure : public std::runtime_error {
public:
    Failure(int status, const std::string &message)
        : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// Bad input: a missing, extra or malformed argument, or unusable data.
inline Failure badInput(const std::string &message) { return Failure(kExitBadInput, message); }

// The host cannot do its part: a module that does not load, a failed write.
inline Failure hostFailure(const std::string &message) { return Failure(kExitFailure, message); }

}  // namespace tarnwick_cli

#endif
