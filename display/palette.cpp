/*
 * The shared pens and brushes are built once, during static initialisation, from the constant
 * colours, and are const from then on. Fonts are handled differently: valueFont waits for the
 * screen height, and the others are obtained at each call.
 */
#include "display/palette.h"

#include "settings/settings.h"

const gdi::Brush brushBackground = gdi::Brush::Solid(colBackground);
const gdi::Brush brushPanel = gdi::Brush::Solid(colPanel);
const gdi::Brush brushGood = gdi::Brush::Solid(colGood);
const gdi::Brush brushAlarm = gdi::Brush::Solid(colAlarm);
const gdi::Brush brushTrace = gdi::Brush::Solid(colTrace);
const gdi::Brush brushDialogFace = gdi::Brush::Solid(colDialogFace);
const gdi::Brush brushPrintPanel = gdi::Brush::Solid(colPrintPanel);
const gdi::Brush brushPrintBand = gdi::Brush::Solid(colPrintBand);

const gdi::Pen penNull = gdi::Pen::Null();
const gdi::Pen penTrace = gdi::Pen::Solid(1, colTrace);
const gdi::Pen penFrame = gdi::Pen::Solid(1, colFrame);
const gdi::Pen penFrameWide = gdi::Pen::Solid(2, colFrame);
const gdi::Pen penAxis = gdi::Pen::Solid(1, colAxis);
const gdi::Pen penAxisDotted = gdi::Pen::Dotted(colAxis);

gdi::Font valueFont;

void CreateValueFont(int32_t screenHeight) {
    // The division drops the remainder: 768 rows give a height of 48, 1080 rows give 67.
    valueFont = gdi::Font::Create(gdi::FontSpec{"Arial", screenHeight / 16, gdi::FW_NORMAL});
}

gdi::Font SystemFont() { return gdi::Font::System(); }

gdi::Font FontToFit(gdi::DC& dc, const gdi::Font& font, std::string_view text, int width) {
    constexpr int kSmallest = 8;
    const gdi::Font previous = dc.SelectFont(font);
    gdi::Font fit = font;
    if (dc.GetTextExtent(text).cx > width) {
        gdi::FontSpec wanted = font.Params();
        // Tries one pixel less each time, so the first height that fits is the largest below the
        // original. From 16 it tries 15 down to 8. A font already at 8 or less never enters the
        // loop and is returned unchanged, even if too wide.
        for (int height = wanted.height - 1; height >= kSmallest; --height) {
            wanted.height = height;
            fit = gdi::Font::Create(wanted);
            dc.SelectFont(fit);
            if (dc.GetTextExtent(text).cx <= width) break;
        }
    }
    dc.SelectFont(previous);
    return fit;
}

gdi::Font PrintAxisFont() {
    return gdi::Font::Create(gdi::FontSpec{"MS Sans Serif", 14, gdi::FW_LIGHT});
}

DisplayUnit UnitOf(int32_t unitsCode) {
    if (unitsCode == UNITS_THOU) return DisplayUnit::Thou;
    if (unitsCode == UNITS_MM) return DisplayUnit::Mm;
    return DisplayUnit::Inch;
}
