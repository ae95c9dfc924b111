// The entry of every benchmark program here: runs the registered benchmarks
// with standard output on /dev/null, so that trace lines cost what writing
// them costs and show nowhere, reports to the original standard output, and
// ends with one line per registered ratio.
//
// Exit status: 0 when every ratio is within its target, 1 when one is not, 2
// on bad arguments.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "ratio.hpp"

namespace tarnwick_bench {
namespace {

struct Ratio {
    std::string label;
    std::string measured;
    std::string floor;
    double target;
};

std::vector<Ratio> &ratios() {
    static std::vector<Ratio> registered;
    return registered;
}

struct Limit {
    std::string label;
    std::string measured;
    double targetMilliseconds;
};

std::vector<Limit> &limits() {
    static std::vector<Limit> registered;
    return registered;
}

// An output stream buffer over a C stream.
class FileStreambuf : public std::streambuf {
public:
    explicit FileStreambuf(std::FILE *file) : file_(file) {}

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        return std::fputc(c, file_) == EOF ? traits_type::eof() : c;
    }
    std::streamsize xsputn(const char *s, std::streamsize n) override {
        return static_cast<std::streamsize>(std::fwrite(s, 1, static_cast<std::size_t>(n), file_));
    }
    int sync() override { return std::fflush(file_) == 0 ? 0 : -1; }

private:
    std::FILE *file_;
};

// The console report, remembering the fastest repetition of each benchmark.
class FastestRunReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) {
                continue;
            }
            const double time = run.GetAdjustedRealTime();
            const auto [entry, fresh] = fastest_.emplace(run.run_name.function_name, time);
            if (!fresh) {
                entry->second = std::min(entry->second, time);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    const double *fastest(const std::string &name) const {
        const auto entry = fastest_.find(name);
        return entry == fastest_.end() ? nullptr : &entry->second;
    }

private:
    std::map<std::string, double> fastest_;
};

}  // namespace

benchmark::internal::Benchmark *registerTimed(const std::string &name,
                                              void (*function)(benchmark::State &)) {
    return benchmark::RegisterBenchmark(name.c_str(), function)
        ->Repetitions(kRepetitions)
        ->MinTime(kMinTimeSeconds)
        ->Unit(benchmark::kMicrosecond);
}

bool addRatio(const std::string &label, const std::string &measured, const std::string &floor,
              double target) {
    ratios().push_back({label, measured, floor, target});
    return true;
}

bool addLimit(const std::string &label, const std::string &measured, double targetMilliseconds) {
    limits().push_back({label, measured, targetMilliseconds});
    return true;
}

}  // namespace tarnwick_bench

int main(int argc, char **argv) {
    // Interleaving the repetitions spreads any drift of the machine's speed
    // over both sides of a ratio; a flag on the command line still wins.
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char *> args(argv, argv + argc);
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 2;
    }

    std::fflush(stdout);
    const int reportFd = dup(STDOUT_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    std::FILE *report = reportFd >= 0 ? fdopen(reportFd, "w") : nullptr;
    if (report == nullptr || devNull < 0 || dup2(devNull, STDOUT_FILENO) < 0) {
        std::perror("cannot put standard output on /dev/null");
        return 2;
    }
    close(devNull);

    tarnwick_bench::FileStreambuf buffer(report);
    std::ostream out(&buffer);
    tarnwick_bench::FastestRunReporter reporter(isatty(reportFd)
                                                    ? benchmark::ConsoleReporter::OO_Defaults
                                                    : benchmark::ConsoleReporter::OO_Tabular);
    reporter.SetOutputStream(&out);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bool withinTargets = true;
    out << '\n';
    for (const tarnwick_bench::Ratio &r : tarnwick_bench::ratios()) {
        const double *measured = reporter.fastest(r.measured);
        const double *floor = reporter.fastest(r.floor);
        if (measured == nullptr || floor == nullptr) {
            continue;  // filtered out
        }
        const double ratio = *measured / *floor;
        const bool within = ratio <= r.target;
        withinTargets = withinTargets && within;
        char line[256];
        std::snprintf(line, sizeof line, "%s: %.2f (target at most %.2f%s)\n", r.label.c_str(),
                      ratio, r.target, within ? "" : ", MISSED");
        out << line;
    }
    for (const tarnwick_bench::Limit &l : tarnwick_bench::limits()) {
        const double *measured = reporter.fastest(l.measured);
        if (measured == nullptr) {
            continue;  // filtered out
        }
        // registerTimed reports in microseconds.
        const double milliseconds = *measured / 1000.0;
        const bool within = milliseconds <= l.targetMilliseconds;
        withinTargets = withinTargets && within;
        char line[256];
        std::snprintf(line, sizeof line, "%s: %.3f ms (target at most %g ms%s)\n", l.label.c_str(),
                      milliseconds, l.targetMilliseconds, within ? "" : ", MISSED");
        out << line;
    }
    out.flush();
    std::fclose(report);
    return withinTargets ? 0 : 1;
}
