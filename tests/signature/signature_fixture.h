// Signatures for the tests: a clean spike, and one with the vibration and noise of a running
// press, written into a buffer together with the run state that goes with them.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <span>

#include "acquisition/constants.h"
#include "signature/signature_window.h"

namespace signature_test {

using Samples = std::array<uint16_t, SIGNATURE_LENGTH>;

inline constexpr uint16_t kTwoVolts = 32768 + 6554;    // about 2.0 V
inline constexpr uint16_t kFiveVolts = 32768 + 16384;  // 5.0 V exactly

// A spike of `height` codes on a flat baseline, its top at index 500: every sample lies between
// the baseline and the peak.
inline Samples CleanSpike(uint16_t baseline, int height) {
    Samples s{};
    for (int i = 0; i < SIGNATURE_LENGTH; ++i) {
        const double d = (i - 500) / 9.0;
        s[static_cast<size_t>(i)] =
            static_cast<uint16_t>(baseline + std::lround(height * std::exp(-d * d)));
    }
    return s;
}

// A stroke as a press gives it: vibration from the tooling before and after the spike, and a
// little noise from a fixed generator, so the picture is the same on every run.
inline Samples RunningStroke(uint16_t baseline, int height) {
    Samples s = CleanSpike(baseline, height);
    uint32_t state = 12345;
    for (int i = 0; i < SIGNATURE_LENGTH; ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = static_cast<double>(state >> 24) / 255.0 * 40 - 20;
        const double ring = 260 * std::sin(i * 0.11) * std::exp(-std::abs(i - 560) / 220.0);
        s[static_cast<size_t>(i)] = static_cast<uint16_t>(
            std::lround(s[static_cast<size_t>(i)] + ring + noise));
    }
    return s;
}

// The view keeps a span of `s`, which must outlive it.
inline SignatureView ViewOf(const Samples& s, int level, int32_t speed, int32_t baseline,
                            float overtravel = 15.0f, int32_t units = 0) {
    SignatureView v{std::span<const uint16_t, SIGNATURE_LENGTH>(s)};
    v.available = true;
    const ZoomRange z = SignatureZoomRange(level);
    v.zoomFirst = z.zoomFirst;
    v.zoomLast = z.zoomLast;
    v.baseline = baseline;
    v.peak = s[500];
    v.overtravel = overtravel;
    v.speed = speed;
    v.unitsCode = units;
    return v;
}
SignatureView ViewOf(Samples&&, int, int32_t, int32_t, float = 0, int32_t = 0) = delete;

}  // namespace signature_test
