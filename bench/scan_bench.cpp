// tarnwick_scan of a whole-genome alignment of three species (MAF, 3 x 10^8
// aligned columns on three chromosomes, blocks of 10 kb, in the page cache;
// and the same kind of genome as FASTA records species.chromosome, plain
// and gzip-compressed) in 100 kb windows on 4 threads with the scan's
// default sub-blocks against its floor: tarnwick_count_genome of the same
// file, which reads and classifies every column as the scan does but fits
// nothing. The scan may take at most twice as long: its 3000
// fits run beside the reading. TARNWICK_BENCH_SCAN_COLUMNS sets a smaller
// file (the ratio is what counts). The counters show the windows and the
// largest resident size, which stays far below the size of the file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "drawn_counts.hpp"
#include "generated_files.hpp"
#include "ratio.hpp"
#include "tarnwick_inference.h"

namespace {

using tarnwick_bench::Bits;
using tarnwick_bench::maxResidentMiB;

constexpr std::uint64_t kDefaultColumns = 300000000;
constexpr std::uint64_t kBlockColumns = 10000;
constexpr int kChromosomes = 3;
constexpr int kThreads = 4;
constexpr double kTarget = 2.0;
// The species tree the columns are drawn from (tau, t12, thetaRoot,
// thetaInner), so that every window's fit does the work of a real one.
constexpr double kSpecies[4] = {0.01, 0.02, 0.02, 0.02};
// Of 1000 columns of a species, how many hold a gap or an N.
constexpr std::uint64_t kGapsPerThousand = 2;
constexpr std::uint64_t kNsPerThousand = 1;

std::uint64_t columns() {
    return tarnwick_bench::sizeFromEnvironment("TARNWICK_BENCH_SCAN_COLUMNS", kDefaultColumns);
}

// One column of the three species drawn from the five site-pattern
// probabilities of the model (cumulated), the bases of its pattern at
// random, with gaps (never in the reference) and Ns sprinkled.
void drawColumn(Bits &bits, const std::array<double, 5> &cumulated, char column[3]) {
    static const char kBases[4] = {'A', 'C', 'G', 'T'};
    // The bases of taxa 1, 2, 3 of each class: 0 is x, 1 is y, 2 is z.
    static const int kPattern[5][3] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 1, 2}};
    const std::uint64_t draw = bits.next();
    const double u = static_cast<double>(draw >> 11) * 0x1.0p-53;
    int k = 0;
    while (k < 4 && u >= cumulated[static_cast<size_t>(k)]) {
        ++k;
    }
    const int x = static_cast<int>(draw & 3);
    const int y = (x + 1 + static_cast<int>((draw >> 2) % 3)) % 4;
    int z = 0;
    while (z == x || z == y) {
        ++z;
    }
    const int letters[3] = {x, y, z};
    for (int s = 0; s < 3; ++s) {
        const std::uint64_t mine = (draw >> (16 + 12 * s)) % 1000;
        char base = kBases[letters[kPattern[k][s]]];
        if (mine < kGapsPerThousand && s > 0) {
            base = '-';
        } else if (mine < kGapsPerThousand + kNsPerThousand) {
            base = 'N';
        }
        column[s] = base;
    }
}

