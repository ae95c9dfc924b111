// tarnwick_scan_likelihood by the full likelihood of loci against the scan
// by the sites' totals on the same file in the same run: a FASTA genome of
// three species (records species.chromosome, three chromosomes, columns
// drawn from the model's site-pattern probabilities) in 100 kb windows on
// 4 threads with the default sub-blocks, loci of the default 1 kb. The
// target is at most five times the sites' scan. Every window fits the full
// likelihood of its 100 loci, so the loci scan's time grows with the
// windows: TARNWICK_BENCH_LOCI_SCAN_COLUMNS sets the file's columns
// (default 3 x 10^6, 30 windows; the ratio is what counts, the genome-wide
// fit of all loci included).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "drawn_counts.hpp"
#include "generated_files.hpp"
#include "ratio.hpp"
#include "tarnwick_inference.h"

namespace {

using tarnwick_bench::Bits;

constexpr std::uint64_t kDefaultColumns = 3000000;
constexpr int kChromosomes = 3;
constexpr int kThreads = 4;
constexpr double kTarget = 5.0;
// tau, t12, thetaRoot, thetaInner of the columns.
constexpr double kSpecies[4] = {0.004, 0.008, 0.006, 0.006};

std::uint64_t columns() {
    return tarnwick_bench::sizeFromEnvironment("TARNWICK_BENCH_LOCI_SCAN_COLUMNS", kDefaultColumns);
}

// The FASTA file, written once and removed at exit: each chromosome's
// columns drawn from the site-pattern probabilities, the bases of each
// pattern at random.
class FastaGenome {
public:
    FastaGenome() {
        path_ = tarnwick_bench::temporaryTemplate("loci_scan");
        const int fd = mkstemp(path_.data());
        std::FILE *out = fdopen(fd, "wb");
        static const char *const kNames[3] = {"human", "chimp", "gorilla"};
        static const char kBases[4] = {'A', 'C', 'G', 'T'};
        static const int kPattern[5][3] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 1, 2}};
        const std::array<double, 5> cumulated = tarnwick_bench::cumulatedProbabilities(kSpecies);
        const std::uint64_t perChromosome = columns() / kChromosomes;
        for (int c = 0; c < kChromosomes; ++c) {
            std::vector<char> rows[3];
            Bits bits(0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(c));
            for (std::uint64_t i = 0; i < perChromosome; ++i) {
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
                    rows[s].push_back(kBases[letters[kPattern[k][s]]]);
                }
            }
            for (int s = 0; s < 3; ++s) {
                std::fprintf(out, ">%s.chr%d\n", kNames[s], c + 1);
                for (std::uint64_t i = 0; i < perChromosome; i += 80) {
                    const std::uint64_t n = std::min<std::uint64_t>(80, perChromosome - i);
                    std::fwrite(rows[s].data() + i, 1, n, out);
                    std::fputc('\n', out);
                }
            }
        }
        std::fclose(out);
    }
    ~FastaGenome() { std::remove(path_.c_str()); }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

const FastaGenome &genome() {
    static const FastaGenome file;
    return file;
}

void scanBy(benchmark::State &state, int likelihood) {
    const char *const path = genome().path().c_str();
    const char *const empty = "";
    const char *const window = "100kb";
    const char *const output = "/dev/null";
    // Segments of 1 kb: records named species.chromosome would otherwise be
    // read as the loci of a multi-locus file, one a chromosome.
    const char *const locusLength = likelihood == TARNWICK_LIKELIHOOD_LOCI ? "1kb" : "";
    const int keepFiltered = 0, subBlocks = -1, threads = kThreads, format = TARNWICK_SCAN_TSV;
    const int stream = 0, progress = 0, size = TARNWICK_MESSAGE_SIZE, mode = TARNWICK_FIT_ONE_THETA;
    const double windowSites = 0.0, fixedValue = 0.0;
    double genomeFit[TARNWICK_FIT_RESULT_SIZE];
    double windows = 0.0;
    int status = 0;
    char message[TARNWICK_MESSAGE_SIZE];
    for (auto _ : state) {
        tarnwick_scan_likelihood(&path, &empty, &empty, &empty, &empty, &keepFiltered, nullptr,
                                 nullptr, nullptr, nullptr, &window, &empty, &windowSites,
                                 &subBlocks, &mode, &fixedValue, &likelihood, &locusLength, nullptr,
                                 nullptr, &threads, &format, &empty, &stream, &progress, &output,
                                 &empty, genomeFit, &windows, &status, message, &size);
        if (status != TARNWICK_OK) {
            state.SkipWithError(message);
            break;
        }
        benchmark::DoNotOptimize(genomeFit);
    }
    state.counters["windows"] = windows;
    state.counters["loci"] = genomeFit[TARNWICK_FIT_LOCI];
}

void scanSites(benchmark::State &state) { scanBy(state, TARNWICK_LIKELIHOOD_SITES); }
void scanLoci(benchmark::State &state) { scanBy(state, TARNWICK_LIKELIHOOD_LOCI); }

const bool kRegistered =
    (genome(),  // written before the first timing
     tarnwick_bench::registerTimed("scan_sites_100kb_windows_4_threads", scanSites)->UseRealTime(),
     tarnwick_bench::registerTimed("scan_loci_100kb_windows_4_threads", scanLoci)->UseRealTime(),
     tarnwick_bench::addRatio("loci scan / sites scan", "scan_loci_100kb_windows_4_threads",
                              "scan_sites_100kb_windows_4_threads", kTarget));

}  // namespace
