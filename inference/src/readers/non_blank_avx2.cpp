// Copying the non-blank bytes of an alignment, thirty-two at a time with
// AVX2. This file alone is compiled for AVX2 and is entered only on a
// processor that has it; it defines no inline function another file could
// share, so no AVX2 code reaches the other paths.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "readers/non_blank.hpp"

namespace tarnwick_inference {
namespace {

constexpr std::size_t kLanes = 32;
constexpr std::size_t kWindow = 2 * kLanes;
constexpr char kSpace = 0x20;

bool blankByte(unsigned char byte) {
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

void copyWindow(const unsigned char *from, unsigned char *to) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + kLanes));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(to), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(to + kLanes), high);
}

}  // namespace

// Sixty-four bytes at a time, in windows that follow each other whatever
// they hold, so that finding the blanks of one window waits for nothing
// before it. The bytes up to 0x20 (every blank and the control characters)
// are the candidates, looked at one by one; the runs between them are
// moved by whole 64-byte copies, the output pointer stepping only past the
// run. A copy may read and write up to 63 bytes beyond its run, so windows
// stop 64 bytes short of the end and the rest goes byte by byte.
std::size_t copyNonBlankAvx2(const unsigned char *in, std::size_t size, unsigned char *out) {
    const __m256i space = _mm256_set1_epi8(kSpace);
    unsigned char *o = out;
    std::size_t i = 0;
    for (; size - i >= 2 * kWindow; i += kWindow) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i + kLanes));
        const auto lowCandidates = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(low, space), low)));
        const auto highCandidates = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(high, space), high)));
        std::uint64_t candidates = lowCandidates | static_cast<std::uint64_t>(highCandidates)
                                                       << kLanes;
        std::size_t from = 0;
        while (candidates != 0) {
            const auto at = static_cast<std::size_t>(__builtin_ctzll(candidates));
            candidates &= candidates - 1;
            copyWindow(in + i + from, o);
            o += at - from;
            *o = in[i + at];
            o += blankByte(in[i + at]) ? 0 : 1;
            from = at + 1;
        }
        copyWindow(in + i + from, o);
        o += kWindow - from;
    }
    for (; i < size; ++i) {
        *o = in[i];
        o += blankByte(in[i]) ? 0 : 1;
    }
    return static_cast<std::size_t>(o - out);
}

}  // namespace tarnwick_inference
