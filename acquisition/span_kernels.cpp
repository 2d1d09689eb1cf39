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

int32_t RunSumBaseline(const uint16_t* s, Run r) {
    int32_t sum = 0;
    for (int32_t i = 0; i < r.count; ++i) sum += s[r.from + i];
    return sum;
}

Scanned ScanBaseline(const uint16_t* s, int32_t n, uint16_t above, Run a, Run b) {
    Scanned scanned{-1, 0, {RunSumBaseline(s, a), RunSumBaseline(s, b)}};
    const uint16_t m = MaxBaseline(s, n);
    if (m > above) {
        scanned.max = m;
        scanned.at = FindBaseline(s, n, m);
    }
    return scanned;
}

#ifdef OVERTRAVEL_X86_DISPATCH

// The vector versions are written so that a short span costs one call: their pieces are inlined,
// the maximum is reduced to one number only when it beats the peak, and a run's sum is taken from
// vectors loaded within the span with the lanes outside the run masked off, which needs no loop
// whose length varies.
#define OVERTRAVEL_INLINE inline __attribute__((always_inline))

// ---- SSE4.1 ----------------------------------------------------------------------------------

__attribute__((target("sse4.1"))) OVERTRAVEL_INLINE __m128i Load8(const uint16_t* s) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
}

__attribute__((target("sse4.1"))) OVERTRAVEL_INLINE uint16_t HorizontalMax(__m128i v) {
    // The minimum position instruction finds the lowest; inverted, that is the highest.
    const __m128i inverted = _mm_xor_si128(v, _mm_set1_epi16(-1));
    return static_cast<uint16_t>(~_mm_cvtsi128_si32(_mm_minpos_epu16(inverted)));
}

// Needs n >= 8. Two accumulators hide the latency of the maximum; the last partial vector is a
// load that overlaps the one before it, which a maximum does not mind.
__attribute__((target("sse4.1"))) OVERTRAVEL_INLINE __m128i MaxLanes8(const uint16_t* s,
                                                                    int32_t n) {
    __m128i a = Load8(s), b = a;
    int32_t i = 8;
    for (; i + 16 <= n; i += 16) {
        a = _mm_max_epu16(a, Load8(s + i));
        b = _mm_max_epu16(b, Load8(s + i + 8));
    }
    if (i + 8 <= n) {
        a = _mm_max_epu16(a, Load8(s + i));
        i += 8;
    }
    if (i < n) b = _mm_max_epu16(b, Load8(s + n - 8));
    return _mm_max_epu16(a, b);
}

__attribute__((target("sse4.1"))) OVERTRAVEL_INLINE bool AnyAbove(__m128i v, uint16_t t) {
    const __m128i top = _mm_set1_epi16(static_cast<int16_t>(t));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_max_epu16(v, top), top)) != 0xFFFF;
}

// pmaddwd multiplies signed words: a sample less 32768 is one, and a lane's mask of all ones is
// -1. The lanes of the result add up to 32768 * (samples taken) minus their sum.
__attribute__((target("sse4.1"))) OVERTRAVEL_INLINE __m128i NegatedBiased(__m128i x, __m128i in) {
    return _mm_madd_epi16(_mm_xor_si128(x, _mm_set1_epi16(INT16_MIN)), in);
}

// Needs n >= 24: three vectors from within the span hold any run of up to 20.
__attribute__((target("sse4.1"))) OVERTRAVEL_INLINE __m128i RunLanes8(const uint16_t* s,
                                                                    int32_t n, Run r) {
    const int32_t q = std::min(r.from, n - 24);
    const __m128i lo = _mm_set1_epi16(static_cast<int16_t>(r.from - q));
    const __m128i hi = _mm_set1_epi16(static_cast<int16_t>(r.from - q + r.count));
    __m128i lane = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    __m128i lanes = _mm_setzero_si128();
    for (int32_t k = 0; k < 3; ++k) {
        const __m128i in = _mm_andnot_si128(_mm_cmpgt_epi16(lo, lane), _mm_cmpgt_epi16(hi, lane));
        lanes = _mm_add_epi32(lanes, NegatedBiased(Load8(s + q + 8 * k), in));
        lane = _mm_add_epi16(lane, _mm_set1_epi16(8));
    }
    return lanes;
}

// The two runs' sums from their lanes, reduced together.
__attribute__((target("sse4.1"))) OVERTRAVEL_INLINE void RunSums(__m128i a, __m128i b, Run ra,
                                                                 Run rb, int32_t* sum) {
    __m128i h = _mm_hadd_epi32(a, b);
    h = _mm_hadd_epi32(h, h);
    sum[0] = 32768 * ra.count - _mm_cvtsi128_si32(h);
    sum[1] = 32768 * rb.count - _mm_extract_epi32(h, 1);
}

