// Runs the command-line host as a child process and collects what it wrote.
#ifndef TARNWICK_TESTS_CLI_RUN_HOST_HPP
#define TARNWICK_TESTS_CLI_RUN_HOST_HPP

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "capture.hpp"

namespace tarnwick_test {

struct HostRun {
    int status = -1;  // exit status, or 128 + signal
    long maxResidentKb = 0;
    std::string out;
    std::string err;

    std::vector<std::string> outLines() const { return lines(out); }
    std::vector<std::string> errLines() const { return lines(err); }
};

inline std::string readWhole(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string temporaryPath(const std::string &stem) {
    std::string pattern = "/tmp/tarnwick-" + stem + "-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd >= 0) {
        close(fd);
    }
    return pattern;
}

inline void writeWhole(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A file that is removed when the test is done with it.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string &text, const std::string &stem = "file")
        : path_(temporaryPath(stem)) {
        writeWhole(path_, text);
    }
    ~TemporaryFile() { std::remove(path_.c_str()); }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

// How the host is started: its arguments, what its standard input holds
// (a regular file, or a pipe that is fed and closed), where its standard
// output and error go, and changes to its environment.
struct HostCall {
    std::vector<std::string> args;
    std::string input;
    bool inputThroughPipe = false;
    bool outputThroughPipe = false;  // read by this process, to the end or as below
    long outputBytesToRead = -1;     // through a pipe: close it after this many bytes
    std::string outputPath;          // a file (e.g. /dev/full) instead of a capture
    bool errorClosed = false;        // started with descriptor 2 closed
    bool outputClosed = false;       // started with descriptor 1 closed
    bool errorIntoOutput = false;    // 2>&1
    long addressSpaceBytes = 0;      // > 0: the child's RLIMIT_AS (a system short of memory)
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;  // set or unset
};

namespace detail {

inline void writeAll(int fd, const std::string &text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
}

}  // namespace detail

// Runs TARNWICK_HOST_PATH as `call` says.
inline HostRun runHost(const HostCall &call) {
    const std::string inPath = temporaryPath("in");
    const std::string outPath = temporaryPath("out");
    const std::string errPath = temporaryPath("err");
    writeWhole(inPath, call.input);
    int inPipe[2] = {-1, -1};
    int outPipe[2] = {-1, -1};
    if (call.inputThroughPipe && pipe(inPipe) != 0) {
        return {};
    }
    if (call.outputThroughPipe && pipe(outPipe) != 0) {
        return {};
    }
    std::fflush(stdout);
    // Writes to a pipe the host has left must fail here, not end the tests.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGPIPE, SIG_DFL);
        const int in = call.inputThroughPipe ? inPipe[0] : open(inPath.c_str(), O_RDONLY);
        const int out = call.outputThroughPipe    ? outPipe[1]
                        : call.outputPath.empty() ? open(outPath.c_str(), O_WRONLY | O_TRUNC)
                                                  : open(call.outputPath.c_str(), O_WRONLY);
        const int err = open(errPath.c_str(), O_WRONLY | O_TRUNC);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(call.errorIntoOutput ? out : err, STDERR_FILENO);
        for (int fd = 3; fd < 256; ++fd) {
            close(fd);
        }
        if (call.errorClosed) {
            close(STDERR_FILENO);
        }
        if (call.outputClosed) {
            close(STDOUT_FILENO);
        }
        if (call.addressSpaceBytes > 0) {
            const struct rlimit limit {
                static_cast<rlim_t>(call.addressSpaceBytes),
                    static_cast<rlim_t>(call.addressSpaceBytes)
            };
            setrlimit(RLIMIT_AS, &limit);
        }
        for (const auto &[name, value] : call.environment) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(TARNWICK_HOST_PATH));
        for (const std::string &arg : call.args) {
            argv.push_back(const_cast<char *>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execv(TARNWICK_HOST_PATH, argv.data());
        _exit(127);
    }
    HostRun run;
    std::thread feeder;
    if (call.inputThroughPipe) {
        close(inPipe[0]);
        feeder = std::thread([&] {
            detail::writeAll(inPipe[1], call.input);
            close(inPipe[1]);
        });
    }
    if (call.outputThroughPipe) {
        close(outPipe[1]);
        char buffer[1 << 16];
        while (call.outputBytesToRead < 0 ||
               static_cast<long>(run.out.size()) < call.outputBytesToRead) {
            const ssize_t n = read(outPipe[0], buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            run.out.append(buffer, static_cast<size_t>(n));
        }
        close(outPipe[0]);
    }
    int wstatus = 0;
    struct rusage usage {};
    wait4(child, &wstatus, 0, &usage);
    if (feeder.joinable()) {
        feeder.join();
    }
    std::signal(SIGPIPE, previous);
    run.maxResidentKb = usage.ru_maxrss;
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    if (!call.outputThroughPipe && call.outputPath.empty()) {
        run.out = readWhole(outPath);
    }
    run.err = readWhole(errPath);
    std::remove(inPath.c_str());
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return run;
}

inline HostRun runHost(const std::vector<std::string> &args, const std::string &input = "") {
    HostCall call;
    call.args = args;
    call.input = input;
    return runHost(call);
}

}  // namespace tarnwick_test

#endif
