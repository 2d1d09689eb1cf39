/*
 * Builds the logged events that need a float or the engine's chart flag, counts events by kind and
 * names banners.
 */
#include "acquisition/screen_log.h"

#include <algorithm>

#include "acquisition/engine.h"
#include "acquisition/run_state.h"
#include "layout/screen_layout.h"
#include "settings/settings.h"

void ScreenLog::DrawPanels() { Add(ScreenEvent::Kind::DrawPanels); }

void ScreenLog::StrokeRecorded(float overtravel, int32_t speed, int32_t peakIndex) {
    // Speed goes in a and the peak index in b; the overtravel needs value, since the integer
    // fields would drop its fraction.
    ScreenEvent e{ScreenEvent::Kind::Stroke, speed, peakIndex};
    e.value = overtravel;
    Record(e);
}

// Stores the flag as it stood at the call, 1 for a full redraw.
void ScreenLog::PlotTrends() { Add(ScreenEvent::Kind::PlotTrends, chartFullRedraw); }

size_t ScreenLog::Count(ScreenEvent::Kind kind) const {
    return static_cast<size_t>(std::count_if(events_.begin(), events_.end(),
                                             [kind](const ScreenEvent& e) { return e.kind == kind; }));
}

const char* BannerName(Banner banner) {
    switch (banner) {
        case Banner::InSpec: return "in_spec";
        case Banner::OverSpec: return "over_spec";
        case Banner::UnderSpec: return "under_spec";
        case Banner::DoubleDome: return "double_dome";
    }
    return "?";
}
