// The device context the program draws with: surfaces of 32-bit pixels, pens, brushes, fonts,
// bitmaps and blits, with the Windows drawing rules the program's coordinates rely on.
//
// Coordinate rules (pinned by tests):
// - Rectangle(l, t, r, b) with a 1-pixel pen covers columns l..r-1 and rows t..b-1, the
//   outline on its outermost pixels and the brush inside. With the null pen the fill covers
//   l..r-2 and t..b-2. Reversed coordinates are normalised first.
// - LineTo draws from the current position up to, but not including, the end point, which
//   becomes the current position.
// - A 2-pixel pen covers, for each point of the line, the pixel and the one before it across
//   the line (x-1 and x for a vertical line, y-1 and y for a horizontal one).
// - The dotted pen draws runs of kDotOn pixels on and kDotOff off along each line, starting
//   "on" at the line's first pixel.
// - Pen widths, dot runs and font heights are logical: the isotropic mapping scales them all,
//   so a page drawn for the printer keeps the proportions of the screen.
// - TextOut's reference point is the top of the character cell; the alignment picks whether
//   it is the cell's left edge, its horizontal centre or its right edge.
// - A font's height is its cell height (ascent + descent) in logical units; a negative height
//   asks for that em size instead, as Windows does.
// Nothing is ever written outside the surface or outside the DC's clip rectangle.
//
// Every DC call that writes pixels adds the device rectangle it wrote (after clipping) to its
// surface's dirty region, once per call; the window system presents only what is dirty.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gdi {

// ---- Value types ----------------------------------------------------------------------------

struct Color {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Color&, const Color&) = default;
};
constexpr Color RGB(uint8_t r, uint8_t g, uint8_t b) { return Color{r, g, b}; }

