// How an entry of the inference library reports its outcome: a status code
// and a one-line message in the caller's buffer, never printed.
#ifndef TARNWICK_INFERENCE_REPORT_HPP
#define TARNWICK_INFERENCE_REPORT_HPP

#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string>

#include "common/interrupt.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_inference {

// A failure on the way to a result; the entry turns it into its status and message.
class Failure : public std::runtime_error {
public:
    Failure(int status, const std::string &message)
        : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

inline Failure badArgument(const std::string &message) {
    return Failure(TARNWICK_STATUS_BAD_ARGUMENT, message);
}
inline Failure badData(const std::string &message) {
    return Failure(TARNWICK_STATUS_BAD_DATA, message);
}

inline Failure interrupted() { return Failure(TARNWICK_STATUS_INTERRUPTED, "interrupted"); }

// Throws the interrupted failure when a stop was asked for, or when the
// host's check, on the thread that made the outermost call, says so (at
// most every kInterruptCheckInterval).
inline void pollInterrupt() {
    InterruptState &s = interruptState();
    if (s.requested.load(std::memory_order_relaxed)) {
        throw interrupted();
    }
    const tarnwick_interrupt_check check = s.check.load(std::memory_order_relaxed);
    if (check == nullptr || s.owner.load(std::memory_order_relaxed) != std::this_thread::get_id()) {
        return;
    }
    thread_local std::chrono::steady_clock::time_point last{};
    const auto now = std::chrono::steady_clock::now();
    if (now - last < kInterruptCheckInterval) {
        return;
    }
    last = now;
    if (check() != 0) {
        s.requested.store(true, std::memory_order_relaxed);
        throw interrupted();
    }
}

// Copies `text` into the caller's buffer of `size` bytes, cut to fit and
// NUL-terminated; nothing when the buffer is absent or empty.
inline void copyText(const std::string &text, char *buffer, const int *size) {
    if (buffer == nullptr || size == nullptr || *size <= 0) {
        return;
    }
    const size_t room = static_cast<size_t>(*size) - 1;
    const size_t length = text.size() < room ? text.size() : room;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

// The shortest text that reads back as `value`, for messages that show what
// the caller passed (a NaN of either sign as "NaN").
inline std::string numberText(double value) {
    if (value != value) {
        return "NaN";
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

class Report {
public:
    Report(int *status, char *message, const int *messageSize)
        : status_(status), message_(message), messageSize_(messageSize) {
        set(TARNWICK_OK, "");
    }
    void set(int status, const std::string &message) {
        if (status_ != nullptr) {
            *status_ = status;
        }
        copyText(message, message_, messageSize_);
    }

    // Runs `body`, turning a failure (or an exhausted memory) into the status
    // and message; nothing escapes into the caller, which may be C or R.
    template <typename Body>
    void run(Body &&body) {
        const CallScope scope;
        try {
            body();
        } catch (const Failure &failure) {
            set(failure.status(), failure.what());
        } catch (const std::bad_alloc &) {
            set(TARNWICK_STATUS_BAD_DATA, "out of memory");
        } catch (const std::exception &error) {
            set(TARNWICK_STATUS_BAD_DATA, error.what());
        }
    }

private:
    int *status_;
    char *message_;
    const int *messageSize_;
};

}  // namespace tarnwick_inference

#endif
