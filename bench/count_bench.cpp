// tarnwick_count_file on an uncompressed FASTA alignment of three records of
// 10^8 bases (3 x 10^8 bases, 305 MB, in the page cache) against its floor:
// `wc -l` on the same file, run as a process of its own, side by side in
// this run. Counting reads the file twice (once to find the records, once
// through three readers in step) and classifies every column, so it may
// take at most three times as long. The counters show the columns counted
// and the largest resident size of this process, which stays far below the
// size of the file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ratio.hpp"
#include "tarnwick_inference.h"

namespace {

constexpr std::uint64_t kColumns = 100000000;
constexpr std::size_t kLineWidth = 60;
constexpr double kTarget = 3.0;
// Of 1000 columns, how many differ in one taxon, hold a gap or an N.
constexpr std::uint64_t kChangesPerThousand = 20;
constexpr std::uint64_t kGapsPerThousand = 2;
constexpr std::uint64_t kNsPerThousand = 1;

// A generator of the benchmark's own, fast and fixed (xorshift64*).
class Bits {
public:
    std::uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }

private:
    std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

// The alignment file, written once and removed at exit.
class Alignment {
public:
    Alignment() {
        const char *tmp = std::getenv("TMPDIR");
        path_ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                "/tarnwick-bench-count-XXXXXX";
        const int fd = mkstemp(path_.data());
        std::FILE *out = fdopen(fd, "wb");
        const char *const names[3] = {"human", "chimp", "gorilla"};
        for (int taxon = 0; taxon < 3; ++taxon) {
            std::fprintf(out, ">%s generated for the benchmark\n", names[taxon]);
            writeRecord(out, taxon);
        }
        std::fclose(out);
    }
    ~Alignment() { std::remove(path_.c_str()); }
    const std::string &path() const { return path_; }

private:
    // The three records share an ancestral base at each column (the same
    // generator sequence for each taxon); each taxon changes some of them.
    static void writeRecord(std::FILE *out, int taxon) {
        static const char kBases[4] = {'A', 'C', 'G', 'T'};
        Bits shared;
        Bits own;
        for (int skip = 0; skip < taxon; ++skip) {
            own.next();
        }
        std::vector<char> line(kLineWidth + 1, '\n');
        for (std::uint64_t column = 0; column < kColumns;) {
            const std::size_t width =
                static_cast<std::size_t>(std::min<std::uint64_t>(kLineWidth, kColumns - column));
            for (std::size_t i = 0; i < width; ++i) {
                const std::uint64_t draw = shared.next();
                const std::uint64_t mine = own.next() % 1000;
                char base = kBases[draw & 3];
                if (mine < kChangesPerThousand) {
                    base = kBases[(draw >> 2) & 3];
                } else if (mine < kChangesPerThousand + kGapsPerThousand) {
                    base = '-';
                } else if (mine < kChangesPerThousand + kGapsPerThousand + kNsPerThousand) {
                    base = 'N';
                }
                line[i] = base;
            }
            line[width] = '\n';
            std::fwrite(line.data(), 1, width + 1, out);
            column += width;
        }
    }

    std::string path_;
};

const Alignment &alignment() {
    static const Alignment file;
    return file;
}

double maxResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

void countFile(benchmark::State &state) {
    const char *const path = alignment().path().c_str();
    const char *const taxa = nullptr;
    const int blockLength = TARNWICK_BLOCK_NONE, capacity = 1, size = TARNWICK_MESSAGE_SIZE;
    double counts[TARNWICK_CLASSES], skipped[TARNWICK_SKIP_REASONS];
    char names[TARNWICK_MESSAGE_SIZE], message[TARNWICK_MESSAGE_SIZE];
    int blockCount = 0, status = 0;
    for (auto _ : state) {
        tarnwick_count_file(&path, &taxa, &blockLength, &capacity, counts, skipped, &blockCount,
                            names, &size, &status, message, &size);
        if (status != TARNWICK_OK) {
            state.SkipWithError(message);
            break;
        }
        benchmark::DoNotOptimize(counts);
    }
    double columns = 0;
    for (double n : counts) {
        columns += n;
    }
    for (double n : skipped) {
        columns += n;
    }
    state.counters["columns"] = columns;
    state.counters["max_rss_MiB"] = maxResidentMiB();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 3 *
                            static_cast<std::int64_t>(kColumns));
}

// `wc -l FILE` with its output on /dev/null, start to exit.
void wcLines(benchmark::State &state) {
    const std::string &path = alignment().path();
    for (auto _ : state) {
        const pid_t child = fork();
        if (child == 0) {
            const int devNull = open("/dev/null", O_WRONLY);
            dup2(devNull, STDOUT_FILENO);
            execlp("wc", "wc", "-l", path.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("wc -l failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 3 *
                            static_cast<std::int64_t>(kColumns));
}

const bool kRegistered =
    (tarnwick_bench::registerTimed("count_file_3x1e8_bases", countFile)->UseRealTime(),
     tarnwick_bench::registerTimed("wc_l_same_file", wcLines)->UseRealTime(),
     tarnwick_bench::addRatio("count_file / wc -l", "count_file_3x1e8_bases", "wc_l_same_file",
                              kTarget));

}  // namespace