struct Point {
    int x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int cx = 0, cy = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// Right and bottom exclusive.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    Rect Intersect(const Rect& o) const {
        const int l = left > o.left ? left : o.left, t = top > o.top ? top : o.top;
        const int r = right < o.right ? right : o.right;
        const int b = bottom < o.bottom ? bottom : o.bottom;
        if (r <= l || b <= t) return Rect{l, t, l, t};
        return Rect{l, t, r, b};
    }
    Rect Union(const Rect& o) const;  // the bounding rectangle; an empty side adds nothing
    bool Covers(const Rect& o) const {
        return o.IsEmpty() || (o.left >= left && o.top >= top && o.right <= right &&
                               o.bottom <= bottom);
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// ---- Damage ---------------------------------------------------------------------------------

// Where pixels changed: at most kMaxRects rectangles that together cover everything added.
// A rectangle joins the one it grows least when that wastes little area, so changes far apart
// (a value tile, a trace segment, a gauge strip) stay apart and cost only their own pixels.
// When all are taken the region becomes their one bounding rectangle, so that adding stays
// cheap however scattered the changes.
class DirtyRegion {
public:
    static constexpr int kMaxRects = 8;
    // Area a merge may add beyond the two rectangles' own before they are kept apart.
    static constexpr int64_t kMergeSlack = 4096;

    DirtyRegion() = default;
    DirtyRegion(const DirtyRegion& o);
    DirtyRegion& operator=(const DirtyRegion& o);

    // Counts the times any region in the process went from empty to holding a rectangle (by
    // an Add or a copy): whoever reads the same count twice knows that no region has gained
    // anything in between, so an idle screen need not look at every window's surface.
    static uint64_t Generation() { return generation_.load(std::memory_order_relaxed); }

    void Add(const Rect& r) {
        // Most changes fall inside what is dirty already; that case stays inline.
        if (count_ > 0 && rects_[0].Covers(r)) return;
        AddApart(r);
    }
    void Clear() { count_ = 0; }
    bool IsEmpty() const { return count_ == 0; }
    Rect Bounds() const;
    std::span<const Rect> Rects() const { return {rects_.data(), static_cast<size_t>(count_)}; }

private:
    void AddApart(const Rect& r);
    void Grow(int index, const Rect& r);

    static void Gained() { generation_.fetch_add(1, std::memory_order_relaxed); }

    std::array<Rect, kMaxRects> rects_{};
    int count_ = 0;
    static inline std::atomic<uint64_t> generation_{0};
};

// ---- Surfaces -------------------------------------------------------------------------------

// Pixels in a surface's format that something else keeps, a window's own memory or a
// surface: `stride` pixels from the start of one row to the start of the next.
struct PixelView {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;

    int Width() const { return width; }
    int Height() const { return height; }
    uint32_t* Row(int y) const { return pixels + static_cast<ptrdiff_t>(y) * stride; }
};

// Pixels are 0x00RRGGBB, row by row from the top.
class Surface {
public:
    Surface(int width, int height, Color fill = Color{0, 0, 0});

    int Width() const { return width_; }
    int Height() const { return height_; }
    Color Pixel(int x, int y) const;  // (0,0,0) outside the surface
    void SetPixel(int x, int y, Color c);  // ignored outside the surface
    void Fill(Color c);
    uint32_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
    const uint32_t* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }
    const std::vector<uint32_t>& Pixels() const { return pixels_; }
    // Its pixels to write directly, as other memory would be written (see PixelView).
    PixelView View();

    // What changed since the last TakeDirty. SetPixel, Fill and every DC call add what they
    // wrote; whoever writes through Row() adds it with AddDirty.
    const DirtyRegion& Dirty() const { return dirty_; }
    DirtyRegion TakeDirty();
    void AddDirty(const Rect& r) { dirty_.Add(r.Intersect(Rect{0, 0, width_, height_})); }

    // Writes an 8-bit RGB PNG. Returns false (and writes nothing usable) on failure.
    [[nodiscard]] bool WritePng(const std::string& path) const;
    // Writes a one-page PDF whose page is `pagePoints` (1/72 inch) wide and high and shows the
    // surface stretched over the whole page as one image. `title` goes into the document's
    // information when it is not empty. Nothing in the file depends on when or where it was
    // written, so the same surface always gives the same bytes. Returns false (and leaves no
    // file) on failure, and for an empty surface or page.
    [[nodiscard]] bool WritePdf(const std::string& path, Size pagePoints,
                                std::string_view title = {}) const;

    static uint32_t Pack(Color c) { return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b; }
    static Color Unpack(uint32_t p) {
        return Color{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
    }

private:
    int width_;
    int height_;
    std::vector<uint32_t> pixels_;
    DirtyRegion dirty_;
};

// ---- Drawing objects ------------------------------------------------------------------------
// Small value types; copying one shares the same object, as selecting a handle does.

enum class PenStyle { Null, Solid, Dot };
inline constexpr int kDotOn = 3;
inline constexpr int kDotOff = 3;

struct Pen {
    PenStyle style = PenStyle::Solid;
    int width = 1;  // logical units; 0 counts as 1 device pixel
    Color color{};
    static Pen Null() { return Pen{PenStyle::Null, 0, {}}; }
    static Pen Solid(int width, Color c) { return Pen{PenStyle::Solid, width, c}; }
    static Pen Dotted(Color c) { return Pen{PenStyle::Dot, 1, c}; }
    friend bool operator==(const Pen&, const Pen&) = default;
};

struct Brush {
    bool null = false;
    Color color{};
    static Brush Null() { return Brush{true, {}}; }
    static Brush Solid(Color c) { return Brush{false, c}; }
    friend bool operator==(const Brush&, const Brush&) = default;
};

enum FontWeight : int { FW_LIGHT = 300, FW_NORMAL = 400, FW_MEDIUM = 500, FW_SEMIBOLD = 600,
                        FW_BOLD = 700 };

struct FontSpec {
    std::string face = "Arial";
    int height = 0;  // cell height in logical units; negative: em height; 0: a default
    int weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
};

class FontFace;  // a loaded face at a pixel size, shared

class Font {
public:
    Font() = default;  // the stock system font
    static Font Create(const FontSpec& params);
    static Font System();  // bold sans, about 16 pixels high
    const FontSpec& Params() const { return spec_; }
    bool IsSystem() const { return system_; }
    friend bool operator==(const Font& a, const Font& b) {
        return a.system_ == b.system_ && a.spec_.face == b.spec_.face &&
               a.spec_.height == b.spec_.height && a.spec_.weight == b.spec_.weight &&
               a.spec_.italic == b.spec_.italic && a.spec_.underline == b.spec_.underline;
    }

private:
    FontSpec spec_{"System", 16, FW_BOLD, false, false};
    bool system_ = true;
};

struct TextMetrics {
    int height = 0;        // cell height
    int ascent = 0;
    int descent = 0;
    int aveCharWidth = 0;  // as dialog-unit conversion uses it
    int maxCharWidth = 0;
};

// Starts fontconfig's reading of its configuration and font folders on a thread of its own,
// so that a program can have it done while its window opens; the first font waits for it.
void PrepareFonts();

// Which file fontconfig chose for a font, for tests and diagnostics.
std::string ResolvedFontFile(const Font& font);
std::string ResolvedFontFamily(const Font& font);

// A bitmap is a surface that can be selected into a memory DC. Copies share the pixels.
class Bitmap {
public:
    Bitmap() = default;
    explicit Bitmap(std::shared_ptr<Surface> s) : surface_(std::move(s)) {}
    static Bitmap Create(int width, int height, Color fill = Color{0, 0, 0});
    bool IsNull() const { return !surface_; }
    Surface* Get() const { return surface_.get(); }
    std::shared_ptr<Surface> Shared() const { return surface_; }
    Size Dimensions() const;

private:
    std::shared_ptr<Surface> surface_;
};

// ---- The device context ---------------------------------------------------------------------

enum class TextAlign { Left, Center, Right };  // the reference point is always the cell top
enum class BkMode { Transparent, Opaque };
enum class MapMode { Text, Isotropic };        // Text: one logical unit is one pixel
enum class Rop { SrcCopy };

class DC {
public:
    // A DC on a surface it does not own; the surface must outlive the DC.
    explicit DC(Surface& target);
    // A DC on a bitmap's surface (shared).
    explicit DC(const Bitmap& bitmap);
    // A memory DC compatible with another: it draws nothing until a bitmap is selected.
    static DC CreateCompatible(const DC& other);
    DC(const DC&) = delete;
    DC& operator=(const DC&) = delete;
    DC(DC&&) noexcept;
    DC& operator=(DC&&) noexcept;
    ~DC();

    Surface* Target() const;  // null for a memory DC without a bitmap

    // Selected objects; each Select returns the previous object.
    Pen SelectPen(const Pen& pen);
    Brush SelectBrush(const Brush& brush);
    Font SelectFont(const Font& font);
    Bitmap SelectBitmap(const Bitmap& bitmap);  // memory DCs
    const Pen& CurrentPen() const;
    const Brush& CurrentBrush() const;
    const Font& CurrentFont() const;

    Color SetTextColor(Color c);
    Color SetBkColor(Color c);
    BkMode SetBkMode(BkMode mode);
    TextAlign SetTextAlign(TextAlign align);
    Color TextColor() const;
    TextAlign GetTextAlign() const;

    // Clip, in device pixels. The clip never reaches beyond the surface.
    void SetClipRect(const Rect& deviceRect);
    void IntersectClipRect(const Rect& deviceRect);
    void ResetClip();
    Rect ClipRect() const;

    // Mapping (logical → device). Isotropic keeps one scale on both axes: the viewport extent
    // is shrunk on the axis that would otherwise scale more, keeping its sign.
    MapMode SetMapMode(MapMode mode);
    void SetWindowOrg(int x, int y);
    void SetWindowExt(int cx, int cy);
    void SetViewportOrg(int x, int y);
    void SetViewportExt(int cx, int cy);
    Point LPtoDP(Point p) const;
    int ScaleLength(int logical) const;  // a logical length in device pixels (>= 0)

    // State save and restore (objects, colours, modes, clip, mapping, current position).
    // RestoreDC of a state that is not saved stops the program: saves and restores must pair.
    int SaveDC();
    void RestoreDC(int saved);

    // Drawing.
    Point MoveTo(int x, int y);  // returns the previous position
    void LineTo(int x, int y);
    void Polyline(const std::vector<Point>& points);
    Point CurrentPosition() const;
    void Rectangle(int l, int t, int r, int b);
    void FillRect(const Rect& rect, const Brush& brush);  // right and bottom exclusive
    void SetPixel(int x, int y, Color c);
    Color GetPixel(int x, int y) const;

    void TextOut(int x, int y, std::string_view text);
    Size GetTextExtent(std::string_view text) const;
    TextMetrics GetTextMetrics() const;

    // Copies a w x h block from src at (sx, sy) to (x, y), clipped to both surfaces and to this
    // DC's clip. Coordinates are device pixels of each side.
    bool BitBlt(int x, int y, int w, int h, const DC& src, int sx, int sy, Rop rop = Rop::SrcCopy);

    struct State;

private:
    DC();
    std::unique_ptr<State> s_;
};

// Restores a DC's state when it goes out of scope.
class SavedDC {
public:
    explicit SavedDC(DC& dc) : dc_(dc), id_(dc.SaveDC()) {}
    ~SavedDC() { dc_.RestoreDC(id_); }
    SavedDC(const SavedDC&) = delete;
    SavedDC& operator=(const SavedDC&) = delete;

private:
    DC& dc_;
    int id_;
};

// Text is UTF-8; the program's texts are ASCII.

}  // namespace gdi