// The first place of `wanted` in the whole vectors of s[0..n); -1 when none holds it, with *end
// the first sample no whole vector reached.
__attribute__((target("sse4.1"))) OVERTRAVEL_INLINE int32_t FirstInWhole8(const uint16_t* s,
                                                                        int32_t n, __m128i wanted,
                                                                        int32_t* end) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(Load8(s + i), wanted));
        if (mask != 0) return i + __builtin_ctz(static_cast<unsigned>(mask)) / 2;
    }
    *end = i;
    return -1;
}

// Needs n >= 8 and v in s[0..n). The last partial vector overlaps the one before it, whose
// lanes held no v.
__attribute__((target("sse4.1"))) OVERTRAVEL_INLINE int32_t FirstOf8(const uint16_t* s, int32_t n,
                                                                   uint16_t v) {
    const __m128i wanted = _mm_set1_epi16(static_cast<int16_t>(v));
    int32_t end = 0;
    if (const int32_t at = FirstInWhole8(s, n, wanted, &end); at >= 0) return at;
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(Load8(s + n - 8), wanted));
    return n - 8 + __builtin_ctz(static_cast<unsigned>(mask)) / 2;
}

__attribute__((target("sse4.1"))) uint16_t MaxSse41(const uint16_t* s, int32_t n) {
    if (n < 8) return MaxBaseline(s, n);
    return HorizontalMax(MaxLanes8(s, n));
}

__attribute__((target("sse4.1"))) int32_t FindSse41(const uint16_t* s, int32_t n, uint16_t v) {
    int32_t end = 0;
    const int32_t at = FirstInWhole8(s, n, _mm_set1_epi16(static_cast<int16_t>(v)), &end);
    return at >= 0 ? at : end + FindBaseline(s + end, n - end, v);
}

__attribute__((target("sse4.1"))) Scanned ScanSse41(const uint16_t* s, int32_t n,
                                                    uint16_t above, Run a, Run b) {
    if (n < 24) return ScanBaseline(s, n, above, a, b);
    Scanned scanned{-1, 0, {0, 0}};
    const __m128i m = MaxLanes8(s, n);
    if (AnyAbove(m, above)) {
        scanned.max = HorizontalMax(m);
        scanned.at = FirstOf8(s, n, scanned.max);
    }
    // A run is often empty: a turn that starts after a window holds only the next one's start.
    const __m128i none = _mm_setzero_si128();
    RunSums(a.count ? RunLanes8(s, n, a) : none, b.count ? RunLanes8(s, n, b) : none, a, b,
            scanned.sum);
    return scanned;
}

// ---- AVX2 ------------------------------------------------------------------------------------

__attribute__((target("avx2"))) OVERTRAVEL_INLINE __m256i Load16(const uint16_t* s) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
}

// Needs n >= 16.
__attribute__((target("avx2"))) OVERTRAVEL_INLINE __m256i MaxLanes16(const uint16_t* s,
                                                                   int32_t n) {
    __m256i a = Load16(s), b = a;
    int32_t i = 16;
    for (; i + 32 <= n; i += 32) {
        a = _mm256_max_epu16(a, Load16(s + i));
        b = _mm256_max_epu16(b, Load16(s + i + 16));
    }
    if (i + 16 <= n) {
        a = _mm256_max_epu16(a, Load16(s + i));
        i += 16;
    }
    if (i < n) b = _mm256_max_epu16(b, Load16(s + n - 16));
    return _mm256_max_epu16(a, b);
}

__attribute__((target("avx2"))) OVERTRAVEL_INLINE uint16_t HorizontalMax(__m256i m) {
    return HorizontalMax(
        _mm_max_epu16(_mm256_castsi256_si128(m), _mm256_extracti128_si256(m, 1)));
}

__attribute__((target("avx2"))) OVERTRAVEL_INLINE bool AnyAbove(__m256i v, uint16_t t) {
    const __m256i top = _mm256_set1_epi16(static_cast<int16_t>(t));
    return _mm256_movemask_epi8(_mm256_cmpeq_epi16(_mm256_max_epu16(v, top), top)) != -1;
}

