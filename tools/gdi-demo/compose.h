// A small picture that exercises the graphics layer the way the monitor's screens do: a framed
// panel on the palette's colours with a dotted grid and a trace, labels in each face and
// alignment, and status tiles copied from a memory DC. The demo tool writes it as a PNG and a
// test checks it at known points.
#pragma once

#include "platform/gdi/gdi.h"

namespace gdidemo {

inline constexpr int kWidth = 640;
inline constexpr int kHeight = 400;

inline constexpr gdi::Color kBackground{255, 255, 80};
inline constexpr gdi::Color kPanel{0, 255, 255};
inline constexpr gdi::Color kGood{0, 255, 0};
inline constexpr gdi::Color kAlarm{255, 0, 0};
inline constexpr gdi::Color kTrace{0, 0, 255};
inline constexpr gdi::Color kValueText{0, 0, 180};
inline constexpr gdi::Color kFrame{100, 100, 100};
inline constexpr gdi::Color kAxis{150, 150, 150};
inline constexpr gdi::Color kWhite{255, 255, 255};

// Where things are, for whoever checks the picture.
inline constexpr gdi::Rect kChart{60, 70, 430, 290};     // the framed panel, as drawn
inline constexpr int kGridStep = 40;                      // dotted lines from the chart's edges
inline constexpr gdi::Rect kSpecBand{61, 130, 430, 171};  // green, under the grid
inline constexpr gdi::Point kOverSpecTile{460, 260};      // top-left corners of the tiles
inline constexpr gdi::Point kInSpecTile{460, 310};
inline constexpr gdi::Size kTileSize{130, 36};
inline constexpr gdi::Rect kValueBox{80, 330, 250, 385};

// Draws the picture into the top-left kWidth x kHeight pixels of the DC, in text mode.
void Compose(gdi::DC& dc);

}  // namespace gdidemo
