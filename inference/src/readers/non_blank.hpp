// Blanks, the bytes of an alignment that are not columns, and copying the
// other bytes.
#ifndef TARNWICK_INFERENCE_NON_BLANK_HPP
#define TARNWICK_INFERENCE_NON_BLANK_HPP

#include <cstddef>

namespace tarnwick_inference {

// Space, tab, CR and LF.
inline bool isBlank(unsigned char byte) {
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

// Copies the non-blank bytes of in[0 .. size) to out[0 .. size) and returns
// how many there are; bytes of out after them may be overwritten. Runs the
// AVX2 copy where the processor has it, else the portable one.
std::size_t copyNonBlank(const unsigned char *in, std::size_t size, unsigned char *out);

// The same, eight bytes at a time in a 64-bit word.
std::size_t copyNonBlankPortable(const unsigned char *in, std::size_t size, unsigned char *out);

#if defined(TARNWICK_AVX2_KERNELS)
// The same, thirty-two bytes at a time; only where the processor has AVX2.
std::size_t copyNonBlankAvx2(const unsigned char *in, std::size_t size, unsigned char *out);
#endif

}  // namespace tarnwick_inference

#endif
