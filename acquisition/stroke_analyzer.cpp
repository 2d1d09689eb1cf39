#include "acquisition/stroke_analyzer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "acquisition/constants.h"
#include "acquisition/span_kernels.h"

StrokeAnalyzer strokeAnalyzer;

namespace {

constexpr double kVoltsPerCode = VOLTS_PER_CODE;

// Real-to-code conversions of the shape thresholds truncate toward zero.
int32_t Level(int32_t baseline, double fraction, int32_t d) {
    return static_cast<int32_t>(std::trunc(baseline + fraction * d));
}

int32_t SpanSum(const uint16_t* s, int32_t n) {
    int32_t sum = 0;
    for (int32_t i = 0; i < n; ++i) sum += s[i];
    return sum;
}

int32_t SpanMax(const uint16_t* s, int32_t n) {
    int32_t m = 0;
    for (int32_t i = 0; i < n; ++i) m = std::max<int32_t>(m, s[i]);
    return m;
}

// Reads the ring relative to the peak. The peak is a ring position and offsets stay within 500 of
// it, so one wrap either way is all RingOffset's modulo would do, and a stretch of offsets is at
// most two contiguous pieces of the ring.
struct Around {
    Around(const uint16_t* r, int32_t peakIndex)
        : ring(r), peak(RingOffset(peakIndex < 0 ? 0 : peakIndex, 0)) {}
    const uint16_t* ring;
    int32_t peak;
    int32_t Position(int32_t offset) const {
        int32_t p = peak + offset;
        if (p < 0) {
            p += RING_SIZE;
        } else if (p >= RING_SIZE) {
            p -= RING_SIZE;
        }
        return p;
    }
    int32_t operator()(int32_t offset) const { return ring[Position(offset)]; }
    // Applies f(piece, length) to the ring pieces of offsets from..to (inclusive) and combines.
    template <typename F, typename G>
    int32_t Over(int32_t from, int32_t to, F f, G combine) const {
        const int32_t p = Position(from);
        const int32_t n = to - from + 1;
        const int32_t head = std::min(n, RING_SIZE - p);
        return combine(f(ring + p, head), f(ring, n - head));
    }
    double Mean(int32_t from, int32_t to) const {
        const int32_t sum = Over(from, to, SpanSum, std::plus<>());
        return static_cast<double>(sum) / (to - from + 1);
    }
    int32_t Max(int32_t from, int32_t to) const {
        return Over(from, to, SpanMax, [](int32_t x, int32_t y) { return std::max(x, y); });
    }
};

}  // namespace

void StrokeAnalyzer::Reset() {
    baselineEstablished = false;
    warmupCount = settleCount = warmupAverage = groupSum = 0;
    slotCycle = 0;
    baselineSlots[2] = 0;
    activeSlot = 2;
    haveCandidate = false;
    peakValue = 32768;
    peakIndex = -1;
}

void StrokeAnalyzer::ClearCandidate() {
    haveCandidate = false;
    peakValue = 32768;
    samplesSincePeak = 0;
}

void StrokeAnalyzer::ProcessAnyBatch(const uint16_t* ring, int32_t first, int32_t count) {
    if (count <= 0 || first < 0 || first >= RING_SIZE) return;
    count = std::min(count, RING_SIZE);
    if (!baselineEstablished) {
        // The whole batch goes to establishment; tracking starts with the next batch.
        for (int32_t i = 0; i < count && !baselineEstablished; ++i)
            Establish(ring[RingOffset(first, i)]);
        return;
    }
    const int32_t head = std::min(count, RING_SIZE - first);
    TrackSpan(ring + first, first, head);
    if (count > head) TrackSpan(ring, 0, count - head);
}

void StrokeAnalyzer::Establish(uint16_t s) {
    if (warmupCount < 20) {
        warmupAverage += s;
        ++warmupCount;
    } else if (warmupCount == 20) {
        warmupAverage /= 20;
        warmupCount = 21;
    } else if (settleCount < 500) {
        groupSum += s;
        ++settleCount;
        if (settleCount % 20 == 0) {
            int32_t g = groupSum / 20;
            if (std::abs(g - warmupAverage) > 60) {
                warmupAverage = groupSum = settleCount = warmupCount = 0;
                g = 0;
            }
            lastGroupAverage = g;
            groupSum = 0;
        }
    }
    if (settleCount == 500) {
        baselineEstablished = true;
        baseline = (warmupAverage + lastGroupAverage) / 2;
        baselineSlots[0] = warmupAverage;
        baselineSlots[1] = lastGroupAverage;
    }
}

