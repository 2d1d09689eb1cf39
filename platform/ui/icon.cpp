/*
 * Keeps a process-wide table of icon images by id and draws them pixel by pixel, skipping the key
 * colour. LoadIcon looks in the table first, draws and stores a message box sign when an id from
 * 32513 to 32516 is not there yet, and otherwise falls back to one shared default picture. A
 * handle is a plain pointer into an image owned here, so a handle to a registered id must not be
 * used once that id is registered again.
 */
#include "platform/ui/icon.h"

#include <cstdlib>
#include <map>

namespace {

std::map<int, std::unique_ptr<ui::IconImage>>& Registry() {
    static std::map<int, std::unique_ptr<ui::IconImage>> icons;
    return icons;
}

// The framework's own picture: a gauge face on a blue tile.
std::unique_ptr<ui::IconImage> MakeDefault() {
    auto icon =
        std::make_unique<ui::IconImage>(ui::IconImage{gdi::Surface(32, 32, ui::kIconTransparent)});
    gdi::Surface& s = icon->pixels;
    for (int y = 2; y < 30; ++y) {
        for (int x = 2; x < 30; ++x) s.SetPixel(x, y, {38, 79, 120});
    }
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // A disc of radius 10 about (16, 18), cut off below dy = 2, so the face covers rows 8
            // to 20.
            const int dx = x - 16, dy = y - 18, r2 = dx * dx + dy * dy;
            if (r2 <= 100 && dy <= 2) s.SetPixel(x, y, {255, 255, 80});
        }
    }
    // Integer division gives the needle its slope: it runs from (16, 18) to (21, 10).
    for (int i = 0; i < 9; ++i) s.SetPixel(16 + i * 2 / 3, 18 - i, {200, 0, 0});
    return icon;
}

// The message box icons: a coloured sign with a bold glyph.
std::unique_ptr<ui::IconImage> MakeStandard(int id) {
    auto icon =
        std::make_unique<ui::IconImage>(ui::IconImage{gdi::Surface(32, 32, ui::kIconTransparent)});
    gdi::Surface& s = icon->pixels;
    gdi::Color fill{40, 90, 200};
    const char* glyph = "i";
    if (id == 32513) {
        fill = {200, 30, 30};
        glyph = "X";
    }
    if (id == 32514) glyph = "?";
    const bool triangle = id == 32515;
    if (triangle) {
        fill = {245, 200, 20};
        glyph = "!";
    }
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const int dx = x - 16, dy = y - 16;
            // The triangle widens by one pixel on each side every two rows: row 2 holds just x =
            // 16, row 29 reaches from x = 2 to 30.
            const bool inside = triangle ? (y >= 2 && y < 30 && 2 * std::abs(dx) <= y - 1)
                                         : dx * dx + dy * dy <= 225;
            if (inside) s.SetPixel(x, y, fill);
        }
    }
    gdi::DC dc(s);
    dc.SelectFont(gdi::Font::Create({"Arial", -20, gdi::FW_BOLD, false, false}));
    dc.SetBkMode(gdi::BkMode::Transparent);
    dc.SetTextAlign(gdi::TextAlign::Center);
    dc.SetTextColor(triangle ? gdi::Color{0, 0, 0} : gdi::Color{255, 255, 255});
    const int h = dc.GetTextMetrics().height;
    dc.TextOut(16, triangle ? 30 - h : 16 - h / 2, glyph);
    return icon;
}

}  // namespace

namespace ui {

void RegisterIcon(int id, gdi::Surface image) {
    Registry()[id] = std::make_unique<IconImage>(IconImage{std::move(image)});
}

HICON DefaultIcon() {
    static const std::unique_ptr<IconImage> icon = MakeDefault();
    return icon.get();
}

}  // namespace ui

HICON LoadIcon(int id) {
    auto& r = Registry();
    auto it = r.find(id);
    // Signs are made after the lookup fails, so an icon the program registered under one of these
    // ids wins.
    if (it == r.end() && id >= 32513 && id <= 32516) it = r.emplace(id, MakeStandard(id)).first;
    return it == r.end() ? ui::DefaultIcon() : it->second.get();
}

void DrawIcon(gdi::DC& dc, int x, int y, HICON icon) {
    if (!icon) return;
    const gdi::Surface& s = icon->pixels;
    for (int yy = 0; yy < s.Height(); ++yy) {
        for (int xx = 0; xx < s.Width(); ++xx) {
            const gdi::Color c = s.Pixel(xx, yy);
            if (!(c == ui::kIconTransparent)) dc.SetPixel(x + xx, y + yy, c);
        }
    }
}
