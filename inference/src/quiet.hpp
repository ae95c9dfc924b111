// Keeps the module's trace lines off the process's standard output while the
// inference library evaluates the model.
#ifndef TARNWICK_INFERENCE_QUIET_HPP
#define TARNWICK_INFERENCE_QUIET_HPP

namespace tarnwick_inference {

// While a QuietTrace lives (and `trace` is false), the standard output
// descriptor points at the null device: whatever the module prints goes
// nowhere; with glibc the C runtime's stdout also points at a stream that
// takes no writes, so the module's printf returns before formatting its
// line. What the host had buffered is flushed to the real output first,
// and what the module printed is flushed to the null device before the
// descriptor is restored. Nested and concurrent sections share one
// redirection, undone when the last of them ends.
class QuietTrace {
public:
    explicit QuietTrace(bool trace);
    ~QuietTrace();
    QuietTrace(const QuietTrace &) = delete;
    QuietTrace &operator=(const QuietTrace &) = delete;

private:
    bool active_ = false;
};

}  // namespace tarnwick_inference

#endif
