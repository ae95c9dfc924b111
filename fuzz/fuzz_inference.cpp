// libFuzzer target of the inference library's entries that read outside
// input: alignment files of any bytes (FASTA, PHYLIP, gzip, loci, taxa),
// three texts of any bytes, and fits of any counts and settings. Every call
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

constexpr int kCapacity = 64;

struct Bytes {
    const std::uint8_t *data;
    std::size_t size;

    std::uint8_t take() {
        if (size == 0) {
            return 0;
        }
        --size;
        return *data++;
    }
};

void countFile(Bytes in) {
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
    const int capacity = (choice & 0x80) != 0 ? 0 : kCapacity;
    std::vector<double> counts(5 * kCapacity);
    std::vector<double> skipped(3 * kCapacity);
    int blockCount = 0;
    char names[64];
    const int namesSize = sizeof names;
    int status = -1;
    char message[TARNWICK_MESSAGE_SIZE];
    const int messageSize = sizeof message;
    tarnwick_count_file(paths, taxa, &blockLength, &capacity, counts.data(), skipped.data(),
                        &blockCount, names, &namesSize, &status, message, &messageSize);
    if (status < TARNWICK_OK || status > TARNWICK_STATUS_TOO_SMALL ||
        std::memchr(message, '\0', sizeof message) == nullptr) {
        __builtin_trap();
    }
}

void countTexts(Bytes in) {
    const int blockLength = static_cast<int>(in.take() % 6) - 2;
    std::string texts[3];
    for (std::size_t i = 0; i < in.size; ++i) {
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
    if (status == TARNWICK_OK && blockCount > kCapacity) {
        __builtin_trap();
    }
}

void fit(Bytes in) {
    const int mode = in.take() % 7;
    const int blocks = 1 + in.take() % 4;
    std::vector<double> counts(5 * static_cast<std::size_t>(blocks));
    for (double &n : counts) {
        const unsigned high = in.take();
        n = static_cast<double>(high * 256u + in.take()) * (high > 250 ? 1e6 : 1.0);
    }
    const double fixedValues[] = {0.004, 0.0, 1e-7, 1e150, -1.0, 0.5};
    const double fixedValue = fixedValues[in.take() % 6];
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    Bytes in{data, size};
    switch (in.take() % 3) {
        case 0:
            countFile(in);
            break;
        case 1:
            countTexts(in);
            break;
        default:
            fit(in);
            break;
    }
    return 0;
}
