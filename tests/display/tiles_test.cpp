// The value box (tiles and the text path) and the status slots.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/display/display_fixture.h"
#include "tests/support/param_name.h"

namespace display_test {
namespace {

// ---- Choosing the picture -------------------------------------------------------------------

struct ValueCase {
    float thou;
    int32_t units;
    int tile;          // -1: drawn as text
    const char* text;  // the text path's text
};

std::ostream& operator<<(std::ostream& out, const ValueCase& c) {
    return out << c.thou << " thou, units " << c.units;
}

class ValuePicture : public testing::TestWithParam<ValueCase> {};

TEST_P(ValuePicture, TileOrText) {
    const ValueCase& c = GetParam();
    EXPECT_EQ(ValueTileIndex(c.thou, c.units), c.tile);
    EXPECT_EQ(ValueText(c.thou, c.units), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Units, ValuePicture,
    testing::Values(ValueCase{99.4f, UNITS_THOU, 99, "99 thou"},
                    ValueCase{99.5f, UNITS_THOU, -1, "100 thou"},
                    ValueCase{0.0f, UNITS_THOU, 0, "0 thou"},
                    ValueCase{0.4f, UNITS_INCH, 0, "0.000 inch"},
                    ValueCase{123.4f, UNITS_INCH, -1, "0.123 inch"},
                    ValueCase{99.6f, UNITS_INCH, -1, "0.100 inch"},
                    ValueCase{49.0f, UNITS_MM, 124, "1.24 mm"},
                    ValueCase{49.02f, UNITS_MM, -1, "1.25 mm"},
                    ValueCase{0.2f, UNITS_MM, 1, "0.01 mm"},
                    // Codes without a unit of their own are inches.
                    ValueCase{5.0f, 7, 5, "0.005 inch"},
                    ValueCase{150.0f, -3, -1, "0.150 inch"}),
                         testsupport::PrintedName());

// ---- On the screen (1024 x 768: value box left 61, bottom 105, width 194, height 59) ----------

class ValueBox : public ScreenFixture {
protected:
    void SetUp() override { StartScreen(1024, 768); }
    void Show(int32_t units, float thou, bool fresh = false) {
        if (settings.units != units) {
            settings.units = units;
            RenderValueTiles(*dc);
        }
        runState.lastOvertravel = thou;
        screen.ShowLastMeasurement(fresh);
    }
};

struct ShownValue {
    int32_t units;
    float thou;
    const char* text;
    int fontHeight = 48;  // the value font's H / 16, or the largest Arial size that fits
};

// The value font, or the smaller Arial a wide text is drawn in, lowered by half the difference.
gdi::Font ValueFontOf(const ShownValue& v) {
    return gdi::Font::Create(gdi::FontSpec{"Arial", v.fontHeight, gdi::FW_NORMAL});
}
int LoweredBy(const ShownValue& v) { return (48 - v.fontHeight) / 2; }

std::ostream& operator<<(std::ostream& out, const ShownValue& v) { return out << v.text; }

class ValueTileShown : public ValueBox, public testing::WithParamInterface<ShownValue> {};

// A tile goes to (left - 1, top + 1) and is width + 2 by height - 3 pixels; its text is centred
// at (width / 2 + 2, height / 2 - H / 37 - 3) inside it.
TEST_P(ValueTileShown, CopiesTheTileOfTheValue) {
    const ShownValue& v = GetParam();
    Show(v.units, v.thou);
    EXPECT_TRUE(AllInRect(S(), {60, 47, 256, 53}, colPanel));  // above the text
    EXPECT_EQ(At(255, 102), colPanel);
    EXPECT_EQ(At(59, 47), colBackground);
    EXPECT_EQ(At(256, 102), colBackground);
    EXPECT_EQ(At(60, 46), colBackground);
    EXPECT_EQ(At(60, 103), colBackground);
    EXPECT_TRUE(TextAt(S(), 60 + 99, 47 + 6 + LoweredBy(v), gdi::TextAlign::Center,
                       ValueFontOf(v), colValueText, colPanel, v.text, {60, 47, 256, 103}));
    EXPECT_EQ(lastValueText, "");
}

INSTANTIATE_TEST_SUITE_P(Units, ValueTileShown,
                         testing::Values(ShownValue{UNITS_THOU, 99.4f, "99 thou"},
                                         ShownValue{UNITS_INCH, 0.4f, "0.000 inch", 46},
                                         ShownValue{UNITS_MM, 49.0f, "1.24 mm"},
                                         ShownValue{UNITS_MM, 0.0f, "0.00 mm"},
                                         ShownValue{9, 42.0f, "0.042 inch", 46}),
                         testsupport::PrintedName());

class ValueTextShown : public ValueBox, public testing::WithParamInterface<ShownValue> {};

// The text path fills (left, top + 2) to (left + width + 2, bottom - 1) with the null pen and
// centres the text at (left + width / 2, bottom - height / 2 - H / 37 - 3).
TEST_P(ValueTextShown, DrawsTheText) {
    const ShownValue& v = GetParam();
    Show(v.units, v.thou);
    EXPECT_TRUE(AllInRect(S(), {61, 48, 256, 53}, colPanel));
    EXPECT_EQ(At(255, 102), colPanel);
    EXPECT_EQ(At(60, 48), colBackground);
    EXPECT_EQ(At(256, 48), colBackground);
    EXPECT_EQ(At(61, 47), colBackground);
    EXPECT_EQ(At(61, 103), colBackground);
    EXPECT_TRUE(TextAt(S(), 158, 53 + LoweredBy(v), gdi::TextAlign::Center, ValueFontOf(v),
                       colValueText, colPanel, v.text, {61, 48, 256, 103}));
    EXPECT_EQ(lastValueText, v.text);
}

INSTANTIATE_TEST_SUITE_P(Units, ValueTextShown,
                         testing::Values(ShownValue{UNITS_THOU, 99.5f, "100 thou"},
                                         ShownValue{UNITS_INCH, 123.4f, "0.123 inch", 46},
                                         ShownValue{UNITS_MM, 49.02f, "1.25 mm"}),
                         testsupport::PrintedName());

// On every screen a value stays whole inside its box, tile or text, and leaves nothing outside
// it for the next value to miss.
struct WideValue {
    ScreenSize screen;
    int32_t units;
    float thou;
};

std::ostream& operator<<(std::ostream& out, const WideValue& v) {
    return out << v.screen << ", " << v.thou << " thou, units " << v.units;
}

class WideValues : public ScreenFixture, public testing::WithParamInterface<WideValue> {};

TEST_P(WideValues, StayWholeInsideTheBox) {
    const WideValue& v = GetParam();
    StartScreen(v.screen.width, v.screen.height);
    settings.units = v.units;
    RenderValueTiles(*dc);
    FirstPaint();
    const gdi::Surface before = S();
    const ChartRect& box = screenLayout.valueBox;
    // What the text path fills, which also lies inside every tile.
    const gdi::Rect fill{box.left, box.Top() + 2, box.left + box.width + 1, box.bottom - 2};
    for (float thou : {v.thou, v.thou + 37.0f, v.thou}) {
        runState.lastOvertravel = thou;
        screen.ShowLastMeasurement(false);
        SCOPED_TRACE(ValueText(thou, v.units));
        // Not cut: the two columns at each side of the fill stay blank.
        for (int x : {fill.left, fill.left + 1, fill.right - 2, fill.right - 1})
            EXPECT_TRUE(AllInRect(S(), {x, fill.top, x + 1, fill.bottom}, colPanel)) << x;
    }
    // Nothing beyond the box: the strip around it is as the panels left it.
    const int W = v.screen.width, H = v.screen.height;
    EXPECT_TRUE(SameInRect(S(), before, {0, 0, Frac(0.31, W), fill.top}));
    EXPECT_TRUE(SameInRect(S(), before, {0, fill.bottom, Frac(0.31, W), Frac(0.16, H)}));
    EXPECT_TRUE(SameInRect(S(), before, {0, fill.top, fill.left, fill.bottom}));
    EXPECT_TRUE(SameInRect(S(), before, {fill.right, fill.top, Frac(0.31, W), fill.bottom}));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WideValues,
    testing::Values(WideValue{{1024, 768}, UNITS_INCH, 99.0f},
                    WideValue{{1024, 768}, UNITS_INCH, 123.0f},
                    WideValue{{1280, 1024}, UNITS_INCH, 29.0f},
                    WideValue{{1280, 1024}, UNITS_INCH, 188.0f},
                    WideValue{{800, 600}, UNITS_INCH, 100.0f},
                    WideValue{{1920, 1080}, UNITS_INCH, 450.0f},
                    WideValue{{1280, 1024}, UNITS_MM, 49.0f},
                    WideValue{{1280, 1024}, UNITS_THOU, 1234.0f}),
                         testsupport::PrintedName());

TEST_F(ValueBox, NoStrokeYetDrawsNothing) {
    Show(UNITS_THOU, -1.0f);
    EXPECT_EQ(CountInRect(S(), {0, 0, 1024, 768}, colBackground), 1024 * 768);
}

TEST_F(ValueBox, SameTextIsDrawnOnceUntilATileOrARepaint) {
    const gdi::Color marker = colAlarm;
    Show(UNITS_THOU, 120.0f);
    surface->SetPixel(62, 50, marker);
    Show(UNITS_THOU, 120.2f);  // also "120 thou"
    EXPECT_EQ(At(62, 50), marker);

    Show(UNITS_THOU, 120.0f, /*fresh=*/true);  // a full repaint forgets the text
    EXPECT_EQ(At(62, 50), colPanel);

    Show(UNITS_THOU, 20.0f);  // a tile
    surface->SetPixel(62, 50, marker);
    Show(UNITS_THOU, 120.0f);
    EXPECT_EQ(At(62, 50), colPanel);
    EXPECT_EQ(lastValueText, "120 thou");
}

TEST_F(ValueBox, UnitChangeRendersTheNewTiles) {
    Show(UNITS_THOU, 12.0f);
    EXPECT_TRUE(TextAt(S(), 159, 53, gdi::TextAlign::Center, valueFont, colValueText, colPanel,
                       "12 thou"));
    Show(UNITS_MM, 12.0f);  // 0.3048 mm
    EXPECT_TRUE(TextAt(S(), 159, 53, gdi::TextAlign::Center, valueFont, colValueText, colPanel,
                       "0.30 mm"));
}

// A tile is rendered when its value is first shown: the first paint makes none of them.
TEST_F(ValueBox, TilesAreRenderedWhenFirstShown) {
    const auto rendered = [] {
        std::vector<int> made;
        for (int i = 0; i < VALUE_TILE_COUNT; ++i)
            if (!valueTiles[static_cast<size_t>(i)].IsNull()) made.push_back(i);
        return made;
    };
    EXPECT_EQ(rendered(), std::vector<int>{});
    Show(UNITS_THOU, 12.0f);
    Show(UNITS_THOU, 99.4f);
    Show(UNITS_THOU, 12.2f);
    EXPECT_EQ(rendered(), (std::vector<int>{12, 99}));
}

// The same index in another unit is another picture.
TEST_F(ValueBox, AUnitChangeForgetsTheTilesShownBefore) {
    Show(UNITS_THOU, 30.0f);
    Show(UNITS_MM, 12.0f);  // 0.3048 mm: tile 30
    EXPECT_TRUE(TextAt(S(), 159, 53, gdi::TextAlign::Center, valueFont, colValueText, colPanel,
                       "0.30 mm"));
}

// ---- Status slots ---------------------------------------------------------------------------

TEST(StatusSlotGeometry, CornersAndEraseRectanglesAt1024x768) {
    ComputeScreenLayout(1024, 768);
    EXPECT_EQ(StatusTileSize(), (gdi::Size{133, 46}));
    const gdi::Point corners[] = {{369, 53}, {523, 53}, {676, 53}, {871, 53}};
    const gdi::Rect erase[] = {
        {367, 51, 504, 100}, {521, 51, 658, 100}, {674, 51, 811, 100}, {869, 51, 1006, 100}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(StatusSlotCorner(StatusSlot(i)), corners[i]) << i;
        EXPECT_EQ(StatusSlotEraseRect(StatusSlot(i)), erase[i]) << i;
    }
    EXPECT_EQ(AlarmStripEraseRect(), (gdi::Rect{367, 51, 811, 100}));
}

struct TileCase {
    StatusSlot slot;
    StatusTile tile;
    const char* word;
    gdi::Color fill, text;
};

std::ostream& operator<<(std::ostream& out, const TileCase& c) {
    return out << c.word << (c.fill == colAlarm ? " alarm" : " good") << " in slot "
               << "ABCD"[static_cast<int>(c.slot)];
}

constexpr TileCase kTiles[] = {
    {StatusSlot::A, StatusTile::OverSpec, "Over Spec", colAlarm, colWhite},
    {StatusSlot::B, StatusTile::UnderSpec, "Under Spec", colAlarm, colWhite},
    {StatusSlot::C, StatusTile::DoubleDome, "Double Dome", colAlarm, colWhite},
    {StatusSlot::D, StatusTile::SensorGapBad, "Sensor Gap", colAlarm, colWhite},
    {StatusSlot::D, StatusTile::SensorGapGood, "Sensor Gap", colGood, colFrame},
    {StatusSlot::A, StatusTile::InSpec, "In Spec", colGood, colFrame},
};

class StatusTiles : public ScreenFixture,
                    public testing::WithParamInterface<std::tuple<ScreenSize, TileCase>> {
protected:
    void SetUp() override {
        const ScreenSize size = std::get<0>(GetParam());
        StartScreen(size.width, size.height);
        surface->Fill(colWhite);  // so that every pixel an erase touches shows
    }
};

TEST_P(StatusTiles, CopiedToTheSlotAndErased) {
    const TileCase& c = std::get<1>(GetParam());
    const int W = std::get<0>(GetParam()).width, H = std::get<0>(GetParam()).height;
    const gdi::Point at = StatusSlotCorner(c.slot);
    const gdi::Size size{Frac(0.13, W), Frac(0.06, H)};
    screen.ShowStatusTile(c.slot, c.tile);
    EXPECT_EQ(At(at.x, at.y), colFrame);
    EXPECT_EQ(At(at.x + size.cx - 1, at.y + size.cy - 1), colFrame);
    EXPECT_EQ(At(at.x + 1, at.y + 1), c.fill);
    EXPECT_EQ(At(at.x + size.cx - 2, at.y + size.cy - 2), c.fill);
    EXPECT_EQ(At(at.x - 1, at.y), colWhite);
    EXPECT_EQ(At(at.x + size.cx, at.y), colWhite);
    EXPECT_EQ(At(at.x, at.y + size.cy), colWhite);
    EXPECT_TRUE(TextAt(S(), at.x + Frac(0.065, W), at.y + num::TruncToInt(0.03 * H - 7),
                       gdi::TextAlign::Center, SystemFont(), c.text, c.fill, c.word));

    // The erase fills (left - 1, top - 1) to (right + 3, bottom + 2) with the null pen.
    screen.EraseStatusSlot(c.slot);
    const gdi::Rect e = StatusSlotEraseRect(c.slot);
    EXPECT_TRUE(AllInRect(S(), {e.left, e.top, e.right - 1, e.bottom - 1}, colBackground));
    EXPECT_EQ(CountInRect(S(), {0, 0, W, H}, colBackground), (e.Width() - 1) * (e.Height() - 1));
}

INSTANTIATE_TEST_SUITE_P(Screens, StatusTiles,
                         testing::Combine(testing::ValuesIn(kScreens), testing::ValuesIn(kTiles)),
                         testsupport::PrintedName());

TEST_F(ValueBox, AlarmStripEraseCoversSlotsAToC) {
    surface->Fill(colWhite);
    screen.EraseAlarmStrip();
    EXPECT_TRUE(AllInRect(S(), {367, 51, 810, 99}, colBackground));
    EXPECT_EQ(CountInRect(S(), {0, 0, 1024, 768}, colBackground), 443 * 48);
}

}  // namespace
}  // namespace display_test
