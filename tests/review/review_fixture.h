// An opened measurement for the review tests: a shift of simulated strokes put in place by the
// same load the Open path uses, and the picture read back as rows of letters.
#pragma once

#include <cmath>
#include <string>

#include "acquisition/constants.h"
#include "acquisition/run_state.h"
#include "database/measurement_file.h"
#include "database/measurement_io.h"
#include "database/records.h"
#include "display/palette.h"
#include "platform/gdi/gdi.h"
#include "settings/settings.h"

namespace review_test {

// Overtravel wandering around 18 thou with a spike over spec and one beyond the chart, the
// speed around 300 cpm, and a stop of the press (no speeds) a third of the way in.
inline MeasurementFile SimulatedMeasurement(int strokes) {
    MeasurementFile m;
    m.plant = "North";
    m.line = "Line 2";
    m.bodymaker = "BM1";
    m.dateTime = "05 Mar 2004, 14:30";
    for (int i = 0; i < strokes; ++i) {
        float overtravel = 18.0f + 6.0f * static_cast<float>(std::sin(i * 0.37));
        if (i % 97 == 41) overtravel = 36.0f;
        if (i % 151 == 77) overtravel = 75.0f;
        const bool stopped = i >= strokes / 3 && i < strokes / 3 + 6;
        m.overtravel.push_back(overtravel);
        m.speed.push_back(stopped ? NO_SPEED
                                  : 300 + static_cast<int32_t>(8 * std::cos(i * 0.21)));
    }
    m.chart = ChartSettingsOf(settings);
    return m;
}

// Loads a measurement as the Open path does: history, signature, chart settings and texts.
inline void Open(const MeasurementFile& m) {
    backupOnOpen = false;
    ApplyMeasurement(m);
}

// One letter a pixel: '.' background, '#' frame, 'p' panel, 'g' the spec band, 'w' untouched
// white, 't' trace, 'a' axis, 'v' value text, '?' anything else.
inline char Letter(gdi::Color c) {
    struct Named { gdi::Color colour; char letter; };
    constexpr Named kNames[] = {{colBackground, '.'}, {colFrame, '#'}, {colPanel, 'p'},
                                {colGood, 'g'},       {colWhite, 'w'}, {colTrace, 't'},
                                {colAxis, 'a'},       {colValueText, 'v'}};
    for (const Named& n : kNames) {
        if (n.colour == c) return n.letter;
    }
    return '?';
}

// Pixels x0 to x1 - 1 of row y, and rows y0 to y1 - 1 of column x, as letters.
inline std::string Row(const gdi::Surface& s, int y, int x0, int x1) {
    std::string out;
    for (int x = x0; x < x1; ++x) out += Letter(s.Pixel(x, y));
    return out;
}

inline std::string Column(const gdi::Surface& s, int x, int y0, int y1) {
    std::string out;
    for (int y = y0; y < y1; ++y) out += Letter(s.Pixel(x, y));
    return out;
}

// Across a box with a 1-pixel outline on the background: the pixel before it, the outline,
// `inside` pixels of panel, the outline and the pixel after it (".#ppp#.").
inline std::string Crossing(int inside) {
    return ".#" + std::string(static_cast<size_t>(inside), 'p') + "#.";
}

}  // namespace review_test
