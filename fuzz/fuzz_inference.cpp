// libFuzzer target of the inference library's entries that read outside
// input: alignment files of any bytes (FASTA, PHYLIP, gzip, loci, taxa),
// three texts of any bytes, variant calls of any bytes (records after a
// header, or the whole file), BED files and samples files of any bytes, and
// fits of any counts and settings. Every call
// must return a status and a message, never crash, read out of bounds or
// leave its outputs half written.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tarnwick_inference.h"

namespace {

// Largest number of blocks the counting targets make room for. Output arrays are sized from it, so
// a larger capacity passed to the library would let it write past them.
constexpr int kCapacity = 64;

// A cursor over input it does not own. It is passed by value, so each target consumes its own
// copy, and the bytes left after the choices become the payload.
struct Bytes {
    const std::uint8_t *data;
    std::size_t size;

    // Exhausted input yields 0 instead of reading on, so short inputs still give defined choices.
    // An empty input therefore reaches countFile with no taxa, one block and full capacity.
    std::uint8_t take() {
        if (size == 0) {
            return 0;
        }
        --size;
        return *data++;
    }
};

// One byte picks the options and the rest becomes the file. For example, choice 135 gives taxa 135
// % 5 = 0 (none named), block choice 27 % 5 = 2 (the default blocks) and, its top bit being set,
// capacity 0.
void countFile(Bytes in) {
    // The process id keeps fuzzing processes running side by side from overwriting each other's
    // file. The path is built once, and each run truncates the same file.
    static const std::string path = "/tmp/tarnwick-fuzz-" + std::to_string(getpid()) + ".aln";
    static const char *const taxaChoices[] = {"", "a,b,c", "c,b,a", "a,a,b", "x,y"};
    const int blockChoices[] = {TARNWICK_BLOCK_NONE, TARNWICK_BLOCK_PER_LOCUS,
                                TARNWICK_BLOCK_DEFAULT, 1, 7};
    const std::uint8_t choice = in.take();
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return;
    }
    std::fwrite(in.data, 1, in.size, file);
    std::fclose(file);
    const char *const paths[1] = {path.c_str()};
    const char *const taxa[1] = {taxaChoices[choice % 5]};
    const int blockLength = blockChoices[(choice / 5) % 5];
    // Capacity 0 asks for the block count alone, which exercises the too-small status. The arrays
    // keep their full size either way.
    const int capacity = (choice & 0x80) != 0 ? 0 : kCapacity;
    std::vector<double> counts(5 * kCapacity);
    std::vector<double> skipped(3 * kCapacity);
    int blockCount = 0;
    char names[64];
    const int namesSize = sizeof names;
    // -1 is no valid status, so a call that returns without writing one is caught by the check
    // below.
    int status = -1;
    char message[TARNWICK_MESSAGE_SIZE];
    const int messageSize = sizeof message;
    tarnwick_count_file(paths, taxa, &blockLength, &capacity, counts.data(), skipped.data(),
                        &blockCount, names, &namesSize, &status, message, &messageSize);
    // Error statuses are expected for arbitrary bytes and pass. Only a status outside the range,
    // or a message without its terminator inside the buffer, traps, which libFuzzer reports as a
    // crash. The interrupted status lies above the range, and nothing here requests an interrupt.
    if (status < TARNWICK_OK || status > TARNWICK_STATUS_TOO_SMALL ||
        std::memchr(message, '\0', sizeof message) == nullptr) {
        __builtin_trap();
    }
}

void countTexts(Bytes in) {
    // Maps the byte to -2 to 3: default blocks, per locus, one block, then blocks of 1 to 3
    // columns.
    const int blockLength = static_cast<int>(in.take() % 6) - 2;
    std::string texts[3];
    // Dealing the bytes out in turn keeps the three lengths within one of each other, so many
    // inputs get past the equal-length check. Seven bytes give lengths 3, 2 and 2.
    for (std::size_t i = 0; i < in.size; ++i) {
        // A zero byte would end the C string early, so it is replaced by a base.
        texts[i % 3].push_back(static_cast<char>(in.data[i] == 0 ? 'A' : in.data[i]));
    }
    const char *const sequences[3] = {texts[0].c_str(), texts[1].c_str(), texts[2].c_str()};
    const int capacity = kCapacity;
    std::vector<double> counts(5 * kCapacity);
    std::vector<double> skipped(3 * kCapacity);
    int blockCount = 0;
    int status = -1;
    char message[TARNWICK_MESSAGE_SIZE];
    const int messageSize = sizeof message;
    tarnwick_count_sequences(sequences, &blockLength, &capacity, counts.data(), skipped.data(),
                             &blockCount, &status, message, &messageSize);
    // Blocks of one column can easily outnumber the capacity, and that must be reported as too
    // small, never as success.
    if (status == TARNWICK_OK && blockCount > kCapacity) {
        __builtin_trap();
    }
}

