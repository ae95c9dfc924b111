// tarnwick_count_genome on an uncompressed three-species MAF (blocks of
// 10^4 columns, 10^8 columns in all by default, 3 x 10^8 with
// TARNWICK_BENCH_MAF_COLUMNS=300000000; in the page cache) counted into
// blocks of 5 Mb, against two others on the same file in the same run:
// `wc -l`, the floor (the counting may take at most three times as long),
// and Debian's maffilter computing per-block site statistics of the three
// species (SequenceStatistics with SiteStatistics: maffilter has no count of
// the three-species site patterns, so its nearest pass over every column is
// timed; the counting should be at least ten times faster). maffilter is
// left out when it is not installed. The counters show the columns counted
// and the largest resident size of this process, flat in the file's size.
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
constexpr std::uint64_t kBlockColumns = 10000;
constexpr double kWcTarget = 3.0;
constexpr double kMaffilterTarget = 0.1;
// Of 1000 columns, how many differ in one taxon, hold a gap or an N.
constexpr std::uint64_t kChangesPerThousand = 20;
constexpr std::uint64_t kGapsPerThousand = 2;
constexpr std::uint64_t kNsPerThousand = 1;

std::uint64_t columnCount() {
    return tarnwick_bench::sizeFromEnvironment("TARNWICK_BENCH_MAF_COLUMNS", kDefaultColumns);
}

// The MAF file, written once and removed at exit: blocks of three rows
// hg.chr1, pt.chr1, gg.chr1 sharing an ancestral base at each column, each
// row changing some of them.
class Maf {
public:
    Maf() : columns_(columnCount()) {
        path_ = tarnwick_bench::temporaryTemplate("maf");
        const int fd = mkstemp(path_.data());
        std::FILE *out = fdopen(fd, "wb");
        std::fprintf(out, "##maf version=1 scoring=none\n");
        static const char kBases[4] = {'A', 'C', 'G', 'T'};
        static const char *const kNames[3] = {"hg", "pt", "gg"};
        Bits shared(0x9E3779B97F4A7C15ull);
        std::vector<Bits> own = {Bits(1), Bits(2), Bits(3)};
        std::uint64_t starts[3] = {0, 0, 0};
        std::vector<std::string> rows(3);
        std::vector<unsigned char> ancestral(kBlockColumns);
        for (std::uint64_t done = 0; done < columns_; done += kBlockColumns) {
            const std::size_t width =
                static_cast<std::size_t>(std::min<std::uint64_t>(kBlockColumns, columns_ - done));
            for (std::size_t i = 0; i < width; ++i) {
                ancestral[i] = static_cast<unsigned char>(shared.next() & 15);
            }
            std::fprintf(out, "a score=0\n");
            for (int t = 0; t < 3; ++t) {
                std::string &row = rows[static_cast<std::size_t>(t)];
                row.assign(width, 'A');
                std::uint64_t size = 0;
                for (std::size_t i = 0; i < width; ++i) {
                    const std::uint64_t mine = own[static_cast<std::size_t>(t)].next() % 1000;
                    char base = kBases[ancestral[i] & 3];
                    if (mine < kChangesPerThousand) {
                        base = kBases[(ancestral[i] >> 2) & 3];
                    } else if (mine < kChangesPerThousand + kGapsPerThousand) {
                        base = '-';
                    } else if (mine < kChangesPerThousand + kGapsPerThousand + kNsPerThousand) {
                        base = 'N';
                    }
                    row[i] = base;
                    size += base == '-' ? 0 : 1;
                }
                std::fprintf(out, "s %s.chr1 %llu %llu + %llu %s\n", kNames[t],
                             static_cast<unsigned long long>(starts[t]),
                             static_cast<unsigned long long>(size),
                             static_cast<unsigned long long>(columns_), row.c_str());
                starts[t] += size;
            }
            std::fprintf(out, "\n");
        }
        std::fclose(out);
    }
    ~Maf() { std::remove(path_.c_str()); }
    const std::string &path() const { return path_; }
    std::uint64_t columns() const { return columns_; }

private:
    std::uint64_t columns_;
    std::string path_;
};

