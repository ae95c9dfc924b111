// The command-line host's --table mode on tables of growing length: the
// whole process, from start to the last row, with its output on /dev/null.
// The fitted complexity shows whether the time grows linearly in the rows.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ratio.hpp"

namespace {

// A table of `rows` distinct parameter sets spread over the model's range.
std::string writeTable(long long rows) {
    std::string path = "/tmp/tarnwick-bench-table-XXXXXX";
    const int fd = mkstemp(path.data());
    close(fd);
    std::ofstream out(path);
    out << "tau\tt12\tthetaRoot\tthetaInner\n";
    for (long long i = 0; i < rows; ++i) {
        out << 0.001 * static_cast<double>(i % 997) << '\t' << 0.002 * static_cast<double>(i % 499)
            << '\t' << 0.01 + 0.001 * static_cast<double>(i % 89) << '\t'
            << 0.02 + 0.003 * static_cast<double>(i % 53) << '\n';
    }
    return path;
}

bool runHostOn(const std::string &table) {
    const pid_t child = fork();
    if (child == 0) {
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        execl(TARNWICK_HOST_PATH, TARNWICK_HOST_PATH, "probs", "--table", table.c_str(),
              static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void hostTable(benchmark::State &state) {
    const std::string table = writeTable(state.range(0));
    for (auto _ : state) {
        if (!runHostOn(table)) {
            state.SkipWithError("the host failed on the table");
            break;
        }
    }
    std::remove(table.c_str());
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(hostTable)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
