// Pieces the benchmarks that read files share: a fixed generator for the
// files they write, where those files go, the sizes the environment sets,
// the resident size they report and the programs they time beside.
#ifndef TARNWICK_BENCH_GENERATED_FILES_HPP
#define TARNWICK_BENCH_GENERATED_FILES_HPP

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace tarnwick_bench {

// A generator of the benchmarks' own, fast and fixed (xorshift64*).
class Bits {
public:
    explicit Bits(std::uint64_t seed = 0x9E3779B97F4A7C15ull) : state_(seed) {}
    std::uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }

private:
    std::uint64_t state_;
};

// The positive number in the environment variable `name`, or `fallback`
// when it is unset, empty, zero or not a number.
inline std::uint64_t sizeFromEnvironment(const char *name, std::uint64_t fallback) {
    const char *text = std::getenv(name);
    const std::uint64_t n = text != nullptr ? std::strtoull(text, nullptr, 10) : 0;
    return n > 0 ? n : fallback;
}

// "$TMPDIR/tarnwick-bench-<what>-XXXXXX" (/tmp when TMPDIR is unset or
// empty), a template for mkstemp or mkdtemp.
inline std::string temporaryTemplate(const std::string &what) {
    const char *tmp = std::getenv("TMPDIR");
    return std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tarnwick-bench-" + what +
           "-XXXXXX";
}

// The largest resident size of this process so far, in MiB.
inline double maxResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

// Runs `arguments` (a program found on PATH, then its arguments) to its end
// with its output and errors on /dev/null; true when it exits with 0.
inline bool runQuietly(const std::vector<std::string> &arguments) {
    const pid_t child = fork();
    if (child == 0) {
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        std::vector<char *> argv;
        for (const std::string &argument : arguments) {
            argv.push_back(const_cast<char *>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace tarnwick_bench

#endif
