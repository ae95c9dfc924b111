// Maximum composite likelihood fits of the species tree. (Being built.)
#include "report.hpp"
#include "tarnwick_inference.h"

// Only status and message are written. The text is cut to messageSize - 1 bytes plus a NUL, so a
// buffer of 10 bytes receives "fitting i".
extern "C" void tarnwick_fit(const int *, const double *, const int *, const double *, const int *,
                             const double *, const double *, const int *, double *, int *status,
                             char *message, const int *messageSize) {
    tarnwick_inference::Report(status, message, messageSize)
        .set(TARNWICK_STATUS_BAD_DATA, "fitting is not built yet");
}

// The unnamed result pointer is not written, so callers must check status before reading it.
extern "C" void tarnwick_symmetry_test(const int *, const double *, double *, int *status,
                                       char *message, const int *messageSize) {
    tarnwick_inference::Report(status, message, messageSize)
        .set(TARNWICK_STATUS_BAD_DATA, "the symmetry test is not built yet");
}