const Maf &maf() {
    static const Maf file;
    return file;
}

void countMaf(benchmark::State &state) {
    const char *const path = maf().path().c_str();
    const char *const none = "";
    const char *const length = "5Mb";
    const int mode = TARNWICK_BLOCKS_BASES, keepFiltered = 0, size = TARNWICK_MESSAGE_SIZE;
    const int capacity = 1024, chromosomesSize = 1 << 12;
    std::vector<double> counts(TARNWICK_CLASSES * (capacity + 1));
    std::vector<double> skipped(TARNWICK_GENOME_SKIP_REASONS * (capacity + 1));
    std::vector<double> extent(2 * capacity);
    std::vector<int> chromosome(capacity);
    std::vector<char> chromosomes(chromosomesSize);
    char names[TARNWICK_MESSAGE_SIZE], message[TARNWICK_MESSAGE_SIZE];
    int blockCount = 0, invariantKnown = 0, status = 0;
    for (auto _ : state) {
        tarnwick_count_genome(&path, &none, &none, &none, &none, &keepFiltered, nullptr, nullptr,
                              nullptr, nullptr, &mode, &length, &capacity, counts.data(),
                              skipped.data(), extent.data(), chromosome.data(), chromosomes.data(),
                              &chromosomesSize, &blockCount, names, &size, &invariantKnown, &status,
                              message, &size);
        if (status != TARNWICK_OK) {
            state.SkipWithError(message);
            break;
        }
        benchmark::DoNotOptimize(counts.data());
    }
    double columns = 0;
    for (int k = 0; k < TARNWICK_CLASSES; ++k) {
        columns += counts[static_cast<std::size_t>(TARNWICK_CLASSES * capacity + k)];
    }
    for (int r = 0; r < TARNWICK_GENOME_SKIP_REASONS; ++r) {
        columns += skipped[static_cast<std::size_t>(TARNWICK_GENOME_SKIP_REASONS * capacity + r)];
    }
    state.counters["columns"] = columns;
    state.counters["blocks"] = blockCount;
    state.counters["max_rss_MiB"] = maxResidentMiB();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 3 *
                            static_cast<std::int64_t>(maf().columns()));
}

// Runs `argv` with its output and errors on /dev/null, start to exit.
void timeProgram(benchmark::State &state, const std::vector<std::string> &argv) {
    for (auto _ : state) {
        if (!tarnwick_bench::runQuietly(argv)) {
            state.SkipWithError((argv[0] + " failed").c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 3 *
                            static_cast<std::int64_t>(maf().columns()));
}

void wcLines(benchmark::State &state) { timeProgram(state, {"wc", "-l", maf().path()}); }

void maffilterSiteStatistics(benchmark::State &state) {
    const std::string table = maf().path() + ".statistics.csv";
    timeProgram(state, {"maffilter", "input.file=" + maf().path(), "input.format=Maf",
                        "input.file.compression=none", "output.log=/dev/null",
                        "maf.filter=SequenceStatistics(statistics=(SiteStatistics(species=(hg,pt,"
                        "gg))),ref_species=hg,file=" +
                            table + ",compression=none)"});
    std::remove(table.c_str());
}

bool hasMaffilter() { return std::system("command -v maffilter > /dev/null 2>&1") == 0; }

const bool kRegistered =
    (tarnwick_bench::registerTimed("count_maf_5Mb_blocks", countMaf)->UseRealTime(),
     tarnwick_bench::registerTimed("wc_l_same_file", wcLines)->UseRealTime(),
     tarnwick_bench::addRatio("count MAF / wc -l", "count_maf_5Mb_blocks", "wc_l_same_file",
                              kWcTarget),
     hasMaffilter() &&
         (tarnwick_bench::registerTimed("maffilter_site_statistics", maffilterSiteStatistics)
              ->UseRealTime()
              ->Repetitions(2),
          tarnwick_bench::addRatio("count MAF / maffilter SiteStatistics", "count_maf_5Mb_blocks",
                                   "maffilter_site_statistics", kMaffilterTarget)));

}  // namespace
