// Reading variant calls into runs of expected class counts against htslib's
// own tool, side by side in this run: a bgzip-compressed VCF of 30 diploid
// samples (10 per species), 10^6 records by default
// (TARNWICK_BENCH_VCF_RECORDS sets another number), in the page cache.
//   - the VCF read by the reader against `bcftools view -Ou -o /dev/null`
//     on the same file (which parses every record as the reader must):
//     at most 1.5 times as long;
//   - its BCF twin against the VCF: faster (BCF needs no text parsing);
//   - a --region of a tenth of the chromosome on the tabix-indexed VCF
//     against the whole file: at most 0.15 of its time (the index lets it
//     read that tenth alone);
//   - a BCF of 900 samples (300 per species, a twentieth of the records)
//     against `bcftools view -Ou -o /dev/null` on the same BCF: at most 1.5
//     times as long (both decode every sample's genotypes).
#include <benchmark/benchmark.h>
#include <htslib/bgzf.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "generated_files.hpp"
#include "ratio.hpp"
#include "readers/variant_calls.hpp"

namespace {

using tarnwick_bench::Bits;
using tarnwick_bench::runQuietly;

constexpr int kSamplesPerSpecies = 10;
constexpr int kManySamplesPerSpecies = 300;
constexpr std::int64_t kManySamplesRecordShare = 20;
constexpr std::int64_t kDefaultRecords = 1000000;
constexpr double kVcfTarget = 1.5;
// A ratio equal to its target passes, so a BCF read exactly as slow as the VCF read still counts
// as within it.
constexpr double kBcfTarget = 1.0;
constexpr double kRegionTarget = 0.15;
// Of 1000 alleles, how many are the alternative, and how many missing.
constexpr std::uint64_t kAlternativePerThousand = 150;
// The missing share is tested first: of the draws 0 to 999, 0 to 9 are missing, 10 to 159 the
// alternative and 160 to 999 the reference.
constexpr std::uint64_t kMissingPerThousand = 10;

std::int64_t records() {
    return static_cast<std::int64_t>(
        tarnwick_bench::sizeFromEnvironment("TARNWICK_BENCH_VCF_RECORDS", kDefaultRecords));
}

// The calls and their twins, written once and removed at exit.
class Calls {
public:
    Calls(int samplesPerSpecies, std::int64_t records)
        : samplesPerSpecies_(samplesPerSpecies), records_(records) {
        std::string pattern = tarnwick_bench::temporaryTemplate("vcf");
        directory_ = mkdtemp(pattern.data());
        vcf_ = directory_ + "/calls.vcf.gz";
        bcf_ = directory_ + "/calls.bcf";
        samples_ = directory_ + "/samples.tsv";
        ok_ = write() && runQuietly({TARNWICK_TABIX, "-p", "vcf", vcf_}) &&
              runQuietly({TARNWICK_BCFTOOLS, "view", "-Ob", "-o", bcf_, vcf_}) &&
              runQuietly({TARNWICK_BCFTOOLS, "index", bcf_});
    }
    ~Calls() { std::filesystem::remove_all(directory_); }

    bool ok() const { return ok_; }
    const std::string &vcf() const { return vcf_; }
    const std::string &bcf() const { return bcf_; }
    const std::string &samples() const { return samples_; }
    // The position of the last record; the header gives chr1 no length.
    std::int64_t length() const { return length_; }

private:
    bool write() {
        static const char *const kSpecies[3] = {"A", "B", "C"};
        static const char kBases[4] = {'A', 'C', 'G', 'T'};
        std::FILE *samples = std::fopen(samples_.c_str(), "w");
        BGZF *out = bgzf_open(vcf_.c_str(), "w");
        std::string text =
            "##fileformat=VCFv4.2\n##contig=<ID=chr1>\n"
            "##INFO=<ID=DP,Number=1,Type=Integer,Description=\"Depth\">\n"
            "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
            "##FORMAT=<ID=DP,Number=1,Type=Integer,Description=\"Depth\">\n"
            "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
        for (int s = 0; s < 3; ++s) {
            for (int i = 0; i < samplesPerSpecies_; ++i) {
                const std::string name = std::string(kSpecies[s]) + std::to_string(i);
                text += "\t" + name;
                std::fprintf(samples, "%s\t%s\n", name.c_str(), kSpecies[s]);
            }
        }
        text += "\n";
        std::fclose(samples);
        Bits bits;
        bool written = out != nullptr;
        std::int64_t position = 0;
        char line[64];
        for (std::int64_t r = 0; r < records_; ++r) {
            position += 1 + static_cast<std::int64_t>(bits.next() % 20);
            const std::uint64_t draw = bits.next();
            const char reference = kBases[draw & 3];
            const char alternative = kBases[(draw + 1 + (draw >> 2) % 3) & 3];
            std::snprintf(line, sizeof line, "chr1\t%lld\t.\t%c\t%c\t50\tPASS\tDP=%d\tGT:DP",
                          static_cast<long long>(position), reference, alternative,
                          static_cast<int>(draw >> 40) % 500);
            text += line;
            for (int sample = 0; sample < 3 * samplesPerSpecies_; ++sample) {
                text += '\t';
                for (int copy = 0; copy < 2; ++copy) {
                    const std::uint64_t allele = bits.next() % 1000;
                    text += allele < kMissingPerThousand                             ? '.'
                            : allele < kMissingPerThousand + kAlternativePerThousand ? '1'
                                                                                     : '0';
                    text += copy == 0 ? '/' : ':';
                }
                text += std::to_string(bits.next() % 60);
            }
            text += '\n';
            if (text.size() > (1u << 20)) {
                written = written && bgzf_write(out, text.data(), text.size()) >= 0;
                text.clear();
            }
        }
        written = written && bgzf_write(out, text.data(), text.size()) >= 0;
        length_ = position;
        const bool closed = out != nullptr && bgzf_close(out) == 0;
        return closed && written;
    }