// Every setting comes from the input in a fixed order. Mode 6, all parameters free, is included
// although the fit refuses it.
void fit(Bytes in) {
    const int mode = in.take() % 7;
    const int blocks = 1 + in.take() % 4;
    std::vector<double> counts(5 * static_cast<std::size_t>(blocks));
    for (double &n : counts) {
        // The high byte is taken in its own statement so that the order of the two reads is fixed.
        // Bytes 1 and 2 give 258, while a high byte above 250 scales the count by a million, so
        // 251 and 0 give 6.4256e10.
        const unsigned high = in.take();
        n = static_cast<double>(high * 256u + in.take()) * (high > 250 ? 1e6 : 1.0);
    }
    // Mixes ordinary values with zero, a negative and extremes of size, so that both the range
    // checks and the arithmetic near the limits are reached. The one-theta mode ignores the value.
    const double fixedValues[] = {0.004, 0.0, 1e-7, 1e150, -1.0, 0.5};
    const double fixedValue = fixedValues[in.take() % 6];
    // At most two replicates, which keeps each run short.
    const int bootstrap = in.take() % 3;
    const double seed = in.take();
    const double level = (in.take() % 2) != 0 ? 0.95 : 0.5;
    const int trace = 0;
    double result[TARNWICK_FIT_RESULT_SIZE];
    int status = -1;
    char message[TARNWICK_MESSAGE_SIZE];
    const int messageSize = sizeof message;
    tarnwick_fit(&blocks, counts.data(), &mode, &fixedValue, &bootstrap, &seed, &level, &trace,
                 result, &status, message, &messageSize);
}

// Variant calls: a VCF header of three samples (a, b, c; species A, B, C)
// and records of any bytes, counted with or without a region, callable
// regions and filtered records.
// Counts `path` as a genome input with the given options and checks that
// the call returns a status and a terminated message.
void countGenome(const std::string &path, const char *taxaText, const std::string &samplesPath,
                 const char *regionText, const std::string &callablePath,
                 const std::string &maskPath, std::uint8_t choice) {
    const char *const paths[1] = {path.c_str()};
    const char *const taxa[1] = {taxaText};
    const char *const samples[1] = {samplesPath.c_str()};
    const char *const region[1] = {regionText};
    const char *const callable[1] = {callablePath.c_str()};
    const char *const mask[1] = {maskPath.c_str()};
    // The callers spend the low bits and 0x10 of the same byte on their own choices, so a new
    // option here should not reuse those bits.
    const int keepFiltered = (choice & 0x20) != 0 ? 1 : 0;
    const int minDepth = (choice & 0x80) != 0 ? 2 : 0;
    // The value 1 is passed as the reading flags, where it equals TARNWICK_READ_FORCE_SAMPLES.
    const int forceSamples = (choice & 0x08) != 0 ? 1 : 0;
    const int blockMode = (choice & 0x40) != 0 ? TARNWICK_BLOCKS_BASES : TARNWICK_BLOCKS_ONE;
    // Read only in the bases mode, where block i holds positions 7i to 7i + 6 counted from 0.
    const char *const blockLength[1] = {"7"};
    const int capacity = kCapacity;
    // The extra block holds the totals over all blocks, which the library writes at index
    // capacity, here from counts[320] on.
    std::vector<double> counts(5 * (kCapacity + 1));
    std::vector<double> skipped(TARNWICK_GENOME_SKIP_REASONS * (kCapacity + 1));
    std::vector<double> extent(2 * (kCapacity + 1));
    std::vector<int> chromosome(kCapacity + 1);
    char chromosomes[256];
    const int chromosomesSize = sizeof chromosomes;
    int blockCount = 0;
    char names[64];
    const int namesSize = sizeof names;
    int invariantKnown = 0;
    int status = -1;
    char message[TARNWICK_MESSAGE_SIZE];
    const int messageSize = sizeof message;
    tarnwick_count_genome(paths, taxa, samples, region, callable, &keepFiltered, &minDepth, nullptr,
                          mask, &forceSamples, &blockMode, blockLength, &capacity, counts.data(),
                          skipped.data(), extent.data(), chromosome.data(), chromosomes,
                          &chromosomesSize, &blockCount, names, &namesSize, &invariantKnown,
                          &status, message, &messageSize);
    if (status < TARNWICK_OK || status > TARNWICK_STATUS_TOO_SMALL ||
        std::memchr(message, '\0', sizeof message) == nullptr) {
        __builtin_trap();
    }
}

bool writeFile(const std::string &path, const void *data, std::size_t size) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    std::fwrite(data, 1, size, file);
    // Closing flushes the buffered bytes, so the library sees them when it opens the path, and a
    // failed flush is reported to the caller.
    return std::fclose(file) == 0;
}

bool writeText(const std::string &path, const char *text) {
    return writeFile(path, text, std::strlen(text));
}

