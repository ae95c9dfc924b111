// Site-pattern classes of alignment columns, thirty-two columns at a time
// with AVX2. This file alone is compiled for AVX2 and is entered only on a
// processor that has it; it defines no inline function another file could
// share, so no AVX2 code reaches the other paths.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "readers/site_classes.hpp"

namespace tarnwick_inference {
namespace {

constexpr std::size_t kLanes = 32;
// Byte counters overflow after 255 additions.
constexpr std::size_t kRunsBeforeOverflow = 255;

// What a byte is, as bits: the byte's bits are LOW[low nibble] &
// HIGH[high nibble], so each bit stands for a set of bytes that is a
// product of high nibbles and low nibbles; the sets below cover the
// characters that matter (lower case has high nibble 6 or 7 where upper
// case has 4 or 5):
//   bit 0  bases A C G        high 4, 6   low 1 3 7
//   bit 1  bases T U          high 5, 7   low 4 5
//   bit 2  B D H K M N        high 4, 6   low 2 4 8 B D E
//   bit 3  R S V W Y          high 5, 7   low 2 3 6 7 9
//   bit 4  ?                  high 3      low F
//   bit 5  - .                high 2      low D E
// A byte in none of them is another character (of precedence below the
// ambiguity codes); the gap bit is the highest, so a column holds a gap
// exactly when the or of its three bytes' bits exceeds 0x1F, and neither a
// gap nor an ambiguity code when it is below 4.
constexpr std::uint8_t kBaseBits = 0x03;
constexpr std::int8_t kBelowGap = 0x1F;
constexpr std::int8_t kBelowAmbiguous = 0x04;

__m256i lowNibbleBits() {
    return _mm256_setr_epi8(0, 1, 12, 9, 6, 2, 8, 9, 4, 8, 0, 4, 0, 36, 36, 16,  //
                            0, 1, 12, 9, 6, 2, 8, 9, 4, 8, 0, 4, 0, 36, 36, 16);
}
__m256i highNibbleBits() {
    return _mm256_setr_epi8(0, 0, 32, 16, 5, 10, 5, 10, 0, 0, 0, 0, 0, 0, 0, 0,  //
                            0, 0, 32, 16, 5, 10, 5, 10, 0, 0, 0, 0, 0, 0, 0, 0);
}
// The code of a base from its low nibble alone: A 1 -> 0, C 3 -> 1, G 7 ->
// 2, T 4 and U 5 -> 3. Bytes that are not bases get codes that are never
// compared.
__m256i baseCodes() {
    return _mm256_setr_epi8(0, 0, 0, 1, 3, 3, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0,  //
                            0, 0, 0, 1, 3, 3, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0);
}

struct Tables {
    __m256i low = lowNibbleBits();
    __m256i high = highNibbleBits();
    __m256i codes = baseCodes();
    __m256i nibble = _mm256_set1_epi8(0x0F);
};

struct Byte {
    __m256i bits;
    __m256i code;
};

Byte classify(const unsigned char *p, const Tables &t) {
    const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    const __m256i low = _mm256_and_si256(raw, t.nibble);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(raw, 4), t.nibble);
    const __m256i bits =
        _mm256_and_si256(_mm256_shuffle_epi8(t.low, low), _mm256_shuffle_epi8(t.high, high));
    return {bits, _mm256_shuffle_epi8(t.codes, low)};
}

std::uint64_t laneSum(__m256i counters) {
    const __m256i sums = _mm256_sad_epu8(counters, _mm256_setzero_si256());
    return static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 0)) +
           static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 1)) +
           static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 2)) +
           static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 3));
}

}  // namespace

// Each counter adds the lanes where its comparison holds (-1 there); the
// classes follow from how many columns of three bases agree in each pair
// of taxa, the skip reasons from the columns with a gap and those with
// neither a gap nor an ambiguity code.
void countColumnsAvx2(const unsigned char *a, const unsigned char *b, const unsigned char *c,
                      std::size_t n, SiteCounts &counts) {
    const Tables tables;
    const __m256i baseBits = _mm256_set1_epi8(static_cast<char>(kBaseBits));
    const __m256i belowGap = _mm256_set1_epi8(kBelowGap);
    const __m256i belowAmbiguous = _mm256_set1_epi8(kBelowAmbiguous);
    const __m256i zero = _mm256_setzero_si256();
    std::size_t i = 0;
    while (n - i >= kLanes) {
        __m256i notBases = zero, agree12 = zero, agree13 = zero, agree23 = zero, agreeAll = zero,
                gaps = zero, plain = zero;
        std::uint64_t columns = 0;
        for (std::size_t r = 0; r < kRunsBeforeOverflow && n - i >= kLanes; ++r, i += kLanes) {
            const Byte x = classify(a + i, tables);
            const Byte y = classify(b + i, tables);
            const Byte z = classify(c + i, tables);
            const __m256i leastBase =
                _mm256_min_epu8(_mm256_min_epu8(_mm256_and_si256(x.bits, baseBits),
                                                _mm256_and_si256(y.bits, baseBits)),
                                _mm256_and_si256(z.bits, baseBits));
            const __m256i notBase = _mm256_cmpeq_epi8(leastBase, zero);
            const __m256i any = _mm256_or_si256(_mm256_or_si256(x.bits, y.bits), z.bits);
            const __m256i same12 = _mm256_andnot_si256(notBase, _mm256_cmpeq_epi8(x.code, y.code));
            const __m256i same13 = _mm256_andnot_si256(notBase, _mm256_cmpeq_epi8(x.code, z.code));
            const __m256i same23 = _mm256_andnot_si256(notBase, _mm256_cmpeq_epi8(y.code, z.code));
            notBases = _mm256_sub_epi8(notBases, notBase);
            agree12 = _mm256_sub_epi8(agree12, same12);
            agree13 = _mm256_sub_epi8(agree13, same13);
            agree23 = _mm256_sub_epi8(agree23, same23);
            agreeAll = _mm256_sub_epi8(agreeAll, _mm256_and_si256(same12, same13));
            gaps = _mm256_sub_epi8(gaps, _mm256_cmpgt_epi8(any, belowGap));
            plain = _mm256_sub_epi8(plain, _mm256_cmpgt_epi8(belowAmbiguous, any));
            columns += kLanes;
        }
        const std::uint64_t all = laneSum(agreeAll);
        const std::uint64_t only12 = laneSum(agree12) - all;
        const std::uint64_t only13 = laneSum(agree13) - all;
        const std::uint64_t only23 = laneSum(agree23) - all;
        const std::uint64_t bases = columns - laneSum(notBases);
        const std::uint64_t gapColumns = laneSum(gaps);
        const std::uint64_t plainColumns = laneSum(plain);
        counts.classes[TARNWICK_CLASS_XXX] += all;
        counts.classes[TARNWICK_CLASS_XXY] += only12;
        counts.classes[TARNWICK_CLASS_XYX] += only13;
        counts.classes[TARNWICK_CLASS_YXX] += only23;
        counts.classes[TARNWICK_CLASS_XYZ] += bases - all - only12 - only13 - only23;
        counts.skipped[TARNWICK_SKIP_GAP] += gapColumns;
        counts.skipped[TARNWICK_SKIP_AMBIGUOUS] += columns - plainColumns - gapColumns;
        counts.skipped[TARNWICK_SKIP_OTHER] += plainColumns - bases;
    }
    countColumnsOneByOne(a + i, b + i, c + i, n - i, counts);
}

}  // namespace tarnwick_inference
