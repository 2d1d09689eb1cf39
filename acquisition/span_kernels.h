// The stroke analyzer's inner loops over a span of samples, in as many versions as the
// processor has instruction sets for. The package is built for the x86-64 baseline; the version
// the processor can run is chosen once, at the first call. Every version gives the same results.
#pragma once

#include <cstdint>
#include <string_view>

namespace span {

enum class Level {
    Baseline,  // what the compiler makes of plain loops for the build's target
    Sse41,     // unsigned 16-bit maximum and minimum-position instructions
    Avx2,      // the same, 16 samples at a time
};

// The best version this processor runs.
Level Best();
// The version in use: Best() unless Use() chose another.
Level Active();
// For tests and benchmarks: the version to use from now on. A level the processor cannot run
// is refused (false).
bool Use(Level level);
std::string_view Name(Level level);

// The highest sample of s[0..n), 0 when n <= 0.
uint16_t Max(const uint16_t* s, int32_t n);
// The position of the first sample equal to v in s[0..n), n when there is none.
int32_t Find(const uint16_t* s, int32_t n, uint16_t v);

}  // namespace span
