/*
 * Hands the four parameters to the inference library's check and turns any status other than
 * TARNWICK_OK into bad input, prefixed with the caller's `where`.
 */
#include "region.hpp"

#include "failure.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_cli {

void checkRegion(const double (&p)[4], const std::string &where) {
    int status = TARNWICK_OK;
    int at[2] = {-1, -1};
    char message[TARNWICK_MESSAGE_SIZE] = "";
    const int size = sizeof message;
    tarnwick_check_parameters(&p[0], &p[1], &p[2], &p[3], &status, at, message, &size);
    if (status != TARNWICK_OK) {
        throw badInput(where + message);
    }
}

}  // namespace tarnwick_cli
