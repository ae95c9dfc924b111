// The inference library's own generator for the bootstrap: xoshiro256**,
// seeded through splitmix64. It never touches the C runtime's rand, which
// the module's simulation shares with the host.
#ifndef TARNWICK_INFERENCE_RANDOM_HPP
#define TARNWICK_INFERENCE_RANDOM_HPP

#include <cstdint>

namespace tarnwick_inference {

class Generator {
public:
    explicit Generator(std::uint64_t seed) {
        for (std::uint64_t &word : state_) {
            seed += 0x9e3779b97f4a7c15ULL;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            word = z ^ (z >> 31);
        }
    }

    std::uint64_t next() {
        const std::uint64_t result = rotate(state_[1] * 5, 7) * 9;
        const std::uint64_t t = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = rotate(state_[3], 45);
        return result;
    }

    // A whole number from 0 to n - 1, each equally likely (Lemire's method
    // with rejection).
    std::uint64_t below(std::uint64_t n) {
        const std::uint64_t threshold = (0 - n) % n;
        while (true) {
            const unsigned __int128 product = static_cast<unsigned __int128>(next()) * n;
            if (static_cast<std::uint64_t>(product) >= threshold) {
                return static_cast<std::uint64_t>(product >> 64);
            }
        }
    }

private:
    static std::uint64_t rotate(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t state_[4] = {};
};

}  // namespace tarnwick_inference

#endif