// One slot is refilled from the first 20 samples of every 100; the baseline follows only when
// the three latest 20-sample averages agree, which keeps spikes out of it.
void StrokeAnalyzer::TrackSpan(const uint16_t* samples, int32_t firstPosition, int32_t count) {
    if (count > 100) {
        TrackLongSpan(samples, firstPosition, count);
    } else {
        TrackShortSpan(samples, firstPosition, count);
    }
}

void StrokeAnalyzer::TrackShortSpan(const uint16_t* samples, int32_t firstPosition,
                                    int32_t count) {
    // A span of up to 100 samples holds at most the rest of the current slot window at its start
    // and the beginning of the next one at its end, and closes at most one slot.
    const int32_t c = slotCycle;
    const span::Run rest{0, c < 20 ? std::min(20 - c, count) : 0};
    const int32_t next = 100 - c;
    const span::Run start =
        next < count ? span::Run{next, std::min(20, count - next)} : span::Run{};
    const span::Scanned scanned = span::Scan(samples, count, peakValue, rest, start);
    NotePeak(scanned.max, scanned.at, firstPosition, count);
    const int32_t slot = baselineSlots[activeSlot] + scanned.sum[0];
    const bool restCloses = c < 20 && c + count >= 20;
    if (restCloses || start.count == 20) {
        // The new slot starts with the next window's samples when the rest closed the old one.
        CloseSlot(restCloses ? slot : slot + scanned.sum[1]);
        baselineSlots[activeSlot] = restCloses ? scanned.sum[1] : 0;
    } else {
        baselineSlots[activeSlot] = slot + scanned.sum[1];
    }
    slotCycle = c + count >= 100 ? c + count - 100 : c + count;
}

// Peak: the earliest of equal maxima wins, and only a strictly higher sample moves it. `at` is
// where the span's maximum m first occurs when it beats the peak.
void StrokeAnalyzer::NotePeak(uint16_t m, int32_t at, int32_t firstPosition, int32_t count) {
    if (m > peakValue) {
        haveCandidate = true;
        peakIndex = firstPosition + at;
        peakValue = m;
        samplesSincePeak = count - 1 - at;
    } else {
        samplesSincePeak += count;
    }
}

// A batch longer than a slot cycle: a turn that came late, or a whole ring.
void StrokeAnalyzer::TrackLongSpan(const uint16_t* samples, int32_t firstPosition, int32_t count) {
    const uint16_t m = span::Max(samples, count);
    NotePeak(m, m > peakValue ? span::Find(samples, count, m) : -1, firstPosition, count);
    AddToSlots(samples, count);
}

// The slot cycle walked piece by piece, for a span that may hold several windows.
void StrokeAnalyzer::AddToSlots(const uint16_t* samples, int32_t count) {
    int32_t i = 0;
    while (i < count) {
        if (slotCycle < 20) {
            const int32_t n = std::min(20 - slotCycle, count - i);
            const int32_t sum = baselineSlots[activeSlot] + SpanSum(samples + i, n);
            slotCycle += n;
            i += n;
            if (slotCycle == 20) {
                CloseSlot(sum);
            } else {
                baselineSlots[activeSlot] = sum;
            }
        } else {
            const int32_t n = std::min(100 - slotCycle, count - i);
            slotCycle += n;
            i += n;
            if (slotCycle == 100) slotCycle = 0;
        }
    }
}

void StrokeAnalyzer::CloseSlot(int32_t sum) {
    int32_t* sl = baselineSlots;
    const int32_t average = sum / 20;
    // The slots are read as they were, not back through the store of the average.
    const int32_t a = activeSlot == 0 ? average : sl[0];
    const int32_t b = activeSlot == 1 ? average : sl[1];
    const int32_t c = activeSlot == 2 ? average : sl[2];
    // One branch for the three agreements: they differ only around a stroke.
    if ((std::abs(a - b) < 60) & (std::abs(b - c) < 60) & (std::abs(a - c) < 60))
        baseline = (a + b + c) / 3;
    sl[activeSlot] = average;
    activeSlot = activeSlot == 2 ? 0 : activeSlot + 1;
    sl[activeSlot] = 0;
}

