#include "quiet.hpp"

#include <fcntl.h>

#include <cstdio>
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
// glibc's stdout is an ordinary variable. Pointed at a stream open for
// reading only, every printf of the module fails at once, before it formats
// anything: formatting the three trace lines costs some forty times the
// tripleProb call they come from, even when they go to the null device.
FILE *noWrites = nullptr;
FILE *savedStream = nullptr;
#endif

}  // namespace

QuietTrace::QuietTrace(bool trace) {
    if (trace) {
        return;
    }
    const std::lock_guard<std::mutex> lock(redirectionLock);
    if (sections++ == 0) {
        std::fflush(stdout);
        savedStdout = tw_dup(1);
        const int nullDevice = tw_open(TW_NULL_DEVICE, TW_WRONLY);
        if (savedStdout >= 0 && nullDevice >= 0) {
            tw_dup2(nullDevice, 1);
        }
        if (nullDevice >= 0) {
            tw_close(nullDevice);
        }
#if defined(__GLIBC__)
        noWrites = std::fopen(TW_NULL_DEVICE, "r");
        if (noWrites != nullptr) {
            savedStream = stdout;
            stdout = noWrites;
        }
#endif
    }
    active_ = true;
}

QuietTrace::~QuietTrace() {
    if (!active_) {
        return;
    }
    const std::lock_guard<std::mutex> lock(redirectionLock);
    if (--sections == 0) {
#if defined(__GLIBC__)
        if (savedStream != nullptr) {
            stdout = savedStream;
            savedStream = nullptr;
        }
        if (noWrites != nullptr) {
            std::fclose(noWrites);
            noWrites = nullptr;
        }
#endif
        std::fflush(stdout);
        if (savedStdout >= 0) {
            tw_dup2(savedStdout, 1);
            tw_close(savedStdout);
            savedStdout = -1;
        }
    }
}

}  // namespace tarnwick_inference
