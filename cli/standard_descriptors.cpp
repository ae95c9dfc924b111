/*
 * Fills whichever of descriptors 0 to 2 are closed, in ascending order.
 */
#include "standard_descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tarnwick_cli {

void openClosedStandardDescriptors() {
    const int modes[3] = {O_RDONLY, O_RDONLY, O_WRONLY};
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        const int opened = open("/dev/null", modes[fd]);
        // open takes the lowest free number, normally fd itself, so duplicating is the exception.
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

}  // namespace tarnwick_cli
