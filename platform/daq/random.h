// The one seeded generator of a board (xoshiro256**, seeded through splitmix64). Its output
// is fixed by the seed on every platform, so a failing simulation replays from its seed.
#pragma once

#include <cstdint>

namespace daq {

class Random {
public:
    explicit Random(uint64_t seed) {
        for (uint64_t& word : s_) word = SplitMix(seed);
    }

    uint64_t Next() {
        const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
        const uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = Rotl(s_[3], 45);
        return result;
    }

    // Uniform in [0, 1).
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
    bool Chance(double p) { return Uniform() < p; }

    // Close to a standard normal (the sum of four uniforms, variance scaled to 1): bounded at
    // about 3.5, which suits sensor noise, and one draw a sample.
    double Gaussianish() {
        const uint64_t r = Next();
        const int64_t sum = static_cast<int64_t>((r & 0xffff) + ((r >> 16) & 0xffff) +
                                                 ((r >> 32) & 0xffff) + (r >> 48));
        // Four uniforms on [0, 65535]: mean 131070, standard deviation 65536 / sqrt(3).
        return static_cast<double>(sum - 131070) * (1.7320508075688772 / 65536.0);
    }

private:
    static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    static uint64_t SplitMix(uint64_t& state) {
        uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    uint64_t s_[4];
};

}  // namespace daq