// A well-formed variants-only file, so that only the BED or samples file varies. Its depths
// matter: a minimum of 2 drops c at position 2, and b's depth of 0 at position 30 counts as
// missing in any case.
const char *const kCalls =
    "##fileformat=VCFv4.2\n##contig=<ID=chr1,length=100>\n"
    "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
    "##FORMAT=<ID=DP,Number=1,Type=Integer,Description=\"Depth\">\n"
    "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\ta\tb\tc\n"
    "chr1\t2\t.\tA\tG\t.\t.\t.\tGT:DP\t0/1:3\t1/1:5\t0/0:1\n"
    "chr1\t30\t.\tC\tT\t.\t.\t.\tGT:DP\t0/0:9\t0/1:0\t1/1:4\n";

// BED files of any bytes as the callable regions of variant calls and as
// the mask of variant calls and of an alignment.
void countWithRegions(Bytes in) {
    static const std::string stem = "/tmp/tarnwick-fuzz-" + std::to_string(getpid());
    static const std::string bed = stem + ".regions.bed";
    static const std::string calls = stem + ".regions.vcf";
    static const std::string fasta = stem + ".regions.fa";
    const std::uint8_t choice = in.take();
    if (!writeFile(bed, in.data, in.size) || !writeText(calls, kCalls) ||
        !writeText(fasta, ">chr1\nACGTACGTAC\n>b\nACGTTCGTAC\n>c\nACGAACGTAA\n")) {
        return;
    }
    // The same BED bytes serve as callable regions, then as the mask, and finally as the mask of
    // an alignment, there also as its callable regions when bit 2 is set.
    countGenome(calls, "a,b,c", "", (choice & 1) != 0 ? "chr1:5-40" : "", bed, "", choice);
    countGenome(calls, "a,b,c", "", "", "", bed, choice);
    countGenome(fasta, "", "", "", (choice & 2) != 0 ? bed : "", bed, choice);
}

// Samples files of any bytes for variant calls.
void countWithSamples(Bytes in) {
    static const std::string stem = "/tmp/tarnwick-fuzz-" + std::to_string(getpid());
    static const std::string sheet = stem + ".sheet";
    static const std::string calls = stem + ".sheet.vcf";
    // Covers species in order, none named, names with blanks around them, and a repeated name.
    static const char *const taxaChoices[] = {"A,B,C", "", " A , B,C", "A,A,B"};
    const std::uint8_t choice = in.take();
    if (!writeFile(sheet, in.data, in.size) || !writeText(calls, kCalls)) {
        return;
    }
    countGenome(calls, taxaChoices[choice % 4], sheet, "", "", "", choice);
}

void countVariantCalls(Bytes in) {
    static const std::string stem = "/tmp/tarnwick-fuzz-" + std::to_string(getpid());
    static const std::string path = stem + ".vcf";
    static const std::string samples = stem + ".samples";
    static const std::string bed = stem + ".bed";
    static const char *const header =
        "##fileformat=VCFv4.2\n##contig=<ID=chr1,length=1000>\n"
        "##FILTER=<ID=q10,Description=\"low\">\n"
        "##INFO=<ID=END,Number=1,Type=Integer,Description=\"end\">\n"
        "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
        "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\ta\tb\tc\n";
    static const char *const regions[] = {"", "chr1:2-20", "chr1", "chrZ:1-5"};
    const std::uint8_t choice = in.take();
    std::FILE *file = std::fopen(path.c_str(), "wb");
    std::FILE *other = std::fopen(samples.c_str(), "wb");
    std::FILE *callableFile = std::fopen(bed.c_str(), "wb");
    // One failed open closes the others before returning, since handles left open would add up
    // over many runs.
    if (file == nullptr || other == nullptr || callableFile == nullptr) {
        for (std::FILE *f : {file, other, callableFile}) {
            if (f != nullptr) {
                std::fclose(f);
            }
        }
        return;
    }
    // The records after the header, or (with the top bit) the whole file.
    if ((choice & 0x80) == 0) {
        // The same bit sets the minimum depth in countGenome, so whole-file inputs run with the
        // depth filter and records after this header run without it.
        std::fputs(header, file);
    }
    std::fwrite(in.data, 1, in.size, file);
    std::fclose(file);
    std::fputs("a\tA\nb\tB\nc\tC\n", other);
    std::fclose(other);
    // BED starts count from 0 and ends are exclusive, so these lines cover positions 1 to 10 and
    // 16 to 40. The gap at 11 to 15 lies inside the region chr1:2-20.
    std::fputs("chr1\t0\t10\nchr1\t15\t40\n", callableFile);
    std::fclose(callableFile);
    countGenome(path, "A,B,C", samples, regions[choice % 4], (choice & 0x10) != 0 ? bed : "", "",
                choice);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    Bytes in{data, size};
    // The first byte picks the target, and remainder 2 has no case of its own and goes to fit. A
    // new target needs the modulus raised along with its case.
    switch (in.take() % 6) {
        case 0:
            countFile(in);
            break;
        case 1:
            countTexts(in);
            break;
        case 3:
            countVariantCalls(in);
            break;
        case 4:
            countWithRegions(in);
            break;
        case 5:
            countWithSamples(in);
            break;
        default:
            fit(in);
            break;
    }
    return 0;
}