    int samplesPerSpecies_;
    std::int64_t records_;
    std::string directory_, vcf_, bcf_, samples_;
    std::int64_t length_ = 0;
    bool ok_ = false;
};

const Calls &calls() {
    static const Calls files(kSamplesPerSpecies, records());
    return files;
}

const Calls &manySamples() {
    static const Calls files(kManySamplesPerSpecies,
                             std::max<std::int64_t>(1, records() / kManySamplesRecordShare));
    return files;
}

// Every run of the file summed, as a count does.
void readRuns(benchmark::State &state, const Calls &files, const std::string &path,
              const std::string &region) {
    if (!files.ok()) {
        state.SkipWithError("tabix or bcftools failed on the generated calls");
        return;
    }
    tarnwick_inference::ReaderOptions options;
    options.path = path;
    options.taxa = {"A", "B", "C"};
    options.samples = files.samples();
    options.region = region;
    double sites = 0;
    for (auto _ : state) {
        const auto reader = tarnwick_inference::openVariantCalls(options);
        tarnwick_inference::RunBatch batch;
        std::array<double, 5> sums{};
        sites = 0;
        while (reader->next(batch)) {
            for (const tarnwick_inference::SiteRun &run : batch.runs) {
                for (int k = 0; k < 5; ++k) {
                    sums[k] += run.classes[k] * static_cast<double>(run.columns);
                }
                sites += static_cast<double>(run.columns);
            }
        }
        benchmark::DoNotOptimize(sums);
    }
    state.counters["sites"] = sites;
}

void readVcf(benchmark::State &state) { readRuns(state, calls(), calls().vcf(), ""); }
void readBcf(benchmark::State &state) { readRuns(state, calls(), calls().bcf(), ""); }
void readVcfRegion(benchmark::State &state) {
    const std::int64_t tenth = calls().length() / 10;
    readRuns(state, calls(), calls().vcf(),
             "chr1:" + std::to_string(4 * tenth + 1) + "-" + std::to_string(5 * tenth));
}
void readManySamplesBcf(benchmark::State &state) {
    readRuns(state, manySamples(), manySamples().bcf(), "");
}

void bcftoolsView(benchmark::State &state, const std::string &path) {
    for (auto _ : state) {
        if (!runQuietly({TARNWICK_BCFTOOLS, "view", "-Ou", "-o", "/dev/null", path})) {
            state.SkipWithError("bcftools view failed");
            break;
        }
    }
}
void bcftoolsViewVcf(benchmark::State &state) { bcftoolsView(state, calls().vcf()); }
void bcftoolsViewManySamplesBcf(benchmark::State &state) {
    bcftoolsView(state, manySamples().bcf());
}

const bool kRegistered =
    (tarnwick_bench::registerTimed("read_vcf_gz_30_samples", readVcf)->UseRealTime(),
     tarnwick_bench::registerTimed("read_bcf_30_samples", readBcf)->UseRealTime(),
     tarnwick_bench::registerTimed("read_vcf_gz_region_tenth", readVcfRegion)->UseRealTime(),
     tarnwick_bench::registerTimed("bcftools_view_Ou_same_vcf", bcftoolsViewVcf)->UseRealTime(),
     tarnwick_bench::registerTimed("read_bcf_900_samples", readManySamplesBcf)->UseRealTime(),
     tarnwick_bench::registerTimed("bcftools_view_Ou_same_bcf_900_samples",
                                   bcftoolsViewManySamplesBcf)
         ->UseRealTime(),
     tarnwick_bench::addRatio("read VCF / bcftools view -Ou", "read_vcf_gz_30_samples",
                              "bcftools_view_Ou_same_vcf", kVcfTarget),
     tarnwick_bench::addRatio("read BCF / read VCF", "read_bcf_30_samples",
                              "read_vcf_gz_30_samples", kBcfTarget),
     tarnwick_bench::addRatio("region of a tenth / whole VCF", "read_vcf_gz_region_tenth",
                              "read_vcf_gz_30_samples", kRegionTarget),
     tarnwick_bench::addRatio("read BCF of 900 samples / bcftools view -Ou", "read_bcf_900_samples",
                              "bcftools_view_Ou_same_bcf_900_samples", kVcfTarget));

}  // namespace
