#include "display/tiles.h"

#include <algorithm>
#include <cstdio>

#include "acquisition/run_state.h"
#include "display/draw_steps.h"
#include "display/palette.h"
#include "layout/screen_layout.h"
#include "platform/os/numeric.h"
#include "settings/settings.h"

std::optional<gdi::DC> memoryDC;
std::array<gdi::Bitmap, VALUE_TILE_COUNT> valueTiles;
std::array<gdi::Bitmap, STATUS_TILE_COUNT> statusTiles;
std::string lastValueText;

namespace {

constexpr int kTilesThou = 100;  // thou and inches; millimetres use all VALUE_TILE_COUNT

struct StatusTileLook {
    const char* word;
    bool good;  // green with frame-coloured text, else red with white text
};

// In the order of StatusTile, which is also the order they are rendered in.
constexpr StatusTileLook kStatusLooks[STATUS_TILE_COUNT] = {
    {"Over Spec", false},  {"Under Spec", false},    {"Double Dome", false},
    {"Sensor Gap", false}, {"Sensor Gap", true},     {"In Spec", true},
};

struct SlotSpan {
    double left, right;
};

SlotSpan SpanOf(StatusSlot slot) {
    switch (slot) {
        case StatusSlot::A: return {0.36, 0.49};
        case StatusSlot::B: return {0.51, 0.64};
        case StatusSlot::C: return {0.66, 0.79};
        case StatusSlot::D: return {0.85, 0.98};
    }
    return {0.36, 0.49};
}

std::string Format(const char* format, auto value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string TileText(int i, DisplayUnit unit) {
    switch (unit) {
        case DisplayUnit::Thou: return Format("%d thou", i);
        case DisplayUnit::Inch: return Format("%.3f inch", double{static_cast<float>(i) * 0.001f});
        case DisplayUnit::Mm: return Format("%.2f mm", double{static_cast<float>(i) * 0.01f});
    }
    return {};
}

// Pixels kept free between a value and its box's sides.
constexpr int kTextMargin = 2;

// How much lower a smaller font than the value font starts, so that its text keeps the middle
// of the value font's.
int Lowered(const gdi::Font& font) {
    return (valueFont.Params().height - font.Params().height) / 2;
}

}  // namespace

// ---- Rendering ------------------------------------------------------------------------------

namespace {

// The unit of the tiles RenderValueTiles last asked for; each tile is rendered when it is first
// shown, which keeps 14 MB of pictures and their text out of the first paint.
DisplayUnit tileUnit = DisplayUnit::Thou;

void RenderValueTile(int i) {
    gdi::DC& m = *memoryDC;
    const ChartRect& box = screenLayout.valueBox;
    gdi::Bitmap& bitmap = valueTiles[static_cast<size_t>(i)];
    bitmap = gdi::Bitmap::Create(box.width + 2, box.height - 3);
    m.SelectBitmap(bitmap);
    m.SetTextAlign(gdi::TextAlign::Center);
    m.SetBkMode(gdi::BkMode::Transparent);
    m.SelectBrush(brushPanel);
    m.SetTextColor(colValueText);
    m.SelectPen(penNull);
    m.Rectangle(0, 0, box.width + 3, box.height - 2);  // the null pen: the whole bitmap
    const std::string text = TileText(i, tileUnit);
    // As wide as the text path's fill, so a value looks the same either way.
    const gdi::Font font = FontToFit(m, valueFont, text, box.width + 1 - 2 * kTextMargin);
    m.SelectFont(font);
    const int x = box.width / 2 + 2;
    const int y = box.height / 2 - screenLayout.screenHeight / 37 - 3;
    m.TextOut(x, y + Lowered(font), text);
}

}  // namespace

void CreateTiles() {
    CreateValueFont(screenLayout.screenHeight);
    const gdi::Size status = StatusTileSize();
    for (gdi::Bitmap& b : statusTiles) b = gdi::Bitmap::Create(status.cx, status.cy);
    valueTiles.fill(gdi::Bitmap{});
}

void RenderValueTiles(gdi::DC& windowDC) {
    if (statusTiles[0].IsNull()) CreateTiles();
    memoryDC.reset();
    memoryDC.emplace(gdi::DC::CreateCompatible(windowDC));
    tileUnit = UnitOf(settings.units);
    valueTiles.fill(gdi::Bitmap{});
}

void RenderStatusTiles() {
    if (!memoryDC) return;
    gdi::DC& m = *memoryDC;
    m.SetTextColor(colWhite);
    m.SelectFont(SystemFont());
    m.SelectBrush(brushAlarm);
    m.SelectPen(penFrame);
    m.SetTextAlign(gdi::TextAlign::Center);
    m.SetBkMode(gdi::BkMode::Transparent);
    const ScreenLayout& l = screenLayout;
    const gdi::Size size = StatusTileSize();
    const int x = Frac(0.065, l.screenWidth);
    const int y = num::TruncToInt(0.03 * l.screenHeight - 7);
    for (size_t i = 0; i < statusTiles.size(); ++i) {
        m.SelectBitmap(statusTiles[i]);
        if (kStatusLooks[i].good) {
            m.SelectBrush(brushGood);
            m.SetTextColor(colFrame);
        }
        m.Rectangle(0, 0, size.cx, size.cy);
        m.TextOut(x, y, kStatusLooks[i].word);
    }
}

void PrepareTiles(gdi::DC& windowDC) {
    CreateTiles();
    RenderValueTiles(windowDC);
    RenderStatusTiles();
}

// ---- The value box --------------------------------------------------------------------------

int ValueTileIndex(float thou, int32_t unitsCode) {
    const double v = thou;
    if (UnitOf(unitsCode) == DisplayUnit::Mm) {
        if (!(v * 0.0254 <= 1.245)) return -1;
        // Hundredths of a millimetre, rounded; the test above keeps it at most 124.
        return std::min(VALUE_TILE_COUNT - 1, num::TruncToInt((v + 0.1968503) * 2.54));
    }
    const int rounded = num::TruncToInt(v + 0.5);
    return rounded <= kTilesThou - 1 ? rounded : -1;
}

std::string ValueText(float thou, int32_t unitsCode) {
    const double v = thou;
    switch (UnitOf(unitsCode)) {
        case DisplayUnit::Thou: return Format("%d thou", num::TruncToInt(v + 0.5));
        case DisplayUnit::Inch: return Format("%.3f inch", v * 0.001);
        case DisplayUnit::Mm: return Format("%.2f mm", v * 0.0254);
    }
    return {};
}

void ShowLastMeasurement(gdi::DC& dc) {
    const float v = runState.lastOvertravel;
    if (!(v >= 0)) return;  // no stroke yet
    const ChartRect& box = screenLayout.valueBox;
    const int tile = ValueTileIndex(v, settings.units);
    if (tile >= 0) {
        if (memoryDC) {
            if (valueTiles[static_cast<size_t>(tile)].IsNull()) RenderValueTile(tile);
            const gdi::Bitmap& bitmap = valueTiles[static_cast<size_t>(tile)];
            memoryDC->SelectBitmap(bitmap);
            const gdi::Size size = bitmap.Dimensions();
            dc.BitBlt(box.left - 1, box.Top() + 1, size.cx, size.cy, *memoryDC, 0, 0);
        }
        lastValueText.clear();
        return;
    }
    std::string text = ValueText(v, settings.units);
    if (text == lastValueText) return;
    const gdi::Rect fill{box.left, box.Top() + 2, box.left + box.width + 2, box.bottom - 1};
    FillNullPen(dc, fill, brushPanel);
    dc.SetTextAlign(gdi::TextAlign::Center);
    dc.SetBkMode(gdi::BkMode::Transparent);
    dc.SetTextColor(colValueText);
    // Only what the next value's fill erases may be drawn on: the null pen's fill leaves the
    // right and bottom edges out.
    const gdi::Rect filled{fill.left, fill.top, fill.right - 1, fill.bottom - 1};
    const gdi::Font font = FontToFit(dc, valueFont, text, filled.Width() - 2 * kTextMargin);
    dc.SelectFont(font);
    const gdi::Rect clip = dc.ClipRect();
    dc.IntersectClipRect(filled);
    dc.TextOut(box.left + box.width / 2,
               box.bottom - box.height / 2 - screenLayout.screenHeight / 37 - 3 + Lowered(font),
               text);
    dc.SetClipRect(clip);
    lastValueText = std::move(text);
    dc.SelectFont(SystemFont());
}

// ---- Status slots ---------------------------------------------------------------------------

gdi::Size StatusTileSize() {
    return gdi::Size{Frac(0.13, screenLayout.screenWidth), Frac(0.06, screenLayout.screenHeight)};
}

gdi::Point StatusSlotCorner(StatusSlot slot) {
    return gdi::Point{Frac(SpanOf(slot).left, screenLayout.screenWidth) + 1,
                      Frac(0.0685, screenLayout.screenHeight) + 1};
}

gdi::Rect StatusSlotEraseRect(StatusSlot slot) {
    const int W = screenLayout.screenWidth, H = screenLayout.screenHeight;
    const SlotSpan s = SpanOf(slot);
    return gdi::Rect{Frac(s.left, W) - 1, Frac(0.0685, H) - 1, Frac(s.right, W) + 3,
                     Frac(0.1285, H) + 2};
}

gdi::Rect AlarmStripEraseRect() {
    const int W = screenLayout.screenWidth, H = screenLayout.screenHeight;
    return gdi::Rect{Frac(0.36, W) - 1, Frac(0.0685, H) - 1, Frac(0.79, W) + 3,
                     Frac(0.1285, H) + 2};
}

void CopyStatusTile(gdi::DC& dc, StatusSlot slot, StatusTile tile) {
    if (!memoryDC) return;
    const gdi::Bitmap& bitmap = statusTiles[static_cast<size_t>(tile)];
    memoryDC->SelectBitmap(bitmap);
    const gdi::Size size = bitmap.Dimensions();
    const gdi::Point at = StatusSlotCorner(slot);
    dc.BitBlt(at.x, at.y, size.cx, size.cy, *memoryDC, 0, 0);
}

void EraseStatusSlot(gdi::DC& dc, StatusSlot slot) {
    FillNullPen(dc, StatusSlotEraseRect(slot), brushBackground);
}

void EraseAlarmStrip(gdi::DC& dc) { FillNullPen(dc, AlarmStripEraseRect(), brushBackground); }
