/*
 * Computes where the parts of the Events window lie and paints them from a Snapshot.
 * MakePageLayout turns the client size into pixel rectangles, and since the window places its real
 * buttons by the same PageLayout, picture and controls agree. DrawEventsPage is the entry for
 * painting: it selects a font and calls the drawing helpers, which measure and draw in the font
 * selected at that time. No state is kept between paints; the scroll position and the status text
 * come in with PageState.
 */
#include "events/events_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "display/draw_steps.h"
#include "display/palette.h"
#include "layout/screen_layout.h"
#include "platform/os/numeric.h"

namespace events {

namespace {

using gdi::TextAlign;

gdi::Rect Place(double left, double top, double right, double bottom, int W, int H) {
    return {Frac(left, W), Frac(top, H), Frac(right, W), Frac(bottom, H)};
}

// `left` and `top` are pixels already, while the size is a share of the client area: 122 by 46
// pixels at 1024 x 768.
gdi::Rect Button(int left, int top, int W, int H) {
    return {left, top, left + Frac(0.12, W), top + Frac(0.06, H)};
}

// Text height plus a sixth: 22 gives 22 + 3 = 25. ListRows counts with the same value the list is
// drawn with, so the two must not part.
int RowHeight(const PageLayout& l) { return l.textHeight + l.textHeight / 6; }

// `text` cut to `width` pixels in the selected font, with "..." where it was cut.
std::string Fitted(const gdi::DC& dc, const std::string& text, int width) {
    // When not even the dots fit, `cut` runs empty and "..." is returned all the same, wider than
    // asked.
    if (dc.GetTextExtent(text).cx <= width) return text;
    std::string cut = text;
    while (!cut.empty() && dc.GetTextExtent(cut + "...").cx > width) cut.pop_back();
    return cut + "...";
}

// ---- Counters -------------------------------------------------------------------------------

void DrawCounters(gdi::DC& dc, const PageLayout& l, const Snapshot& s) {
    const gdi::Rect& r = l.counters;
    Box(dc, r.left, r.top, r.right, r.bottom, brushPanel);
    // The panel has to hold six rows: the titles, three lines of counts and two of alarms. At a
    // client height of 768 it is 169 pixels high, and six rows of 25 take 150.
    const int row = RowHeight(l);
    const int x0 = r.left + l.textHeight / 2;
    const int xStrokes = r.left + Frac(0.66, r.Width());
    const int xInSpec = r.right - l.textHeight / 2;
    int y = r.top + l.textHeight / 6;
    Text(dc, TextAlign::Right, colFrame, xStrokes, y, "Strokes");
    Text(dc, TextAlign::Right, colFrame, xInSpec, y, "In spec");
    const eventlog::Counters& c = s.counters;
    // The pointers lead into the snapshot, which outlives this table. The first 12 characters of
    // "17 Dec 14:03:22" leave out the seconds.
    const struct {
        std::string name;
        const eventlog::StrokeCounts* counts;
    } rows[] = {{"This shift, from " + LocalClockText(c.shiftStartUs), &c.shift},
                {"Today", &c.today},
                {"Since start, " + LocalTimeText(c.sinceUs).substr(0, 12), &c.sinceStart}};
    for (const auto& line : rows) {
        y += row;
        Text(dc, TextAlign::Left, colFrame, x0, y, line.name);
        Text(dc, TextAlign::Right, colValueText, xStrokes, y, GroupedNumber(line.counts->strokes));
        Text(dc, TextAlign::Right, colValueText, xInSpec, y, eventlog::InSpecText(*line.counts));
    }
    // The alarms of this shift, in two rows of name and count; a count above zero in red.
    y += row;
    Text(dc, TextAlign::Left, colFrame, x0, y, "Alarms this shift:");
    const int columns[3] = {x0, r.left + Frac(0.35, r.Width()), r.left + Frac(0.68, r.Width())};
    for (int a = 0; a < eventlog::kAlarmKinds; ++a) {
        // The label fills the first cell, so kinds 0 and 1 go to columns 1 and 2 beside it, and
        // kinds 2, 3 and 4 to columns 0, 1 and 2 of the next row. There is room for five kinds; a
        // sixth would index past `columns`.
        const int col = a < 2 ? a + 1 : (a - 2);
        const int x = columns[col];
        const int ay = a < 2 ? y : y + row;
        const std::string name(eventlog::AlarmName(static_cast<eventlog::Alarm>(a)));
        const std::string text = name + " " + GroupedNumber(c.alarms[a]);
        Text(dc, TextAlign::Left, c.alarms[a] > 0 ? colAlarm : colValueText, x, ay, text);
    }
}

// ---- Rest voltage trend ---------------------------------------------------------------------

void DrawTrend(gdi::DC& dc, const PageLayout& l, const Snapshot& s) {
    const gdi::Rect& f = l.trend;
    Text(dc, TextAlign::Left, colFrame, f.left, l.counters.top, "Rest voltage this shift (V)");
    // The scale ends at 5 V, or at the whole volt at or above the highest finite reading, but at
    // 10 V at most. A peak of 6.2 V gives 7; one of 12 V gives 10, and yOf then holds that point
    // at the upper edge.
    double top = 5;
    for (const eventlog::TrendPoint& p : s.trend)
        if (std::isfinite(p.restVolts)) top = std::max(top, std::ceil(p.restVolts));
    top = std::min(top, 10.0);
    const int inner = f.Height() - 2;
    // 0 V lies at f.bottom - 2 and `top` at f.top + 1, so the trace stays off the border. A frame
    // 106 pixels high has an `inner` of 104 and spreads the scale over 103 pixels.
    const auto yOf = [&](double volts) {
        const double v = std::clamp(volts, 0.0, top);
        return f.bottom - 2 - num::TruncToInt(v * (inner - 1) / top);
    };
    Box(dc, f.left, f.top, f.right, f.bottom, brushPanel);
    // The band from 1 to 3 V goes on before the axis and the trace, which are drawn over it.
    FillNullPen(dc, f.left + 1, yOf(3), f.right, yOf(1) + 2, brushGood);
    // A taller scale labels every second volt: 7 V gets 0, 2, 4 and 6.
    const int step = top > 5 ? 2 : 1;
    for (int v = 0; v <= static_cast<int>(top); v += step) {
        const int y = yOf(v);
        Segment(dc, penAxis, f.left - 4, y, f.left, y);
        Text(dc, TextAlign::Right, colAxis, f.left - 6, y - l.textHeight / 2, std::to_string(v));
    }
    const int64_t span = s.trendToUs - s.trendFromUs;
    if (span > 0) {
        Text(dc, TextAlign::Left, colAxis, f.left, f.bottom + 2, LocalClockText(s.trendFromUs));
        Text(dc, TextAlign::Right, colAxis, f.right, f.bottom + 2,
             "now " + LocalClockText(s.nowUs));
    }
    // An empty span would make the x position below divide by zero. The frame, the band and the
    // axis stay as an empty chart.
    if (span <= 0 || s.trend.empty()) return;
    // A gap of more than three buckets (the press stood) breaks the line.
    const double bucket = static_cast<double>(span) / std::max(1, s.trendBuckets);
    std::vector<gdi::Point> run;
    int64_t previous = 0;
    const auto flush = [&] {
        // A line needs two points, so a lone reading gets a second one a pixel to the right and
        // still shows.
        if (run.size() == 1) run.push_back({run[0].x + 1, run[0].y});
        if (run.size() > 1) {
            dc.SelectPen(gdi::Pen::Solid(2, colTrace));
            dc.Polyline(run);
        }
        run.clear();
    };
    for (const eventlog::TrendPoint& p : s.trend) {
        // `previous` belongs to the current run, so it is compared only when the run already holds
        // a point.
        if (!run.empty() && static_cast<double>(p.timeUs - previous) > 3 * std::max(bucket, 1.0))
            flush();
        const double fx = static_cast<double>(p.timeUs - s.trendFromUs) / static_cast<double>(span);
        // Width less 3 puts the start of the span at left + 1 and its end at right - 2, inside the
        // border.
        run.push_back({f.left + 1 + num::TruncToInt(fx * (f.Width() - 3)), yOf(p.restVolts)});
        previous = p.timeUs;
    }
    flush();
}

// ---- The list of events ---------------------------------------------------------------------


void DrawList(gdi::DC& dc, const PageLayout& l, const PageState& st) {
    const Snapshot& s = *st.snapshot;
    const gdi::Rect& r = l.list;
    Box(dc, r.left, r.top, r.right, r.bottom, brushPanel);
    const int pad = l.textHeight / 2;
    const int width = r.Width() - 2 * pad;
    const int cols[4] = {r.left + pad, r.left + pad + Frac(0.20, width),
                         r.left + pad + Frac(0.35, width), r.left + pad + Frac(0.55, width)};
    // A column ends where the next one begins. The cells are cut pad / 2 before that, so that
    // neighbours do not touch.
    const int ends[4] = {cols[1], cols[2], cols[3], r.right - pad};
    const int row = RowHeight(l);
    int y = r.top + 2 + (row - l.textHeight) / 2;
    const char* titles[4] = {"Time", "Kind", "What", "Detail"};
    for (int c = 0; c < 4; ++c) Text(dc, TextAlign::Left, colFrame, cols[c], y, titles[c]);
    Segment(dc, penFrame, r.left + 1, r.top + 2 + row - 1, r.right - 1, r.top + 2 + row - 1);
    if (!s.problem.empty()) {
        Text(dc, TextAlign::Center, colValueText, (r.left + r.right) / 2, y + 2 * row,
             Fitted(dc, s.problem, r.Width() - 2 * pad));
        return;
    }
    if (s.events.empty()) {
        Text(dc, TextAlign::Center, colValueText, (r.left + r.right) / 2, y + 2 * row,
             "No events of these kinds in this period.");
        return;
    }
    const int rows = ListRows(l);
    const int count = static_cast<int>(s.events.size());
    // Stops at the panel's last row or the last event, whichever comes first. `firstRow` has to be
    // zero or more, as CEventsDlg::ScrollTo keeps it.
    for (int i = 0; i < rows && st.firstRow + i < count; ++i) {
        const eventlog::Event& e = s.events[static_cast<size_t>(st.firstRow + i)];
        y += row;
        const gdi::Color colour = IsAlarmRaised(e) ? colAlarm : colValueText;
        const std::string cells[4] = {LocalTimeText(e.timeUs), std::string(eventlog::KindName(e.kind)),
                                      e.action, e.detail};
        for (int c = 0; c < 4; ++c)
            Text(dc, TextAlign::Left, colour, cols[c], y,
                 Fitted(dc, cells[c], ends[c] - cols[c] - pad / 2));
    }
}

void DrawStatus(gdi::DC& dc, const PageLayout& l, const PageState& st) {
    const Snapshot& s = *st.snapshot;
    // The export's sentence takes the place of the range. With 9 rows from the top of 1000 events
    // and more in the log, the range reads "Events 1 to 9 of 1,000 (the newest), newest first".
    std::string text = st.status;
    if (text.empty() && s.problem.empty()) {
        const int count = static_cast<int>(s.events.size());
        const int rows = ListRows(l);
        if (count > 0) {
            char range[96];
            std::snprintf(range, sizeof range, "Events %d to %d of %s%s, newest first",
                          st.firstRow + 1, std::min(count, st.firstRow + rows),
                          GroupedNumber(count).c_str(), s.moreEvents ? " (the newest)" : "");
            text = range;
        }
    }
    Text(dc, TextAlign::Left, colFrame, l.list.left, l.statusY,
         Fitted(dc, text, l.width - 2 * l.list.left));
}

}  // namespace

PageLayout MakePageLayout(int W, int H) {
    PageLayout l;
    l.width = W;
    l.height = H;
    // Set before the rectangles because the trend's margins are taken from it. A height of 768
    // gives 22 here and 34 for the title; the lower bounds hold in a very small window.
    l.textHeight = std::max(12, H / 34);
    l.headerHeight = std::max(14, H / 22);
    l.counters = Place(0.02, 0.095, 0.49, 0.315, W, H);
    l.trend = Place(0.58, 0.095, 0.98, 0.30, W, H);
    // Room for the chart's title above it and its times below.
    l.trend.top += l.textHeight + 4;
    l.trend.bottom -= l.textHeight + 4;
    for (int i = 0; i < kPeriods; ++i) l.periods[i] = Button(Frac(0.02 + 0.13 * i, W), Frac(0.33, H), W, H);
    for (int i = 0; i < kKindGroups; ++i)
        l.groups[i] = Button(Frac(0.02 + 0.13 * i, W), Frac(0.40, H), W, H);
    l.list = Place(0.02, 0.47, 0.84, 0.82, W, H);
    l.newer = Button(Frac(0.86, W), l.list.top, W, H);
    // The 0.06 is Button's own height, so this button ends level with the list's lower edge.
    l.older = Button(Frac(0.86, W), l.list.bottom - Frac(0.06, H), W, H);
    const ButtonPlace e = ButtonRowPlace(0, W, H), c = ButtonRowPlace(kButtonRowSlots - 1, W, H);
    l.exportButton = {e.left, e.top, e.left + e.width, e.top + e.height};
    l.closeButton = {c.left, c.top, c.left + c.width, c.top + c.height};
    l.statusY = Frac(0.915, H);
    return l;
}

gdi::Font PageTextFont(const PageLayout& l) {
    return gdi::Font::Create({"Arial", l.textHeight, gdi::FW_NORMAL});
}

gdi::Font PageHeaderFont(const PageLayout& l) {
    return gdi::Font::Create({"Arial", l.headerHeight, gdi::FW_NORMAL});
}

int ListRows(const PageLayout& l) {
    // A list 269 pixels high with rows of 25 gives 265 / 25 = 10, less one for the titles: 9. The
    // result is at least 1, even where the panel is too low for it.
    return std::max(1, (l.list.Height() - 4) / RowHeight(l) - 1);
}

void DrawEventsPage(gdi::DC& dc, const PageLayout& l, const PageState& s) {
    const gdi::SavedDC saved(dc);
    dc.SetBkMode(gdi::BkMode::Transparent);
    FillNullPen(dc, 0, 0, l.width + 1, l.height + 1, brushBackground);
    dc.SelectFont(PageHeaderFont(l));
    const int y0 = Frac(0.02, l.height);
    Text(dc, TextAlign::Left, colFrame, l.counters.left, y0, "Events");
    if (s.snapshot != nullptr)
        Text(dc, TextAlign::Right, colFrame, l.trend.right, y0, LocalDateTimeText(s.snapshot->nowUs));
    const int rule = Frac(0.085, l.height);
    Segment(dc, penFrameWide, 0, rule, l.width, rule);
    if (s.snapshot == nullptr) return;
    dc.SelectFont(PageTextFont(l));
    // With a problem there are no figures to show, so the counters and the chart are left out and
    // DrawList puts the sentence in their stead.
    if (s.snapshot->problem.empty()) {
        DrawCounters(dc, l, *s.snapshot);
        DrawTrend(dc, l, *s.snapshot);
    }
    DrawList(dc, l, s);
    DrawStatus(dc, l, s);
}

std::string GroupedNumber(int64_t n) {
    const std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits still to come, this one included, are a
        // multiple of three: in 144000 at i = 3. The test for i > 0 prevents a leading comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

bool IsAlarmRaised(const eventlog::Event& e) {
    // Other events of the group, such as a banner "In Spec", keep the plain colour. The words are
    // compared exactly, so a change in what the log writes has to be followed here.
    if (GroupOf(e.kind) != KindGroup::Alarms) return false;
    if (e.kind == eventlog::EventKind::Banner) return e.action == "shown" && e.detail != "In Spec";
    return e.action == "bad" || e.action == "stopped" || e.action == "low";
}

}  // namespace events
