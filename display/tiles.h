// Pre-rendered pictures of the value box and the status strip. Every value in the common range
// and every status word is rendered once into a bitmap (a value when it is first shown), so that
// showing one after a stroke is a single copy; values beyond the tiles are drawn as text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "acquisition/engine_screen.h"
#include "platform/gdi/gdi.h"

// Thou and inches use tiles 0 to 99 (0 to 99 thou, 0.000 to 0.099 inch), millimetres all 125
// (0.00 to 1.24 mm).
inline constexpr int VALUE_TILE_COUNT = 125;
inline constexpr int STATUS_TILE_COUNT = 6;   // in the order of StatusTile

// The memory DC that holds a tile while it is rendered or copied; made by RenderValueTiles.
extern std::optional<gdi::DC> memoryDC;
// A null bitmap is a tile not rendered yet.
extern std::array<gdi::Bitmap, VALUE_TILE_COUNT> valueTiles;
extern std::array<gdi::Bitmap, STATUS_TILE_COUNT> statusTiles;
// The text last drawn into the value box; empty while it shows a tile.
extern std::string lastValueText;

// (Re)creates the value font and the status tile bitmaps for the current ScreenLayout and
// forgets the value tiles. First paint.
void CreateTiles();
// (Re)creates memoryDC and takes the value tiles to be those of the `units` setting; each is
// rendered when first shown. Calls CreateTiles first when it has not run yet.
void RenderValueTiles(gdi::DC& windowDC);
// Renders the six status tiles with memoryDC (after RenderValueTiles).
void RenderStatusTiles();
// The first paint's tile work: CreateTiles, RenderValueTiles, RenderStatusTiles.
void PrepareTiles(gdi::DC& windowDC);

// Shows lastOvertravel in the value box: a tile, or text when it differs from lastValueText.
void ShowLastMeasurement(gdi::DC& dc);

// The tile index of an overtravel, or -1 when it is drawn as text. `thou` is not negative.
int ValueTileIndex(float thou, int32_t unitsCode);
// The value box's text for an overtravel outside the tiles.
std::string ValueText(float thou, int32_t unitsCode);

// Status slots: where a tile's top-left corner goes, and the rectangle that erases the slot
// (drawn with the null pen, so its right and bottom edges lie outside the fill).
gdi::Point StatusSlotCorner(StatusSlot slot);
gdi::Rect StatusSlotEraseRect(StatusSlot slot);
gdi::Rect AlarmStripEraseRect();
gdi::Size StatusTileSize();

void CopyStatusTile(gdi::DC& dc, StatusSlot slot, StatusTile tile);
void EraseStatusSlot(gdi::DC& dc, StatusSlot slot);
void EraseAlarmStrip(gdi::DC& dc);
