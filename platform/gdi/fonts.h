// Fonts: which file a face name means (fontconfig) and its glyphs at a pixel size (FreeType).
// Internal to the gdi library. Both lookups are cached process-wide, so drawing the same text
// again costs only the blending.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct FT_FaceRec_;

namespace gdi::fonts {

struct FontMatch {
    std::string file;  // empty: no font file could be found
    int index = 0;     // face index inside the file
    std::string family;
};

// The file fontconfig picks for a face name. "Arial", "MS Sans Serif" and "System" ask for
// Liberation Sans by name: fontconfig's own stand-in for "MS Sans Serif" is the wider DejaVu.
const FontMatch& MatchFont(const std::string& face, bool bold, bool italic);

struct Glyph {
    int left = 0, top = 0;  // bitmap offset from the pen position on the baseline, y upward
    int width = 0, rows = 0;
    int advance = 0;        // whole pixels
    std::vector<uint8_t> coverage;
};

struct PlacedGlyph {
    const Glyph* glyph = nullptr;
    int64_t penX = 0;  // from the start of the text
};

class Library;

// One face of one file at one pixel size, with its metrics and a glyph cache.
class FontFace {
public:
    // The face whose cell height (ascent + descent) is `height` pixels; a negative height asks
    // for that em size instead. Null when the file cannot be loaded.
    static std::shared_ptr<FontFace> Get(const FontMatch& match, int height);

    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    ~FontFace();

    int Height() const { return ascent_ + descent_; }
    int Ascent() const { return ascent_; }
    int Descent() const { return descent_; }
    int AveCharWidth() const { return aveCharWidth_; }
    int MaxCharWidth() const { return maxCharWidth_; }
    int UnderlineOffset() const { return underlineOffset_; }  // below the baseline
    int UnderlineThickness() const { return underlineThickness_; }

    // Glyphs of UTF-8 text along the baseline; returns the total advance. The glyphs stay
    // valid as long as the face lives.
    int64_t Layout(std::string_view utf8, std::vector<PlacedGlyph>& out);

private:
    FontFace(std::shared_ptr<Library> lib, FT_FaceRec_* face);
    bool SetCellHeight(int height);
    const Glyph& GlyphFor(char32_t c);  // with mutex_ held
    int AdvanceOf(char32_t c);          // with mutex_ held

    std::shared_ptr<Library> lib_;
    FT_FaceRec_* face_ = nullptr;
    int ascent_ = 0, descent_ = 0;
    int aveCharWidth_ = 0, maxCharWidth_ = 0;
    int underlineOffset_ = 0, underlineThickness_ = 1;
    std::mutex mutex_;
    std::unordered_map<char32_t, Glyph> glyphs_;  // node-based: references stay valid
};

// Decodes one code point at i and moves past it; malformed bytes give U+FFFD.
char32_t NextCodePoint(std::string_view s, size_t& i);

}  // namespace gdi::fonts
