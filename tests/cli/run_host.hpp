// Runs the command-line host as a child process and collects what it wrote.
#ifndef TARNWICK_TESTS_CLI_RUN_HOST_HPP
#define TARNWICK_TESTS_CLI_RUN_HOST_HPP

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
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

// Runs TARNWICK_HOST_PATH with `args`, `input` on standard input, and the
// environment of this process.
inline HostRun runHost(const std::vector<std::string> &args, const std::string &input = "") {
    const std::string inPath = temporaryPath("in");
    const std::string outPath = temporaryPath("out");
    const std::string errPath = temporaryPath("err");
    writeWhole(inPath, input);
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        const int in = open(inPath.c_str(), O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_TRUNC);
        const int err = open(errPath.c_str(), O_WRONLY | O_TRUNC);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(TARNWICK_HOST_PATH));
        for (const std::string &arg : args) {
            argv.push_back(const_cast<char *>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execv(TARNWICK_HOST_PATH, argv.data());
        _exit(127);
    }
    HostRun run;
    int wstatus = 0;
    struct rusage usage {};
    wait4(child, &wstatus, 0, &usage);
    run.maxResidentKb = usage.ru_maxrss;
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    run.out = readWhole(outPath);
    run.err = readWhole(errPath);
    std::remove(inPath.c_str());
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return run;
}

}  // namespace tarnwick_test

#endif
