// The Events window's picture: where everything lies on a W x H client area, and the drawing of
// the counters, the rest voltage trend, the list of events and the status line, from a Snapshot.
#pragma once

#include <string>

#include "events/events_data.h"
#include "platform/gdi/gdi.h"

namespace events {

// Every place of the window, as fractions of its client area, each truncated on its own.
struct PageLayout {
    int width = 0, height = 0;
    gdi::Rect counters;           // the counters' panel
    gdi::Rect trend;              // the rest voltage chart's frame
    gdi::Rect periods[kPeriods];  // the period toggles
    gdi::Rect groups[kKindGroups];
    gdi::Rect list;               // the events' panel
    gdi::Rect newer, older;       // the list's page buttons
    gdi::Rect exportButton, closeButton;
    int statusY = 0;
    int textHeight = 0;    // the counters', the list's and the toggles' font
    int headerHeight = 0;  // the title's font
};
PageLayout MakePageLayout(int width, int height);

// The fonts of the page: Arial at the layout's heights.
gdi::Font PageTextFont(const PageLayout& l);
gdi::Font PageHeaderFont(const PageLayout& l);

// Rows of events the list shows at once (its first row holds the column titles).
int ListRows(const PageLayout& l);

struct PageState {
    const Snapshot* snapshot = nullptr;
    int firstRow = 0;    // the first event shown
    std::string status;  // the export's sentence; empty: none
};

// The whole client area: background, title, counters, trend, list and status line.
void DrawEventsPage(gdi::DC& dc, const PageLayout& l, const PageState& s);

// "144,000".
std::string GroupedNumber(int64_t n);

// An alarm raised, listed in the alarm colour: a banner other than In Spec shown, the gap bad,
// the press stopped, the alarm output low.
bool IsAlarmRaised(const eventlog::Event& e);

}  // namespace events
