#include "trace.hpp"

#include <unistd.h>

#include "failure.hpp"

namespace tarnwick_cli {

TraceToStderr::TraceToStderr(bool keep) {
    if (keep) {
        return;
    }
    std::fflush(stdout);
    savedStdout_ = dup(STDOUT_FILENO);
    const int resultsFd = savedStdout_ < 0 ? -1 : dup(savedStdout_);
    results_ = resultsFd < 0 ? nullptr : fdopen(resultsFd, "w");
    if (results_ == nullptr || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        throw Failure(kExitNoModule, "cannot redirect the module's trace lines");
    }
}

TraceToStderr::~TraceToStderr() {
    if (savedStdout_ < 0) {
        return;
    }
    std::fflush(stdout);
    std::fclose(results_);
    dup2(savedStdout_, STDOUT_FILENO);
    close(savedStdout_);
}

void TraceToStderr::flushTrace() const { std::fflush(stdout); }

void TraceToStderr::finish() const {
    if (std::fflush(results_) != 0 || std::ferror(results_) != 0) {
        throw Failure(kExitNoModule, "cannot write the results");
    }
}

}  // namespace tarnwick_cli
