#include "trace.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "failure.hpp"

namespace tarnwick_cli {
namespace {

[[noreturn]] void cannotRoute(const char *what) {
    throw hostFailure(std::string("cannot route the module's trace lines (") + what +
                      "): " + std::strerror(errno));
}

// Where descriptor 1 points while the module runs: the null device or standard error.
int traceTarget(TraceMode mode) {
    if (mode == TraceMode::kStandardError) {
        return dup(STDERR_FILENO);
    }
    return open("/dev/null", O_WRONLY | O_CLOEXEC);
}

std::FILE *openResults(TraceMode mode, int &savedStdout) {
    if (mode == TraceMode::kStandardOutput) {
        return stdout;
    }
    // A standard output that was closed at the start is open for reading only.
    if ((fcntl(STDOUT_FILENO, F_GETFL) & O_ACCMODE) == O_RDONLY) {
        throwWriteFailure("the results", EBADF);
    }
    std::fflush(stdout);
    savedStdout = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (savedStdout < 0) {
        cannotRoute("dup");
    }
    const int resultsFd = fcntl(savedStdout, F_DUPFD_CLOEXEC, 3);
    std::FILE *results = resultsFd < 0 ? nullptr : fdopen(resultsFd, "w");
    if (results == nullptr) {
        cannotRoute("fdopen");
    }
    const int target = traceTarget(mode);
    if (target < 0 || dup2(target, STDOUT_FILENO) < 0) {
        cannotRoute("dup2");
    }
    close(target);
    return results;
}

}  // namespace

TraceRoute::TraceRoute(TraceMode mode)
    : mode_(mode),
      resultsFile_(openResults(mode, savedStdout_)),
      results_(resultsFile_, "the results") {}

TraceRoute::~TraceRoute() {
    if (savedStdout_ < 0) {
        return;
    }
    std::fflush(stdout);
    std::fclose(resultsFile_);
    dup2(savedStdout_, STDOUT_FILENO);
    close(savedStdout_);
}

// With --keep-trace the trace lines and the results share one stream, in
// the order they were printed; otherwise the trace lines are written out
// first, and only the results' writes decide success.
void TraceRoute::finish() const {
    if (mode_ != TraceMode::kStandardOutput) {
        std::fflush(stdout);
    }
    results_.flush();
}

}  // namespace tarnwick_cli
