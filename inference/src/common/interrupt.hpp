// Stopping a long call when the host is interrupted: a request any thread
// may raise (tarnwick_set_interrupted), and the host's own check, called
// now and then on the thread that made the call (tarnwick_set_interrupt_check).
// The long loops call pollInterrupt() (common/report.hpp), which throws
// the interrupted failure once either says so; the request stays raised until the call
// that owns it returns, so a part that treats a failure as "no value" does
// not swallow it.
#ifndef TARNWICK_INFERENCE_INTERRUPT_HPP
#define TARNWICK_INFERENCE_INTERRUPT_HPP

#include <atomic>
#include <chrono>
#include <thread>

#include "tarnwick_inference.h"

namespace tarnwick_inference {

// The host's check runs at most this often.
constexpr std::chrono::milliseconds kInterruptCheckInterval{50};

struct InterruptState {
    std::atomic<bool> requested{false};
    std::atomic<tarnwick_interrupt_check> check{nullptr};
    std::atomic<std::thread::id> owner{};
};

inline InterruptState &interruptState() {
    static InterruptState state;
    return state;
}

// The outermost call on a thread while no other call owns the host's
// check: it owns the check while it runs and withdraws a stop request when
// it returns. Calls within it (or on the threads it starts) own nothing.
class CallScope {
public:
    CallScope() {
        std::thread::id none;
        owner_ = interruptState().owner.compare_exchange_strong(none, std::this_thread::get_id());
    }
    ~CallScope() {
        if (owner_) {
            interruptState().requested.store(false, std::memory_order_relaxed);
            interruptState().owner.store(std::thread::id(), std::memory_order_relaxed);
        }
    }
    CallScope(const CallScope &) = delete;
    CallScope &operator=(const CallScope &) = delete;

private:
    bool owner_ = false;
};

}  // namespace tarnwick_inference

#endif
