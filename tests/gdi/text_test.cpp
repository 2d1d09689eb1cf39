// Fonts and text: which faces the names resolve to, cell heights and metrics, alignment
// around the reference point at the top of the cell, colours and backgrounds.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>

#include "platform/gdi/gdi.h"
#include "tests/gdi/pixels.h"
#include "tests/support/param_name.h"

namespace gdi::test {
namespace {

// A positive height asks for the whole cell, a negative one for the em size, as the metrics tests
// below show.
Font Arial(int height, int weight = FW_NORMAL, bool underline = false) {
    return Font::Create(FontSpec{"Arial", height, weight, false, underline});
}

// ---- Resolution -----------------------------------------------------------------------------

struct Resolution {
    const char* name;
    // The table is a namespace-scope array, so these fonts are made before main runs; creating a
    // font must not depend on any set-up done there.
    Font font;
    // Looked for anywhere in the resolved file name, so the folder and the extension do not
    // matter.
    const char* fileStem;  // the Liberation Sans file expected
};

// The weights fix where bold begins: FW_MEDIUM (500) still gives the regular file and FW_SEMIBOLD
// (600) the bold one.
const Resolution kResolutions[] = {
    {"arial", Arial(16), "LiberationSans-Regular"},
    {"arial_semibold_is_bold", Arial(16, FW_SEMIBOLD), "LiberationSans-Bold"},
    {"arial_medium_is_regular", Arial(20, FW_MEDIUM), "LiberationSans-Regular"},
    {"ms_sans_serif", Font::Create(FontSpec{"MS Sans Serif", 14, FW_LIGHT}),
     "LiberationSans-Regular"},
    {"system", Font::System(), "LiberationSans-Bold"},
};

void PrintTo(const Resolution& c, std::ostream* os) { *os << c.name; }

class FontResolution : public testing::TestWithParam<Resolution> {};

TEST_P(FontResolution, PicksLiberationSans) {
    const Resolution& c = GetParam();
    // The family is the same for regular and bold, so only the file name tells whether the weight
    // was honoured.
    EXPECT_EQ(ResolvedFontFamily(c.font), "Liberation Sans");
    EXPECT_NE(ResolvedFontFile(c.font).find(c.fileStem), std::string::npos)
        << ResolvedFontFile(c.font);
}

INSTANTIATE_TEST_SUITE_P(Faces, FontResolution, testing::ValuesIn(kResolutions),
                         [](const auto& row) { return std::string(row.param.name); });

// A program starts fontconfig early on a thread of its own; a font asked for meanwhile, from
// any thread, waits for it and resolves as it would have.
TEST(FontPreparation, FontsAskedForMeanwhileResolveAsAlways) {
    PrepareFonts();
    PrepareFonts();  // once is what counts
    // Written by the other thread and read only after join, which orders the two accesses; no lock
    // is needed.
    std::string other;
    // Asks for the bold face while this thread asks for the regular one, so two different lookups
    // can meet while the preparation is still running.
    std::thread asker([&] { other = ResolvedFontFile(Arial(16, FW_BOLD)); });
    EXPECT_EQ(ResolvedFontFamily(Arial(16)), "Liberation Sans");
    asker.join();
    EXPECT_NE(other.find("LiberationSans-Bold"), std::string::npos) << other;
}

// ---- Metrics --------------------------------------------------------------------------------

class CellHeight : public testing::TestWithParam<int> {};

TEST_P(CellHeight, IsTheAskedHeight) {
    Surface surface(4, 4);
    DC dc(surface);
    dc.SelectFont(Arial(GetParam()));
    const TextMetrics m = dc.GetTextMetrics();
    EXPECT_EQ(m.height, GetParam());
    // The two parts must add up exactly at every size, so they cannot be rounded independently of
    // the height.
    EXPECT_EQ(m.ascent + m.descent, m.height);
    EXPECT_GT(m.ascent, m.descent);
    // "Dome" has no descender, yet its extent is the full cell: the height comes from the font and
    // not from the letters.
    EXPECT_EQ(dc.GetTextExtent("Dome").cy, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Heights, CellHeight, testing::Values(8, 14, 16, 20, 33, 61, 120),
                         testsupport::PrintedName());

TEST(Metrics, NegativeHeightAsksForTheEmSize) {
    Surface surface(4, 4);
    DC dc(surface);
    dc.SelectFont(Arial(-40));
    // Liberation Sans's cell is 2288 / 2048 of its em.
    EXPECT_EQ(dc.GetTextMetrics().height, 45);
}

TEST(Metrics, SystemFontIsABoldSixteenPixelCell) {
    Surface surface(4, 4);
    DC dc(surface);
    EXPECT_TRUE(dc.CurrentFont().IsSystem());
    const TextMetrics system = dc.GetTextMetrics();
    EXPECT_EQ(system.height, 16);
    dc.SelectFont(Arial(16));
    const TextMetrics regular = dc.GetTextMetrics();
    // Bold letters are wider than the regular ones of the same cell.
    EXPECT_GT(system.aveCharWidth, regular.aveCharWidth);
}

TEST(Metrics, AverageCharWidthIsTheMeanLetterAdvance) {
    Surface surface(4, 4);
    DC dc(surface);
    for (const Font& font : {Font::System(), Arial(13), Arial(40, FW_BOLD)}) {
        dc.SelectFont(font);
        // The extent of all 52 letters is the sum of their advances, as ExtentAddsUpTheCharacters
        // checks for words.
        const int letters =
            dc.GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz").cx;
        // Adding 26, half of 52, rounds the integer division to the nearest: a sum of 389 gives
        // 415 / 52 = 7, a sum of 390 gives 416 / 52 = 8.
        EXPECT_EQ(dc.GetTextMetrics().aveCharWidth, (letters + 26) / 52) << font.Params().face;
        EXPECT_GE(dc.GetTextMetrics().maxCharWidth, dc.GetTextMetrics().aveCharWidth);
    }
}

TEST(Metrics, ExtentAddsUpTheCharacters) {
    Surface surface(4, 4);
    DC dc(surface);
    const int dome = dc.GetTextExtent("Dome").cx, over = dc.GetTextExtent("Overtravel").cx;
    // Guards the sum below, which would also hold if every text measured zero.
    EXPECT_GT(dome, 20);
    // Exact equality means that no kerning applies beside the space and no fraction of a pixel is
    // carried from one word into the next.
    EXPECT_EQ(dc.GetTextExtent("Dome Overtravel").cx, dome + dc.GetTextExtent(" ").cx + over);
    EXPECT_EQ(dc.GetTextExtent("").cx, 0);
}

// ---- Drawing --------------------------------------------------------------------------------

struct Alignment {
    const char* name;
    TextAlign align;
};

void PrintTo(const Alignment& c, std::ostream* os) { *os << c.name; }

class TextAlignment : public testing::TestWithParam<Alignment> {};

TEST_P(TextAlignment, InkLiesBelowTheReferenceAndBesideItAsAligned) {
    // The reference lies halfway across the surface, so the word has room on either side of it
    // whichever alignment is drawn.
    constexpr int kX = 60, kY = 20;
    Surface surface(120, 50, kWhite);
    DC dc(surface);
    dc.SetTextAlign(GetParam().align);
    dc.TextOut(kX, kY, "Dome");
    const Size extent = dc.GetTextExtent("Dome");
    const Rect ink = InkBounds(surface, kWhite);
    // Stops here when nothing was drawn, since the bounds of no ink say nothing about alignment.
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_GE(ink.top, kY);
    EXPECT_LE(ink.bottom, kY + extent.cy);
    EXPECT_GE(ink.Height(), 9);  // a capital fills most of the ascent
    switch (GetParam().align) {
        case TextAlign::Left:
            EXPECT_GE(ink.left, kX);
            // The cell starts at the reference, but a letter may keep a small gap before its first
            // stem; two pixels are allowed for it.
            EXPECT_LE(ink.left, kX + 2);
            EXPECT_LE(ink.right, kX + extent.cx + 1);
            break;
        case TextAlign::Center:
            // Compares the middle of the ink, not of the cell. The tolerance takes up unequal gaps
            // at the two ends and the halving in whole numbers.
            EXPECT_LE(std::abs((ink.left + ink.right) / 2 - kX), 2);
            break;
        case TextAlign::Right:
            // The right bound is exclusive, so the last column with ink may be 59, just left of
            // the reference.
            EXPECT_LE(ink.right, kX);
            EXPECT_GE(ink.right, kX - 2);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Alignments, TextAlignment,
                         testing::Values(Alignment{"left", TextAlign::Left},
                                         Alignment{"center", TextAlign::Center},
                                         Alignment{"right", TextAlign::Right}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TextOut, DrawsInTheTextColourBlendedOverTheSurface) {
    const Color yellow{255, 255, 80}, frame{100, 100, 100};
    Surface surface(60, 50, yellow);
    DC dc(surface);
    dc.SetTextColor(frame);
    dc.SelectFont(Arial(40, FW_BOLD));
    // Upright stems in bold at 40 pixels are wide enough to have fully covered pixels, which the
    // exact count of the text colour relies on.
    dc.TextOut(5, 2, "IH");
    // Stems are solid text colour; their anti-aliased edges lie between the two colours.
    EXPECT_GT(CountColor(surface, frame), 100);
    int blended = 0;
    for (int y = 0; y < surface.Height(); ++y) {
        for (int x = 0; x < surface.Width(); ++x) {
            const Color c = surface.Pixel(x, y);
            if (c == yellow || c == frame) continue;
            // Red falls from 255 to 100 on the way to the text colour while blue rises from 80 to
            // 100, hence the opposite bounds. A half-covered pixel has a red of about 177 and a
            // blue of about 90.
            EXPECT_TRUE(c.r >= frame.r && c.r <= yellow.r && c.b >= 80 && c.b <= frame.b)
                << Describe(c);
            ++blended;
        }
    }
    EXPECT_GT(blended, 0);
}

TEST(TextOut, BackgroundModes) {
    Surface surface(80, 30, kWhite);
    DC dc(surface);
    // Set before the transparent text is drawn, so that a cell painted in spite of the mode would
    // show green.
    dc.SetBkColor(kGreen);
    const Size extent = dc.GetTextExtent("ab");
    dc.TextOut(5, 5, "ab");  // transparent: the cell's corners stay as they were
    EXPECT_EQ(surface.Pixel(5, 5), kWhite);
    // The return value is the mode being replaced, which also pins transparent as the default of a
    // new DC.
    EXPECT_EQ(dc.SetBkMode(BkMode::Opaque), BkMode::Transparent);
    dc.TextOut(40, 5, "ab");
    EXPECT_EQ(surface.Pixel(40, 5), kGreen);
    // The last pixel of the cell, as the extent is exclusive: its neighbours one column and one
    // row further, and column 39 before the cell, have to stay white.
    EXPECT_EQ(surface.Pixel(40 + extent.cx - 1, 5 + extent.cy - 1), kGreen);
    EXPECT_EQ(surface.Pixel(39, 5), kWhite);
    EXPECT_EQ(surface.Pixel(40 + extent.cx, 5), kWhite);
    EXPECT_EQ(surface.Pixel(40, 5 + extent.cy), kWhite);
}

TEST(TextOut, UnderlineRunsTheWholeExtentBelowTheBaseline) {
    // Counts the rows from the baseline to the bottom of the cell that are black over the whole
    // extent. The text is drawn at (3, 2), so both offsets return in the baseline and in the
    // columns examined.
    const auto fullRows = [](bool underline) {
        Surface surface(80, 30, kWhite);
        DC dc(surface);
        dc.SelectFont(Arial(20, FW_NORMAL, underline));
        const Size extent = dc.GetTextExtent("ovo");
        const int baseline = 2 + dc.GetTextMetrics().ascent;
        dc.TextOut(3, 2, "ovo");
        int rows = 0;
        for (int y = baseline; y < 2 + extent.cy; ++y) {
            // The comparison adds 1 or 0. A single pixel that is not exactly black disqualifies
            // the row, so the underline must be solid and reach both ends.
            rows += RowPattern(surface, y, kBlack, 3, 3 + extent.cx) == std::string(extent.cx, '#');
        }
        return rows;
    };
    // The letters of "ovo" have no descenders, so without an underline no row down here can be
    // filled from end to end.
    EXPECT_EQ(fullRows(false), 0);
    EXPECT_GE(fullRows(true), 1);
}

TEST(TextOut, StaysInsideTheClip) {
    Surface surface(60, 30, kWhite);
    DC dc(surface);
    dc.SetClipRect(Rect{10, 8, 30, 20});
    dc.SelectFont(Arial(30, FW_BOLD));
    dc.SetBkMode(BkMode::Opaque);
    dc.SetBkColor(kGreen);
    // The opaque cell is larger than the clip on every side, so the ink must fill the clip
    // exactly; the letters alone need not reach its corners.
    dc.TextOut(0, 0, "WWWW");
    EXPECT_EQ(InkBounds(surface, kWhite), (Rect{10, 8, 30, 20}));
}

TEST(TextOut, HugeCoordinatesAndOddTextAreHarmless) {
    Surface surface(40, 20, kWhite);
    DC dc(surface);
    const std::string longText(5000, 'W');
    // Alignment subtracts all or half of the text's width from x, and the far edge adds it. At
    // these points a plain int would overflow, which is undefined behaviour. The last point keeps
    // the rows on the surface and only x far away.
    for (const Point p : {Point{INT_MAX, INT_MAX}, Point{INT_MIN, INT_MIN}, Point{INT_MIN, 0}}) {
        for (TextAlign align : {TextAlign::Left, TextAlign::Center, TextAlign::Right}) {
            dc.SetTextAlign(align);
            dc.TextOut(p.x, p.y, longText);
        }
    }
    EXPECT_EQ(CountColor(surface, kWhite), 40 * 20);
    dc.SetTextAlign(TextAlign::Left);
    // 0xFF and 0xFE never occur in UTF-8, and 0xC3 opens a two-byte sequence that the string ends
    // before finishing, so the decoder must not read on for the second byte.
    dc.TextOut(0, 0, std::string("\xff\xfe\xc3", 3));  // malformed UTF-8 draws something
    EXPECT_LT(CountColor(surface, kWhite), 40 * 20);
}

}  // namespace
}  // namespace gdi::test
