// Keeps the module's trace lines out of the host's results: while a
// TraceToStderr lives, the process's standard output descriptor points at
// standard error, so whatever the module prints goes there, and the host
// writes its results through `results()`, the original standard output.
#ifndef TARNWICK_CLI_TRACE_HPP
#define TARNWICK_CLI_TRACE_HPP

#include <cstdio>

namespace tarnwick_cli {

class TraceToStderr {
public:
    // With `keep` the trace lines stay on standard output, ahead of the results.
    explicit TraceToStderr(bool keep);
    ~TraceToStderr();
    TraceToStderr(const TraceToStderr &) = delete;
    TraceToStderr &operator=(const TraceToStderr &) = delete;

    FILE *results() const { return results_; }

    // Writes out what the module printed so far, so it lands before whatever
    // the host writes next.
    void flushTrace() const;

    // Flushes the results; a write that failed (a full disk, a closed pipe)
    // is a failure, never a silent success.
    void finish() const;

private:
    int savedStdout_ = -1;
    FILE *results_ = stdout;
};

}  // namespace tarnwick_cli

#endif
