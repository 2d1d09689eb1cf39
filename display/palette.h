// The palette, the process-wide pens and brushes made from it, and the fonts of the main window,
// the review window and the printed page. Every drawing routine selects these by name.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/gdi/gdi.h"

// ---- Colours ------------------------------------------------------------------------------

inline constexpr gdi::Color colBackground{255, 255, 80};
inline constexpr gdi::Color colPanel{0, 255, 255};
inline constexpr gdi::Color colGood{0, 255, 0};
inline constexpr gdi::Color colAlarm{255, 0, 0};
inline constexpr gdi::Color colTrace{0, 0, 255};
inline constexpr gdi::Color colValueText{0, 0, 180};
inline constexpr gdi::Color colFrame{100, 100, 100};
inline constexpr gdi::Color colAxis{150, 150, 150};
inline constexpr gdi::Color colWhite{255, 255, 255};
inline constexpr gdi::Color colDialogFace{236, 234, 214};
inline constexpr gdi::Color colPrintPanel{200, 255, 255};
inline constexpr gdi::Color colPrintBand{140, 255, 140};

// ---- Pens and brushes, alive for the whole process -------------------------------------------

extern const gdi::Brush brushBackground;
extern const gdi::Brush brushPanel;
extern const gdi::Brush brushGood;
extern const gdi::Brush brushAlarm;
extern const gdi::Brush brushTrace;
extern const gdi::Brush brushDialogFace;
extern const gdi::Brush brushPrintPanel;
extern const gdi::Brush brushPrintBand;

extern const gdi::Pen penNull;
extern const gdi::Pen penTrace;        // 1 px solid
extern const gdi::Pen penFrame;        // 1 px solid
extern const gdi::Pen penFrameWide;    // 2 px solid
extern const gdi::Pen penAxis;         // 1 px solid: ticks
extern const gdi::Pen penAxisDotted;   // grid lines

// ---- Fonts --------------------------------------------------------------------------------

// "Arial", height H / 16: the value tiles and the live value. Made by CreateValueFont at the
// first paint; the system font until then.
extern gdi::Font valueFont;
void CreateValueFont(int32_t screenHeight);

gdi::Font SystemFont();
// `font` when `text` is at most `width` pixels wide in it; otherwise the same face and weight
// at the largest height that fits, down to 8 pixels (taken whatever the width). The DC's
// selected font is left as it was.
gdi::Font FontToFit(gdi::DC& dc, const gdi::Font& font, std::string_view text, int width);
// Axis numbers on the printed page: "MS Sans Serif", 14, light.
gdi::Font PrintAxisFont();

// ---- Units --------------------------------------------------------------------------------

// The display unit of a settings code: thou (0), millimetres (1), and inches for the inch code
// and for any stray value alike, so that no picture disagrees with another about one.
enum class DisplayUnit { Thou, Mm, Inch };
DisplayUnit UnitOf(int32_t unitsCode);
