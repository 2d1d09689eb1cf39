// Fonts and text on a DC: selection by face, height and weight, layout and blending.
#include <algorithm>
#include <cstdlib>

#include "platform/gdi/dc_state.h"

namespace gdi {
namespace {

// Positive, so a font asked with height 0 gets a whole cell of 16 logical units, scaled by the
// mapping like any other height.
constexpr int kDefaultHeight = 16;      // for a font asked with height 0
constexpr int64_t kMaxDeviceHeight = 1 << 20;

// The matcher takes only a bold flag, so every weight below FW_SEMIBOLD is matched as regular.
bool IsBold(const FontSpec& params) { return params.weight >= FW_SEMIBOLD; }

// The reference points into MatchFont's cache, whose entries are never erased, so it stays valid
// after the call.
const fonts::FontMatch& MatchOf(const Font& font) {
    const FontSpec& params = font.Params();
    return fonts::MatchFont(params.face, IsBold(params), params.italic);
}

// Metrics when no font file exists: nothing is drawn, but layouts still get sane sizes.
TextMetrics FallbackMetrics(int deviceHeight) {
    const int cell = std::abs(deviceHeight);  // within +-kMaxDeviceHeight
    TextMetrics m;
    m.height = cell;
    // Descent is a fifth and ascent the remainder, so the two always add up to the cell: 16 gives
    // 13 and 3, with an average width of 6.
    m.ascent = cell - cell / 5;
    m.descent = cell / 5;
    m.aveCharWidth = std::max(1, cell * 2 / 5);
    m.maxCharWidth = std::max(1, cell);
    return m;
}

}  // namespace

Font Font::Create(const FontSpec& params) {
    Font f;
    f.spec_ = params;
    f.system_ = false;
    return f;
}

Font Font::System() { return Font(); }

std::string ResolvedFontFile(const Font& font) { return MatchOf(font).file; }
std::string ResolvedFontFamily(const Font& font) { return MatchOf(font).family; }

// LengthToDevice drops the sign, so it is put back at the end: SetCellHeight reads a positive
// height as the cell and a negative one as the em. At two pixels a unit, -12 becomes -24. The
// lower bound of 1 keeps text at least a pixel high when the mapping shrinks it.
int DC::State::FontDeviceHeight() const {
    const int h = a.font.Params().height == 0 ? kDefaultHeight : a.font.Params().height;
    const int64_t d = std::clamp<int64_t>(LengthToDevice(h), 1, kMaxDeviceHeight);
    return static_cast<int>(h < 0 ? -d : d);
}

fonts::FontFace* DC::State::Face() {
    const int height = FontDeviceHeight();
    // The height is compared as well as the font, because a mapping change alters it without
    // touching the face. A null face is remembered too, so a missing font is not looked up again
    // on each call.
    if (!faceResolved || faceHeight != height || !(faceFont == a.font)) {
        face = fonts::FontFace::Get(MatchOf(a.font), height);
        faceFont = a.font;
        faceHeight = height;
        faceResolved = true;
    }
    return face.get();
}

// ---- Output ---------------------------------------------------------------------------------

void DC::TextOut(int x, int y, std::string_view text) {
    Surface* s = s_->target;
    if (s == nullptr || text.empty()) return;
    fonts::FontFace* face = s_->Face();
    if (face == nullptr) return;
    // The placed glyphs point into the face, so the face must not be replaced before the loop
    // below has drawn them.
    const int64_t width = face->Layout(text, s_->layout);
    const raster::DevPoint ref = s_->ToDevice(x, y);
    // Width is already in device pixels, so alignment is applied after mapping the reference
    // point: centring 101 pixels on 200 starts at 150.
    const int64_t left = s_->a.align == TextAlign::Center ? ref.x - width / 2
                         : s_->a.align == TextAlign::Right ? ref.x - width
                                                           : ref.x;
    const int64_t top = ref.y, baseline = top + face->Ascent();
    const Rect& clip = s_->a.clip;

    Rect wrote;
    // The background goes down first because the glyphs are blended over it.
    if (s_->a.bkMode == BkMode::Opaque) {
        wrote = raster::FillRect(*s, clip, left, top, left + width, top + face->Height(),
                                 s_->a.bkColor);
    }
    const Color color = s_->a.textColor;
    for (const fonts::PlacedGlyph& pg : s_->layout) {
        const fonts::Glyph& g = *pg.glyph;
        // Spaces and glyphs that failed to render have no coverage; they only take up their
        // advance.
        if (g.coverage.empty()) continue;
        const raster::Mask mask{g.coverage.data(), g.width, g.rows, g.width};
        wrote = wrote.Union(
            raster::BlendMask(*s, clip, left + pg.penX + g.left, baseline - g.top, mask, color));
    }
    if (s_->a.font.Params().underline) {
        const int64_t uy = baseline + face->UnderlineOffset();
        wrote = wrote.Union(raster::FillRect(*s, clip, left, uy, left + width,
                                             uy + face->UnderlineThickness(), color));
    }
    s_->Wrote(wrote);
}

// ---- Measuring ------------------------------------------------------------------------------

Size DC::GetTextExtent(std::string_view text) const {
    fonts::FontFace* face = s_->Face();
    int64_t width = 0, height = 0;
    if (face != nullptr) {
        // The same layout that TextOut uses, so the measured width is the drawn advance width. It
        // overwrites the scratch layout.
        width = face->Layout(text, s_->layout);
        height = face->Height();
    } else {
        const TextMetrics m = FallbackMetrics(s_->FontDeviceHeight());
        size_t chars = 0;
        // Counts code points rather than bytes: NextCodePoint moves i, the loop header counts.
        for (size_t i = 0; i < text.size(); ++chars) fonts::NextCodePoint(text, i);
        width = static_cast<int64_t>(chars) * m.aveCharWidth;
        height = m.height;
    }
    // Rounded up, so the logical size still holds the text once mapped back. At 3 pixels per 2
    // units, 10 pixels give 7 units, which map to 10 again; 6 units would give only 9.
    const auto logical = [&](int64_t d) {
        return static_cast<int>(std::min<int64_t>(s_->LengthToLogical(d), INT32_MAX));
    };
    return Size{logical(width), logical(height)};
}

TextMetrics DC::GetTextMetrics() const {
    fonts::FontFace* face = s_->Face();
    TextMetrics m = FallbackMetrics(s_->FontDeviceHeight());
    if (face != nullptr) {
        m.height = face->Height();
        m.ascent = face->Ascent();
        m.descent = face->Descent();
        m.aveCharWidth = face->AveCharWidth();
        m.maxCharWidth = face->MaxCharWidth();
    }
    const auto logical = [&](int d) {
        return static_cast<int>(std::min<int64_t>(s_->LengthToLogical(d), INT32_MAX));
    };
    // Each value is rounded up by itself, so under a scaled mapping ascent plus descent can exceed
    // the height by a unit.
    return TextMetrics{logical(m.height), logical(m.ascent), logical(m.descent),
                       logical(m.aveCharWidth), logical(m.maxCharWidth)};
}

}  // namespace gdi
