#include "common/quiet.hpp"

#include <fcntl.h>

#include <cstdio>
#include <cwchar>
#include <mutex>

#if defined(_WIN32)
#include <io.h>
#define tw_dup _dup
#define tw_dup2 _dup2
#define tw_close _close
#define tw_open _open
#define TW_NULL_DEVICE "NUL"
#define TW_WRONLY _O_WRONLY
#else
#include <unistd.h>
#define tw_dup dup
#define tw_dup2 dup2
#define tw_close close
#define tw_open open
#define TW_NULL_DEVICE "/dev/null"
#define TW_WRONLY O_WRONLY
#endif

namespace tarnwick_inference {
namespace {

std::mutex redirectionLock;
int sections = 0;
int savedStdout = -1;

#if defined(__GLIBC__)
// glibc's printf gives up on a stream oriented to wide characters before it
// formats or locks anything, so while stdout names such a stream the
// module's trace lines cost no formatting at all, which is most of the price
// of a call of tripleProb. The check only reads the stream: a stream opened
// for reading would be refused too, but each refusal writes its error flag,
// and threads fitting at once then fight over that one line of memory.
FILE *savedStream = nullptr;

FILE *refusingStream() {
    static FILE *const stream = [] {
        FILE *const f = std::fopen("/dev/null", "w");
        if (f != nullptr && std::fwide(f, 1) <= 0) {
            std::fclose(f);
            return static_cast<FILE *>(nullptr);
        }
        return f;
    }();
    return stream;
}
#endif

// Sends the module's printing nowhere: to a stream that refuses it where
// the C library allows, else to the null device.
void silence() {
    std::fflush(stdout);
#if defined(__GLIBC__)
    if (FILE *const sink = refusingStream(); sink != nullptr) {
        savedStream = stdout;
        stdout = sink;
        return;
    }
#endif
    savedStdout = tw_dup(1);
    const int nullDevice = tw_open(TW_NULL_DEVICE, TW_WRONLY);
    if (savedStdout >= 0 && nullDevice >= 0) {
        tw_dup2(nullDevice, 1);
    }
    if (nullDevice >= 0) {
        tw_close(nullDevice);
    }
}

void restore() {
#if defined(__GLIBC__)
    if (savedStream != nullptr) {
        stdout = savedStream;
        savedStream = nullptr;
        return;
    }
#endif
    std::fflush(stdout);
    if (savedStdout >= 0) {
        tw_dup2(savedStdout, 1);
        tw_close(savedStdout);
        savedStdout = -1;
    }
}

}  // namespace

QuietTrace::QuietTrace(bool trace) {
    if (trace) {
        return;
    }
    const std::lock_guard<std::mutex> lock(redirectionLock);
    if (sections++ == 0) {
        silence();
    }
    active_ = true;
}

QuietTrace::~QuietTrace() {
    if (!active_) {
        return;
    }
    const std::lock_guard<std::mutex> lock(redirectionLock);
    if (--sections == 0) {
        restore();
    }
}

}  // namespace tarnwick_inference