Verdict StrokeAnalyzer::Judge(const uint16_t* ring, float sensitivity) {
    const Around at(ring, peakIndex);
    const int32_t d = int32_t{peakValue} - baseline;
    peakHeightVolts = static_cast<float>(d * kVoltsPerCode);
    const float h = peakHeightVolts;
    const float S = sensitivity;

    if (h < S * 0.0127) return Verdict::Rejected;
    const int32_t mid = (int32_t{peakValue} + baseline) / 2;
    if (at(-1) < mid || at(1) < mid) return Verdict::Rejected;
    const int32_t thr80 = Level(baseline, 0.8, d);
    if (at(-167) > thr80 || at(-200) > thr80) return Verdict::Rejected;
    if (at(-200) > peakValue || at(-400) > peakValue) return Verdict::Rejected;
    const double quiet = S * 16.64;
    if (std::fabs(at.Mean(-499, -450) - baseline) > quiet) return Verdict::Rejected;
    if (std::fabs(at.Mean(450, 499) - baseline) > quiet) return Verdict::Rejected;

    Verdict v;
    if (h >= 0.3) {
        v = at.Max(-20, -1) > peakValue ? Verdict::Rejected : Verdict::Accepted;
    } else {
        v = JudgeSmallSpike(ring, d);
    }
    if (v == Verdict::Vibration) {
        vibrationBaseline = baseline;
        vibrationPeak = peakValue;
        vibrationPeakIndex = peakIndex;
        vibrationOvertravel = static_cast<float>(peakHeightVolts / (S * 0.0254));
    }
    return v;
}

Verdict StrokeAnalyzer::JudgeSmallSpike(const uint16_t* ring, int32_t d) const {
    const Around at(ring, peakIndex);
    const int32_t mid = (int32_t{peakValue} + baseline) / 2;
    const int32_t hi80 = Level(baseline, 0.8, d);
    const int32_t hi60 = Level(baseline, 0.6, d);
    const int32_t mid40 = Level(baseline, 0.4, d);
    const int32_t lo40 = Level(baseline, -0.4, d);
    const int32_t lo60 = Level(baseline, -0.6, d);

    // Fall after the peak: fast (below the baseline within 20) or slow (below mid within 200).
    int32_t f = 0;
    bool fast = false;
    for (int32_t o = 2; o <= 20 && !f; ++o)
        if (at(o) < baseline) f = o, fast = true;
    for (int32_t o = 21; o <= 200 && !f; ++o)
        if (at(o) < mid) f = o;
    if (!f) return Verdict::Rejected;
    if (fast) {
        for (int32_t o = f + 1; o <= 30; ++o)
            if (at(o) < lo60 || at(o) > hi80) return Verdict::Vibration;
        for (int32_t o = 31; o <= 200; ++o)
            if (at(o) > hi80) return Verdict::Vibration;
    } else {
        for (int32_t o = f + 1; o <= 200; ++o)
            if (at(o) > hi80) return Verdict::Vibration;
    }

    // Rise before the peak, then a walk away from it looking for ringing.
    int32_t r = 0;
    for (int32_t o = 2; o <= 20 && !r; ++o)
        if (at(-o) < baseline) r = o;
    for (int32_t o = 21; o <= 200 && !r; ++o)
        if (at(-o) < mid40) r = o;
    if (!r) return Verdict::Rejected;
    int32_t m = lo40;
    int32_t M = mid40;
    for (int32_t o = r + 1; o <= 200; ++o) {
        const int32_t s = at(-o);
        if (s < m) {
            m = s;
            if (s < lo60) return Verdict::Vibration;
        } else if (s > hi60) {
            return Verdict::Vibration;
        }
        M = std::max(M, s);
    }
    if (m < baseline - 0.4 * d && M > baseline + 0.4 * d) return Verdict::Vibration;
    return Verdict::Accepted;
}
