// The C entries every room shares: the host's interrupt check and its
// request to stop, and which host's spelling of the arguments messages use.
#include "common/interrupt.hpp"
#include "common/spelling.hpp"

extern "C" TARNWICK_INFERENCE_API void tarnwick_set_interrupt_check(
    const tarnwick_interrupt_check *check) {
    tarnwick_inference::interruptState().check.store(check == nullptr ? nullptr : *check);
}

extern "C" TARNWICK_INFERENCE_API void tarnwick_set_interrupted(const int *interrupted) {
    tarnwick_inference::interruptState().requested.store(interrupted != nullptr &&
                                                         *interrupted != 0);
}

extern "C" TARNWICK_INFERENCE_API void tarnwick_set_host(const int *host) {
    if (host != nullptr &&
        (*host == TARNWICK_HOST_CLI || *host == TARNWICK_HOST_R || *host == TARNWICK_HOST_PYTHON)) {
        tarnwick_inference::hostSpelling().store(*host, std::memory_order_relaxed);
    }
}
