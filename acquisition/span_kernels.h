// The stroke analyzer's inner loops over a span of samples, in as many versions as the
// processor has instruction sets for. The package is built for the x86-64 baseline; the version
// the processor can run is chosen once, at the first call. Every version gives the same results.
#pragma once

#include <atomic>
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

// The samples s[from..from+count) of a span: a piece of a slot window, so at most kMaxRun.
struct Run {
    int32_t from = 0;
    int32_t count = 0;
};
inline constexpr int32_t kMaxRun = 20;

struct Scanned {
    int32_t at;      // the first position of the highest sample when it beats `above`, else -1
    uint16_t max;    // that sample when at >= 0, else 0
    int32_t sum[2];  // the sums of the two runs
};

namespace detail {
using ScanKernel = Scanned (*)(const uint16_t*, int32_t, uint16_t, Run, Run);
// The version of Scan in use. It starts as one that puts the best version here and runs it.
extern std::atomic<ScanKernel> scan;
}  // namespace detail

// Everything the analyzer asks of a short span, in one pass: where its maximum first occurs when
// that beats `above`, and the sums of two runs that lie within s[0..n) and hold at most kMaxRun
// samples each. Inline, so that the analyzer's turn reaches the chosen version in one call.
inline Scanned Scan(const uint16_t* s, int32_t n, uint16_t above, Run a, Run b) {
    return detail::scan.load(std::memory_order_relaxed)(s, n, above, a, b);
}

}  // namespace span
