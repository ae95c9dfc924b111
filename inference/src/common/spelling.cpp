/*
 * Records which host's argument spelling messages use; a null pointer or unknown code changes
 * nothing.
 */
#include "common/spelling.hpp"

extern "C" TARNWICK_INFERENCE_API void tarnwick_set_host(const int *host) {
    if (host != nullptr &&
        (*host == TARNWICK_HOST_CLI || *host == TARNWICK_HOST_R || *host == TARNWICK_HOST_PYTHON)) {
        tarnwick_inference::hostSpelling().store(*host, std::memory_order_relaxed);
    }
}
