// tarnwick_scan of a whole-genome alignment of three species (MAF, 3 x 10^8
// aligned columns on three chromosomes, blocks of 10 kb, in the page cache)
// in 100 kb windows on 4 threads against its floor: tarnwick_count_genome
// of the same file, which reads and classifies every column as the scan
// does but fits nothing. The scan may take at most twice as long: its 3000
// fits run beside the reading. TARNWICK_BENCH_SCAN_COLUMNS sets a smaller
// file (the ratio is what counts). The counters show the windows and the
// largest resident size, which stays far below the size of the file.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ratio.hpp"
#include "tarnwick_inference.h"

namespace {

constexpr std::uint64_t kDefaultColumns = 300000000;
constexpr std::uint64_t kBlockColumns = 10000;
constexpr int kChromosomes = 3;
constexpr int kThreads = 4;
constexpr double kTarget = 2.0;
// Of 1000 columns, how many differ in one species, hold a gap or an N.
constexpr std::uint64_t kChangesPerThousand = 20;
constexpr std::uint64_t kGapsPerThousand = 2;
constexpr std::uint64_t kNsPerThousand = 1;

std::uint64_t columns() {
    const char *text = std::getenv("TARNWICK_BENCH_SCAN_COLUMNS");
    const std::uint64_t n = text != nullptr ? std::strtoull(text, nullptr, 10) : 0;
    return n > 0 ? n : kDefaultColumns;
}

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

// The MAF file, written once and removed at exit: blocks of three rows
// sharing an ancestral base per column, each species changing some.
class Genome {
public:
    Genome() {
        const char *tmp = std::getenv("TMPDIR");
        path_ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                "/tarnwick-bench-scan-XXXXXX";
        const int fd = mkstemp(path_.data());
        std::FILE *out = fdopen(fd, "wb");
        std::fprintf(out, "##maf version=1 scoring=none\n\n");
        static const char kBases[4] = {'A', 'C', 'G', 'T'};
        static const char *const kSpecies[3] = {"human", "chimp", "gorilla"};
        const std::uint64_t perChromosome = columns() / kChromosomes;
        Bits bits;
        std::vector<char> rows[3];
        for (int c = 0; c < kChromosomes; ++c) {
            for (std::uint64_t at = 0; at < perChromosome; at += kBlockColumns) {
                const std::uint64_t size = std::min(kBlockColumns, perChromosome - at);
                for (auto &row : rows) {
                    row.resize(size);
                }
                for (std::uint64_t i = 0; i < size; ++i) {
                    const std::uint64_t draw = bits.next();
                    for (int s = 0; s < 3; ++s) {
                        const std::uint64_t mine = (draw >> (16 + 12 * s)) % 1000;
                        char base = kBases[draw & 3];
                        if (mine < kChangesPerThousand) {
                            base = kBases[(draw >> (2 + 2 * s)) & 3];
                        } else if (mine < kChangesPerThousand + kGapsPerThousand && s > 0) {
                            base = '-';
                        } else if (mine < kChangesPerThousand + kGapsPerThousand + kNsPerThousand) {
                            base = 'N';
                        }
                        rows[s][i] = base;
                    }
                }
                std::fprintf(out, "a score=0\n");
                for (int s = 0; s < 3; ++s) {
                    const auto letters = static_cast<unsigned long long>(
                        size - static_cast<std::uint64_t>(
                                   std::count(rows[s].begin(), rows[s].end(), '-')));
                    std::fprintf(out, "s %s.chr%d %llu %llu + %llu ", kSpecies[s], c + 1,
                                 static_cast<unsigned long long>(at), letters,
                                 static_cast<unsigned long long>(perChromosome));
                    std::fwrite(rows[s].data(), 1, size, out);
                    std::fputc('\n', out);
                }
                std::fputc('\n', out);
            }
        }
        std::fclose(out);
    }
    ~Genome() { std::remove(path_.c_str()); }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

const Genome &genome() {
    static const Genome file;
    return file;
}

double maxResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

void countGenome(benchmark::State &state) {
    const char *const path = genome().path().c_str();
    const char *const empty = "";
    const int keepFiltered = 0, mode = TARNWICK_BLOCKS_ONE, capacity = 1;
    const int size = TARNWICK_MESSAGE_SIZE;
    double counts[10], skipped[2 * TARNWICK_GENOME_SKIP_REASONS], extent[2];
    int chromosome = 0, blockCount = 0, invariantKnown = 0, status = 0;
    char chromosomes[256], names[256], message[TARNWICK_MESSAGE_SIZE];
    const int chromosomesSize = sizeof chromosomes, namesSize = sizeof names;
    for (auto _ : state) {
        tarnwick_count_genome(&path, &empty, &empty, &empty, &empty, &keepFiltered, &mode, &empty,
                              &capacity, counts, skipped, extent, &chromosome, chromosomes,
                              &chromosomesSize, &blockCount, names, &namesSize, &invariantKnown,
                              &status, message, &size);
        if (status != TARNWICK_OK) {
            state.SkipWithError(message);
            break;
        }
        benchmark::DoNotOptimize(counts);
    }
    state.counters["max_rss_MiB"] = maxResidentMiB();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 3 *
                            static_cast<std::int64_t>(columns()));
}

void scanGenome(benchmark::State &state) {
    const char *const path = genome().path().c_str();
    const char *const empty = "";
    const char *const window = "100kb";
    const char *const output = "/dev/null";
    const int keepFiltered = 0, subBlocks = 0, threads = kThreads, format = TARNWICK_SCAN_TSV;
    const int stream = 0, progress = 0, size = TARNWICK_MESSAGE_SIZE;
    const double windowSites = 0.0;
    double genomeFit[TARNWICK_FIT_RESULT_SIZE];
    double windows = 0.0;
    int status = 0;
    char message[TARNWICK_MESSAGE_SIZE];
    for (auto _ : state) {
        tarnwick_scan(&path, &empty, &empty, &empty, &empty, &keepFiltered, &window, &empty,
                      &windowSites, &subBlocks, &threads, &format, &empty, &stream, &progress,
                      &output, &empty, genomeFit, &windows, &status, message, &size);
        if (status != TARNWICK_OK) {
            state.SkipWithError(message);
            break;
        }
        benchmark::DoNotOptimize(genomeFit);
    }
    state.counters["windows"] = windows;
    state.counters["max_rss_MiB"] = maxResidentMiB();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 3 *
                            static_cast<std::int64_t>(columns()));
}

const bool kRegistered =
    (genome(),  // written before the first timing
     tarnwick_bench::registerTimed("scan_100kb_windows_4_threads", scanGenome)->UseRealTime(),
     tarnwick_bench::registerTimed("count_genome_same_file", countGenome)->UseRealTime(),
     tarnwick_bench::addRatio("scan / count", "scan_100kb_windows_4_threads",
                              "count_genome_same_file", kTarget));

}  // namespace
