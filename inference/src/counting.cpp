// Site-pattern counts of three aligned sequences. (Being built.)
#include "report.hpp"
#include "tarnwick_inference.h"

// The temporary Report first writes TARNWICK_OK and an empty message; set then replaces both. A
// null status pointer or an absent message buffer is skipped, and the unnamed output arrays are
// left untouched.
extern "C" void tarnwick_count_sequences(const char *const *, const int *, const int *, double *,
                                         double *, int *, int *status, char *message,
                                         const int *messageSize) {
    tarnwick_inference::Report(status, message, messageSize)
        .set(TARNWICK_STATUS_BAD_DATA, "counting is not built yet");
}

// The outcome travels only through status and message; the paths and the other unnamed arguments
// are not read.
extern "C" void tarnwick_count_file(const char *const *, const char *const *, const int *,
                                    const int *, double *, double *, int *, char *, const int *,
                                    int *status, char *message, const int *messageSize) {
    tarnwick_inference::Report(status, message, messageSize)
        .set(TARNWICK_STATUS_BAD_DATA, "counting is not built yet");
}
