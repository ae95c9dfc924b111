/*
 * Copies the host's check and stop flag out of their pointers into the shared interruptState()
 * atomics; a null pointer clears either one.
 */
#include "common/interrupt.hpp"

extern "C" TARNWICK_INFERENCE_API void tarnwick_set_interrupt_check(
    const tarnwick_interrupt_check *check) {
    tarnwick_inference::interruptState().check.store(check == nullptr ? nullptr : *check);
}

extern "C" TARNWICK_INFERENCE_API void tarnwick_set_interrupted(const int *interrupted) {
    tarnwick_inference::interruptState().requested.store(interrupted != nullptr &&
                                                         *interrupted != 0);
}