// Needs n >= 32: two vectors from within the span hold any run of up to 20.
__attribute__((target("avx2"))) OVERTRAVEL_INLINE __m128i RunLanes16(const uint16_t* s,
                                                                   int32_t n, Run r) {
    const int32_t q = std::min(r.from, n - 32);
    const __m256i lo = _mm256_set1_epi16(static_cast<int16_t>(r.from - q));
    const __m256i hi = _mm256_set1_epi16(static_cast<int16_t>(r.from - q + r.count));
    const __m256i lane0 = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m256i lane1 = _mm256_add_epi16(lane0, _mm256_set1_epi16(16));
    const __m256i in0 =
        _mm256_andnot_si256(_mm256_cmpgt_epi16(lo, lane0), _mm256_cmpgt_epi16(hi, lane0));
    const __m256i in1 =
        _mm256_andnot_si256(_mm256_cmpgt_epi16(lo, lane1), _mm256_cmpgt_epi16(hi, lane1));
    const __m256i bias = _mm256_set1_epi16(INT16_MIN);
    const __m256i lanes =
        _mm256_add_epi32(_mm256_madd_epi16(_mm256_xor_si256(Load16(s + q), bias), in0),
                         _mm256_madd_epi16(_mm256_xor_si256(Load16(s + q + 16), bias), in1));
    return _mm_add_epi32(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
}

// As FirstInWhole8, sixteen at a time.
__attribute__((target("avx2"))) OVERTRAVEL_INLINE int32_t FirstInWhole16(const uint16_t* s,
                                                                       int32_t n, __m256i wanted,
                                                                       int32_t* end) {
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const auto mask =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(Load16(s + i), wanted)));
        if (mask != 0) return i + __builtin_ctz(mask) / 2;
    }
    *end = i;
    return -1;
}

// Needs n >= 16 and v in s[0..n), as FirstOf8.
__attribute__((target("avx2"))) OVERTRAVEL_INLINE int32_t FirstOf16(const uint16_t* s, int32_t n,
                                                                  uint16_t v) {
    const __m256i wanted = _mm256_set1_epi16(static_cast<int16_t>(v));
    int32_t end = 0;
    if (const int32_t at = FirstInWhole16(s, n, wanted, &end); at >= 0) return at;
    const auto mask =
        static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(Load16(s + n - 16), wanted)));
    return n - 16 + __builtin_ctz(mask) / 2;
}

__attribute__((target("avx2"))) uint16_t MaxAvx2(const uint16_t* s, int32_t n) {
    if (n < 16) return MaxSse41(s, n);
    return HorizontalMax(MaxLanes16(s, n));
}

__attribute__((target("avx2"))) int32_t FindAvx2(const uint16_t* s, int32_t n, uint16_t v) {
    int32_t end = 0;
    const int32_t at = FirstInWhole16(s, n, _mm256_set1_epi16(static_cast<int16_t>(v)), &end);
    return at >= 0 ? at : end + FindSse41(s + end, n - end, v);
}

__attribute__((target("avx2"))) Scanned ScanAvx2(const uint16_t* s, int32_t n, uint16_t above,
                                                 Run a, Run b) {
    if (n < 32) return ScanSse41(s, n, above, a, b);
    Scanned scanned{-1, 0, {0, 0}};
    const __m256i m = MaxLanes16(s, n);
    if (AnyAbove(m, above)) {
        scanned.max = HorizontalMax(m);
        scanned.at = FirstOf16(s, n, scanned.max);
    }
    const __m128i none = _mm_setzero_si128();
    RunSums(a.count ? RunLanes16(s, n, a) : none, b.count ? RunLanes16(s, n, b) : none, a, b,
            scanned.sum);
    return scanned;
}

#endif

// ---- Dispatch --------------------------------------------------------------------------------

struct Kernels {
    uint16_t (*max)(const uint16_t*, int32_t);
    int32_t (*find)(const uint16_t*, int32_t, uint16_t);
    Scanned (*scan)(const uint16_t*, int32_t, uint16_t, Run, Run);
};

Kernels KernelsOf(Level level) {
#ifdef OVERTRAVEL_X86_DISPATCH
    switch (level) {
        case Level::Avx2: return {MaxAvx2, FindAvx2, ScanAvx2};
        case Level::Sse41: return {MaxSse41, FindSse41, ScanSse41};
        case Level::Baseline: break;
    }
#else
    (void)level;
#endif
    return {MaxBaseline, FindBaseline, ScanBaseline};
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

Scanned ScanFirst(const uint16_t* s, int32_t n, uint16_t above, Run a, Run b) {
    const detail::ScanKernel chosen = Current().kernels.scan;
    detail::scan.store(chosen, std::memory_order_relaxed);
    return chosen(s, n, above, a, b);
}

}  // namespace

constinit std::atomic<detail::ScanKernel> detail::scan{ScanFirst};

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
    detail::scan.store(Current().kernels.scan, std::memory_order_relaxed);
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
