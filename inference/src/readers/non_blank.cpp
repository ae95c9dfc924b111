// Copying the non-blank bytes of an alignment, eight at a time.
#include "readers/non_blank.hpp"

#include <cstdint>
#include <cstring>

#include "readers/site_classes.hpp"

namespace tarnwick_inference {
namespace {

constexpr std::uint64_t kLow7Bits = 0x7F7F7F7F7F7F7F7Full;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
// 0x80 - 0x21 in each byte: adding it to a byte below 0x80 carries into
// bit 7 exactly when the byte is 0x21 or more.
constexpr std::uint64_t kCarryFrom0x21 = 0x5F5F5F5F5F5F5F5Full;

// Bit 7 of each byte set where the byte of `word` is below 0x21: every
// blank, and the control characters, which are then looked at one by one.
std::uint64_t blankCandidates(std::uint64_t word) {
    return ~(((word & kLow7Bits) + kCarryFrom0x21) | word) & kHighBits;
}

}  // namespace

std::size_t copyNonBlank(const unsigned char *in, std::size_t size, unsigned char *out) {
#if defined(TARNWICK_AVX2_KERNELS)
    if (processorHasAvx2()) {
        return copyNonBlankAvx2(in, size, out);
    }
#endif
    return copyNonBlankPortable(in, size, out);
}

// Each word is stored whole, and the output moves on past its bytes before
// the first blank candidate, which is then kept or dropped on its own. The
// output never runs ahead of the input, so every store lands within
// out[0 .. size).
std::size_t copyNonBlankPortable(const unsigned char *in, std::size_t size, unsigned char *out) {
    unsigned char *o = out;
    std::size_t i = 0;
    while (size - i >= sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, in + i, sizeof word);
        std::memcpy(o, &word, sizeof word);
        const std::uint64_t candidates = blankCandidates(word);
        if (candidates == 0) {
            o += sizeof word;
            i += sizeof word;
            continue;
        }
        const unsigned before = static_cast<unsigned>(__builtin_ctzll(candidates)) / 8;
        o += before;
        i += before;
        *o = in[i];
        o += isBlank(in[i]) ? 0 : 1;
        ++i;
    }
    for (; i < size; ++i) {
        *o = in[i];
        o += isBlank(in[i]) ? 0 : 1;
    }
    return static_cast<std::size_t>(o - out);
}

}  // namespace tarnwick_inference
