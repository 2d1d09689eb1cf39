#include "acquisition/span_kernels.h"

#include <algorithm>
#include <atomic>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define OVERTRAVEL_X86_DISPATCH 1
#include <immintrin.h>
#endif

namespace span {
namespace {

// ---- Baseline --------------------------------------------------------------------------------

uint16_t MaxBaseline(const uint16_t* s, int32_t n) {
    uint16_t m = 0;
    for (int32_t i = 0; i < n; ++i) m = s[i] > m ? s[i] : m;
    return m;
}

int32_t FindBaseline(const uint16_t* s, int32_t n, uint16_t v) {
    if (n <= 0) return std::max(n, 0);
    return static_cast<int32_t>(std::find(s, s + n, v) - s);
}

#ifdef OVERTRAVEL_X86_DISPATCH

// ---- SSE4.1 ----------------------------------------------------------------------------------
// Two accumulators hide the latency of the maximum; the last partial vector is a load that
// overlaps the one before it, which a maximum does not mind.

__attribute__((target("sse4.1"))) uint16_t HorizontalMax(__m128i v) {
    // The minimum position instruction finds the lowest; inverted, that is the highest.
    const __m128i inverted = _mm_xor_si128(v, _mm_set1_epi16(-1));
    return static_cast<uint16_t>(~_mm_cvtsi128_si32(_mm_minpos_epu16(inverted)));
}

__attribute__((target("sse4.1"))) uint16_t MaxSse41(const uint16_t* s, int32_t n) {
    if (n < 8) return MaxBaseline(s, n);
    const auto* p = reinterpret_cast<const __m128i*>(s);
    __m128i a = _mm_loadu_si128(p), b = a;
    int32_t i = 8;
    for (; i + 16 <= n; i += 16) {
        a = _mm_max_epu16(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
        b = _mm_max_epu16(b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8)));
    }
    if (i + 8 <= n) {
        a = _mm_max_epu16(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
        i += 8;
    }
    if (i < n) b = _mm_max_epu16(b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 8)));
    return HorizontalMax(_mm_max_epu16(a, b));
}

__attribute__((target("sse4.1"))) int32_t FindSse41(const uint16_t* s, int32_t n, uint16_t v) {
    const __m128i wanted = _mm_set1_epi16(static_cast<int16_t>(v));
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(x, wanted));
        if (mask != 0) return i + __builtin_ctz(static_cast<unsigned>(mask)) / 2;
    }
    return i + FindBaseline(s + i, n - i, v);
}

// ---- AVX2 ------------------------------------------------------------------------------------

__attribute__((target("avx2"))) inline __m256i Load(const uint16_t* s) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
}

__attribute__((target("avx2"))) uint16_t MaxAvx2(const uint16_t* s, int32_t n) {
    if (n < 16) return MaxSse41(s, n);
    __m256i a = Load(s), b = a;
    int32_t i = 16;
    for (; i + 32 <= n; i += 32) {
        a = _mm256_max_epu16(a, Load(s + i));
        b = _mm256_max_epu16(b, Load(s + i + 16));
    }
    if (i + 16 <= n) {
        a = _mm256_max_epu16(a, Load(s + i));
        i += 16;
    }
    if (i < n) b = _mm256_max_epu16(b, Load(s + n - 16));
    const __m256i m = _mm256_max_epu16(a, b);
    return HorizontalMax(
        _mm_max_epu16(_mm256_castsi256_si128(m), _mm256_extracti128_si256(m, 1)));
}

__attribute__((target("avx2"))) int32_t FindAvx2(const uint16_t* s, int32_t n, uint16_t v) {
    const __m256i wanted = _mm256_set1_epi16(static_cast<int16_t>(v));
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const auto mask =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(x, wanted)));
        if (mask != 0) return i + __builtin_ctz(mask) / 2;
    }
    return i + FindSse41(s + i, n - i, v);
}

#endif

// ---- Dispatch --------------------------------------------------------------------------------

struct Kernels {
    uint16_t (*max)(const uint16_t*, int32_t);
    int32_t (*find)(const uint16_t*, int32_t, uint16_t);
};

Kernels KernelsOf(Level level) {
#ifdef OVERTRAVEL_X86_DISPATCH
    switch (level) {
        case Level::Avx2: return {MaxAvx2, FindAvx2};
        case Level::Sse41: return {MaxSse41, FindSse41};
        case Level::Baseline: break;
    }
#else
    (void)level;
#endif
    return {MaxBaseline, FindBaseline};
}

bool Runs(Level level) {
#ifdef OVERTRAVEL_X86_DISPATCH
    switch (level) {
        case Level::Avx2: return __builtin_cpu_supports("avx2");
        case Level::Sse41: return __builtin_cpu_supports("sse4.1");
        case Level::Baseline: return true;
    }
#endif
    return level == Level::Baseline;
}

struct Active {
    Level level;
    Kernels kernels;
};

Active& Current() {
    static Active active{Best(), KernelsOf(Best())};
    return active;
}

}  // namespace

Level Best() {
    static const Level best = Runs(Level::Avx2)    ? Level::Avx2
                              : Runs(Level::Sse41) ? Level::Sse41
                                                   : Level::Baseline;
    return best;
}

Level Active() { return Current().level; }

bool Use(Level level) {
    if (!Runs(level)) return false;
    Current() = {level, KernelsOf(level)};
    return true;
}

std::string_view Name(Level level) {
    switch (level) {
        case Level::Avx2: return "avx2";
        case Level::Sse41: return "sse4.1";
        case Level::Baseline: return "baseline";
    }
    return "?";
}

uint16_t Max(const uint16_t* s, int32_t n) { return Current().kernels.max(s, n); }
int32_t Find(const uint16_t* s, int32_t n, uint16_t v) { return Current().kernels.find(s, n, v); }

}  // namespace span
