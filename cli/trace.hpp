// Where the module's trace lines go. The module prints them on the process's
// standard output (descriptor 1) while it computes; the host decides where
// that descriptor points meanwhile and writes its results through a stream
// of their own on the original standard output.
#ifndef TARNWICK_CLI_TRACE_HPP
#define TARNWICK_CLI_TRACE_HPP

#include <cstdio>

#include "output.hpp"

namespace tarnwick_cli {

enum class TraceMode {
    kHidden,          // nowhere (the null device): the default
    kStandardError,   // --trace
    kStandardOutput,  // --keep-trace: on standard output, each ahead of its results
};

class TraceRoute {
public:
    explicit TraceRoute(TraceMode mode);
    ~TraceRoute();
    TraceRoute(const TraceRoute &) = delete;
    TraceRoute &operator=(const TraceRoute &) = delete;

    // The results, on the original standard output.
    const Output &results() const { return results_; }

    // Flushes the trace lines and the results; a failed write is a failure.
    void finish() const;

private:
    TraceMode mode_;
    int savedStdout_ = -1;
    std::FILE *resultsFile_ = stdout;
    Output results_;
};

}  // namespace tarnwick_cli

#endif
