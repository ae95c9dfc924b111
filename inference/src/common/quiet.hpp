// Keeps the module's trace lines off the process's standard output while the
// inference library evaluates the model.
#ifndef TARNWICK_INFERENCE_QUIET_HPP
#define TARNWICK_INFERENCE_QUIET_HPP

namespace tarnwick_inference {

// While a QuietTrace lives (and `trace` is false), whatever the module prints
// goes nowhere: with glibc stdout names a stream that refuses output, else
// the standard output descriptor points at the null device. What the host
// had buffered is flushed to the real output first. Output of other threads
// of the process to standard output meanwhile is lost as well. Nested and concurrent sections share
// one redirection, undone when the last of them ends.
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
