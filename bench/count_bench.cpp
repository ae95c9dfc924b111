// tarnwick_count_file on an uncompressed FASTA alignment of three records of
// 10^8 bases (3 x 10^8 bases, 305 MB, in the page cache) against its floor:
// `wc -l` on the same file, run as a process of its own, side by side in
// this run. Counting reads the file twice (once to find the records, once
// through three readers in step) and classifies every column, so it may
// take at most three times as long. The counters show the columns counted
// and the largest resident size of this process, which stays far below the
// size of the file. TARNWICK_BENCH_COUNT_COLUMNS sets shorter records (the
// ratio is what counts).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "generated_files.hpp"
#include "ratio.hpp"
#include "tarnwick_inference.h"

namespace {

using tarnwick_bench::Bits;
using tarnwick_bench::maxResidentMiB;

constexpr std::uint64_t kDefaultColumns = 100000000;
constexpr std::size_t kLineWidth = 60;
constexpr double kTarget = 3.0;
// Of 1000 columns, how many differ in one taxon, hold a gap or an N.
constexpr std::uint64_t kChangesPerThousand = 20;
constexpr std::uint64_t kGapsPerThousand = 2;
constexpr std::uint64_t kNsPerThousand = 1;

std::uint64_t columns() {
    return tarnwick_bench::sizeFromEnvironment("TARNWICK_BENCH_COUNT_COLUMNS", kDefaultColumns);
}

// The alignment file, written once and removed at exit.
class Alignment {
public:
    Alignment() {
        path_ = tarnwick_bench::temporaryTemplate("count");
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
        const std::uint64_t total = columns();
        for (std::uint64_t column = 0; column < total;) {
            const std::size_t width =
                static_cast<std::size_t>(std::min<std::uint64_t>(kLineWidth, total - column));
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
    double counted = 0;
    for (double n : counts) {
        counted += n;
    }
    for (double n : skipped) {
        counted += n;
    }
    state.counters["columns"] = counted;
    state.counters["max_rss_MiB"] = maxResidentMiB();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 3 *
                            static_cast<std::int64_t>(columns()));
}

// `wc -l FILE` with its output on /dev/null, start to exit.
void wcLines(benchmark::State &state) {
    const std::string &path = alignment().path();
    for (auto _ : state) {
        if (!tarnwick_bench::runQuietly({"wc", "-l", path})) {
            state.SkipWithError("wc -l failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 3 *
                            static_cast<std::int64_t>(columns()));
}

const bool kRegistered =
    (tarnwick_bench::registerTimed("count_file_3x1e8_bases", countFile)->UseRealTime(),
     tarnwick_bench::registerTimed("wc_l_same_file", wcLines)->UseRealTime(),
     tarnwick_bench::addRatio("count_file / wc -l", "count_file_3x1e8_bases", "wc_l_same_file",
                              kTarget));

}  // namespace
