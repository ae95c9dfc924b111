// The command-line host's fit from five counts as a whole process, start to
// exit, with its output on /dev/null: what a user waits for.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ratio.hpp"

namespace {

// Counts of 10^6 sites at tau 0.002, t12 0.006, theta 0.004.
constexpr const char kCounts[] = "972447,11733,7794,7861,165";
constexpr double kTargetMilliseconds = 50.0;

bool fitOnce() {
    const pid_t child = fork();
    if (child == 0) {
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        execl(TARNWICK_HOST_PATH, TARNWICK_HOST_PATH, "fit", "--counts", kCounts,
              static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void hostFit(benchmark::State &state) {
    for (auto _ : state) {
        if (!fitOnce()) {
            state.SkipWithError("the host failed to fit the counts");
            break;
        }
    }
}

const bool kRegistered =
    (tarnwick_bench::registerTimed("host_fit_from_counts", hostFit)->UseRealTime(),
     tarnwick_bench::addLimit("tarnwick fit --counts, whole process", "host_fit_from_counts",
                              kTargetMilliseconds));

}  // namespace