// The MAF file, written once and removed at exit: blocks of three rows of
// columns drawn by drawColumn.
class Genome {
public:
    Genome() {
        path_ = tarnwick_bench::temporaryTemplate("scan");
        const int fd = mkstemp(path_.data());
        std::FILE *out = fdopen(fd, "wb");
        std::fprintf(out, "##maf version=1 scoring=none\n\n");
        static const char *const kNames[3] = {"human", "chimp", "gorilla"};
        const std::array<double, 5> cumulated = tarnwick_bench::cumulatedProbabilities(kSpecies);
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
                    char column[3];
                    drawColumn(bits, cumulated, column);
                    for (int s = 0; s < 3; ++s) {
                        rows[s][i] = column[s];
                    }
                }
                std::fprintf(out, "a score=0\n");
                for (int s = 0; s < 3; ++s) {
                    const auto letters = static_cast<unsigned long long>(
                        size - static_cast<std::uint64_t>(
                                   std::count(rows[s].begin(), rows[s].end(), '-')));
                    std::fprintf(out, "s %s.chr%d %llu %llu + %llu ", kNames[s], c + 1,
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

// The same kind of genome as FASTA records human.chr1, chimp.chr1, ...
// (lines of 80 bases), and its gzip copy: each record redraws its
// chromosome's columns from the chromosome's own seed and keeps its row.
class FastaGenome {
public:
    FastaGenome() {
        path_ = tarnwick_bench::temporaryTemplate("scan_fasta");
        const int fd = mkstemp(path_.data());
        std::FILE *out = fdopen(fd, "wb");
        static const char *const kNames[3] = {"human", "chimp", "gorilla"};
        const std::array<double, 5> cumulated = tarnwick_bench::cumulatedProbabilities(kSpecies);
        const std::uint64_t perChromosome = columns() / kChromosomes;
        std::vector<char> line;
        for (int c = 0; c < kChromosomes; ++c) {
            for (int s = 0; s < 3; ++s) {
                std::fprintf(out, ">%s.chr%d\n", kNames[s], c + 1);
                Bits bits(0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(c));
                line.clear();
                for (std::uint64_t i = 0; i < perChromosome; ++i) {
                    char column[3];
                    drawColumn(bits, cumulated, column);
                    line.push_back(column[s]);
                    if (line.size() == 80 || i + 1 == perChromosome) {
                        line.push_back('\n');
                        std::fwrite(line.data(), 1, line.size(), out);
                        line.clear();
                    }
                }
            }
        }
        std::fclose(out);
        gzipPath_ = path_ + ".gz";
        const std::string command = "gzip -1 -c '" + path_ + "' > '" + gzipPath_ + "'";
        if (std::system(command.c_str()) != 0) {
            gzipPath_.clear();
        }
    }
    ~FastaGenome() {
        std::remove(path_.c_str());
        if (!gzipPath_.empty()) {
            std::remove(gzipPath_.c_str());
        }
    }
    const std::string &path() const { return path_; }
    const std::string &gzipPath() const { return gzipPath_; }

private:
    std::string path_;
    std::string gzipPath_;
};

const FastaGenome &fastaGenome() {
    static const FastaGenome file;
    return file;
}

void countFile(benchmark::State &state, const std::string &file) {
    if (file.empty()) {
        state.SkipWithError("the file could not be written");
        return;
    }
    const char *const path = file.c_str();
    const char *const empty = "";
    const int keepFiltered = 0, mode = TARNWICK_BLOCKS_ONE, capacity = 1;
    const int size = TARNWICK_MESSAGE_SIZE;
    double counts[10], skipped[2 * TARNWICK_GENOME_SKIP_REASONS], extent[2];
    int chromosome = 0, blockCount = 0, invariantKnown = 0, status = 0;
    char chromosomes[256], names[256], message[TARNWICK_MESSAGE_SIZE];
    const int chromosomesSize = sizeof chromosomes, namesSize = sizeof names;
    for (auto _ : state) {
        tarnwick_count_genome(&path, &empty, &empty, &empty, &empty, &keepFiltered, nullptr,
                              nullptr, nullptr, nullptr, &mode, &empty, &capacity, counts, skipped,
                              extent, &chromosome, chromosomes, &chromosomesSize, &blockCount,
                              names, &namesSize, &invariantKnown, &status, message, &size);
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

void scanFile(benchmark::State &state, const std::string &file) {
    if (file.empty()) {
        state.SkipWithError("the file could not be written");
        return;
    }
    const char *const path = file.c_str();
    const char *const empty = "";
    const char *const window = "100kb";
    const char *const output = "/dev/null";
    const int keepFiltered = 0, subBlocks = -1, threads = kThreads, format = TARNWICK_SCAN_TSV;
    const int stream = 0, progress = 0, size = TARNWICK_MESSAGE_SIZE;
    const double windowSites = 0.0;
    double genomeFit[TARNWICK_FIT_RESULT_SIZE];
    double windows = 0.0;
    int status = 0;
    char message[TARNWICK_MESSAGE_SIZE];
    for (auto _ : state) {
        tarnwick_scan(&path, &empty, &empty, &empty, &empty, &keepFiltered, nullptr, nullptr,
                      nullptr, nullptr, &window, &empty, &windowSites, &subBlocks, &threads,
                      &format, &empty, &stream, &progress, &output, &empty, genomeFit, &windows,
                      &status, message, &size);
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

void scanGenome(benchmark::State &state) { scanFile(state, genome().path()); }
void countGenome(benchmark::State &state) { countFile(state, genome().path()); }
void scanFasta(benchmark::State &state) { scanFile(state, fastaGenome().path()); }
void countFasta(benchmark::State &state) { countFile(state, fastaGenome().path()); }
void scanFastaGzip(benchmark::State &state) { scanFile(state, fastaGenome().gzipPath()); }
void countFastaGzip(benchmark::State &state) { countFile(state, fastaGenome().gzipPath()); }

const bool kRegistered =
    (genome(),  // written before the first timing
     fastaGenome(),
     tarnwick_bench::registerTimed("scan_100kb_windows_4_threads", scanGenome)->UseRealTime(),
     tarnwick_bench::registerTimed("count_genome_same_file", countGenome)->UseRealTime(),
     tarnwick_bench::registerTimed("scan_fasta_100kb_windows_4_threads", scanFasta)->UseRealTime(),
     tarnwick_bench::registerTimed("count_fasta_same_file", countFasta)->UseRealTime(),
     tarnwick_bench::registerTimed("scan_fasta_gz_100kb_windows_4_threads", scanFastaGzip)
         ->UseRealTime(),
     tarnwick_bench::registerTimed("count_fasta_gz_same_file", countFastaGzip)->UseRealTime(),
     tarnwick_bench::addRatio("scan / count", "scan_100kb_windows_4_threads",
                              "count_genome_same_file", kTarget),
     tarnwick_bench::addRatio("FASTA scan / count", "scan_fasta_100kb_windows_4_threads",
                              "count_fasta_same_file", kTarget),
     tarnwick_bench::addRatio("gzip FASTA scan / count", "scan_fasta_gz_100kb_windows_4_threads",
                              "count_fasta_gz_same_file", kTarget));

}  // namespace
