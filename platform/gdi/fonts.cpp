/*
 * Turns a face name, weight and slant into glyph bitmaps placed along a line. A request goes
 * through MatchFont, where fontconfig picks a file, then FontFace::Get, where FreeType opens and
 * sizes it, then Layout, which decodes UTF-8 and renders each glyph on first use. Matches and
 * faces sit in process-wide caches, each behind its own mutex, while a face guards its glyphs with
 * another. Get holds the cache mutex while it takes the library's or the face's, so code holding
 * either of those must not call Get.
 */
#include "platform/gdi/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <map>
#include <strings.h>
#include <thread>
#include <tuple>

#include "platform/os/numeric.h"

namespace gdi::fonts {

// ---- FreeType library -----------------------------------------------------------------------

// Faces keep the library alive, so the order of static destruction cannot free it under them.
class Library {
public:
    Library() {
        // A failed start leaves a null handle, which FontFace::Get checks before opening anything.
        if (FT_Init_FreeType(&lib_) != 0) lib_ = nullptr;
    }
    ~Library() {
        if (lib_ != nullptr) FT_Done_FreeType(lib_);
    }
    // A copy would release the same FreeType handle twice.
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // The static holds one reference and each face another; FreeType is shut down when the last of
    // them goes.
    static std::shared_ptr<Library> Instance() {
        static const std::shared_ptr<Library> instance = std::make_shared<Library>();
        return instance;
    }
    FT_Library Get() const { return lib_; }
    // FreeType wants creating and releasing faces serialised per library.
    std::mutex& Mutex() { return mutex_; }

private:
    FT_Library lib_ = nullptr;
    std::mutex mutex_;
};

// ---- fontconfig -----------------------------------------------------------------------------

namespace {

class FontConfig {
public:
    // A configuration of its own, passed explicitly to the fontconfig calls that need one. Null if
    // loading fails, and Query then matches nothing.
    FontConfig() : config_(FcInitLoadConfigAndFonts()) {}
    ~FontConfig() {
        if (config_ != nullptr) FcConfigDestroy(config_);
    }
    FontConfig(const FontConfig&) = delete;
    FontConfig& operator=(const FontConfig&) = delete;
    FcConfig* Get() const { return config_; }

private:
    FcConfig* config_;
};

// Lets every return in Query release its patterns, including the one FcFontMatch hands over to its
// caller.
struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

// Liberation Sans has the metrics of Arial, so layouts made for the Windows sans faces keep their
// widths. Case is ignored, as in Windows face names; other names go to fontconfig unchanged, which
// finds the nearest font.
std::string PreferredFamily(const std::string& face) {
    static constexpr const char* kSansAliases[] = {"Arial", "MS Sans Serif",
                                                   "Microsoft Sans Serif", "System"};
    if (face.empty()) return "Liberation Sans";
    for (const char* alias : kSansAliases) {
        if (strcasecmp(face.c_str(), alias) == 0) return "Liberation Sans";
    }
    return face;
}

// Made once, by whichever thread asks first; the others wait for it.
FcConfig* Config() {
    static const FontConfig config;
    return config.Get();
}

// Joined at exit, so that the process never ends under a half-read configuration.
struct Preparation {
    // The result is dropped: the thread only has to get the static inside Config() built before
    // text is first needed.
    std::thread thread{[] { Config(); }};
    ~Preparation() {
        // Destroying a std::thread that is still joinable would terminate the program.
        if (thread.joinable()) thread.join();
    }
};

// An empty file name in the result means no font, whichever step failed.
FontMatch Query(FcConfig* config, const std::string& family, bool bold, bool italic) {
    FontMatch out;
    PatternPtr pattern(FcPatternCreate());
    if (config == nullptr || !pattern) return out;
    FcPatternAddString(pattern.get(), FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Outline fonts are preferred, because SetCellHeight rejects a face that cannot be scaled.
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    // FcFontMatch expects both substitutions to have been made: the configuration's rules first,
    // then defaults for whatever is still unset.
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(config, pattern.get(), &result));
    if (!match) return out;
    FcChar8* text = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &text) == FcResultMatch) {
        // The string belongs to the matched pattern, so it is copied before the pattern is
        // released.
        out.file = reinterpret_cast<const char*>(text);
    }
    if (FcPatternGetString(match.get(), FC_FAMILY, 0, &text) == FcResultMatch) {
        out.family = reinterpret_cast<const char*>(text);
    }
    int index = 0;
    // Selects the face inside a collection file that holds several.
    if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
    // A family without a file could not be opened, so the whole match is cleared.
    if (out.file.empty()) out = FontMatch{};
    return out;
}

}  // namespace

// Callers keep the returned reference, so entries must never be erased; map nodes do not move when
// others are added. Empty matches are cached too. The lock is held during the query, so a first
// call may wait for the configuration to load, and so do the callers behind it.
const FontMatch& MatchFont(const std::string& face, bool bold, bool italic) {
    static std::mutex mutex;
    static std::map<std::tuple<std::string, bool, bool>, FontMatch> cache;
    std::lock_guard lock(mutex);
    const auto key = std::make_tuple(face, bold, italic);
    auto it = cache.find(key);
    if (it == cache.end()) {
        it = cache.emplace(key, Query(Config(), PreferredFamily(face), bold, italic)).first;
    }
    return it->second;
}

}  // namespace gdi::fonts

namespace gdi {

// The static makes repeated calls start one thread only. Without this call, the first MatchFont
// loads the configuration itself.
void PrepareFonts() { static fonts::Preparation preparation; }

}  // namespace gdi

namespace gdi::fonts {

// ---- Faces ----------------------------------------------------------------------------------

namespace {

// Larger cells are drawn at this size: a glyph bitmap must stay a reasonable allocation.
constexpr int kMaxCellHeight = 2048;
// Faces kept although no DC uses them at the moment, before unused ones are dropped.
constexpr size_t kFaceCacheSoftLimit = 64;

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int RoundToInt(double v) { return num::TruncToInt(v < 0 ? v - 0.5 : v + 0.5); }

// Copies FreeType's rendered bitmap as 8-bit coverage, top row first.
void CopyBitmap(const FT_Bitmap& bm, Glyph& g) {
    // Bitmaps of another kind leave the coverage empty, so the glyph keeps its advance but draws
    // nothing.
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.pixel_mode != FT_PIXEL_MODE_MONO) return;
    g.width = static_cast<int>(bm.width);
    g.rows = static_cast<int>(bm.rows);
    g.coverage.assign(static_cast<size_t>(g.width) * static_cast<size_t>(g.rows), 0);
    // Whatever the flow, adding the pitch goes down one row; an upward bitmap starts at the end.
    const unsigned char* top = bm.buffer;
    // With a pitch of -8 and 3 rows, the top row starts 16 bytes in and the next ones at 8 and 0.
    if (bm.pitch < 0) top -= static_cast<ptrdiff_t>(bm.pitch) * (g.rows - 1);
    for (int r = 0; r < g.rows; ++r) {
        const unsigned char* src = top + static_cast<ptrdiff_t>(bm.pitch) * r;
        uint8_t* dst = g.coverage.data() + static_cast<size_t>(r) * g.width;
        for (int c = 0; c < g.width; ++c) {
            if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
                // Stretches the grey levels to 0..255: with 5 levels, a value of 2 becomes 2 * 255
                // / 4 = 127. The usual 256 levels pass unchanged.
                const unsigned levels = bm.num_grays > 1 ? bm.num_grays - 1u : 255u;
                dst[c] = static_cast<uint8_t>(src[c] * 255u / levels);
            } else {
                // Eight pixels a byte, leftmost in the highest bit: column 10 is bit 0x20 of byte
                // 1.
                dst[c] = (src[c / 8] & (0x80 >> (c % 8))) ? 255 : 0;
            }
        }
    }
}

}  // namespace

// Takes over the opened FreeType face, which the destructor closes.
FontFace::FontFace(std::shared_ptr<Library> lib, FT_FaceRec_* face)
    : lib_(std::move(lib)), face_(face) {}

FontFace::~FontFace() {
    // The mutex lives in the library, and lib_ is released only after this body ends, so the lock
    // is let go before the library can disappear.
    std::lock_guard lock(lib_->Mutex());
    FT_Done_Face(face_);
}

// A positive height is the whole cell, a negative one the em size, as in Windows. It must succeed
// before any glyph is loaded, since glyphs are cached at the size set here.
bool FontFace::SetCellHeight(int height) {
    FT_Face f = face_;
    if (!FT_IS_SCALABLE(f) || f->units_per_EM == 0) return false;
    const double upem = f->units_per_EM;
    // The cell is the OS/2 table's Windows ascent and descent, which is what Windows measures;
    // fonts without that table fall back to the horizontal header.
    double asc = f->ascender, desc = -f->descender;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    // FreeType marks a missing OS/2 table with version 0xFFFF.
    if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        asc = os2->usWinAscent;
        desc = os2->usWinDescent;
    }
    if (asc + desc <= 0) return false;

    int ppem = 0, cell = 0;
    if (height > 0) {
        cell = std::min(height, kMaxCellHeight);
        // With 2048 units to the em, ascent 1854 and descent 434, a cell of 16 gives 16 * 2048 /
        // 2288 = 14.3, so 14 pixels to the em.
        ppem = std::max(1, RoundToInt(cell * upem / (asc + desc)));
    } else {
        // Limiting before negating keeps the most negative int from overflowing. In the same font,
        // -14 gives a cell of 15.6, rounded to 16.
        ppem = std::clamp(height == 0 ? 1 : -std::max(height, -kMaxCellHeight), 1, kMaxCellHeight);
        cell = std::max(1, RoundToInt((asc + desc) * ppem / upem));
    }
    if (FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(ppem)) != 0) return false;

    const double scale = ppem / upem;
    ascent_ = std::clamp(RoundToInt(asc * scale), 0, cell);
    // The remainder, not a second rounding, so ascent and descent always fill the cell: 13 and 3
    // in the example above.
    descent_ = cell - ascent_;
    maxCharWidth_ = std::max(1, RoundToInt(f->max_advance_width * scale));
    underlineThickness_ = std::max(1, RoundToInt(f->underline_thickness * scale));
    // FreeType gives positions below the baseline as negative, hence the sign.
    underlineOffset_ = std::max(1, RoundToInt(-f->underline_position * scale));
    // Moves the underline up until it ends inside the cell: with a descent of 3 and a thickness of
    // 1, the offset is at most 2.
    underlineOffset_ = std::max(0, std::min(underlineOffset_, descent_ - underlineThickness_));
    return true;
}

// Null when there is no file or it cannot be opened or sized; such failures are not cached here.
// The cache lock is held throughout, so two threads cannot open the same face twice.
std::shared_ptr<FontFace> FontFace::Get(const FontMatch& match, int height) {
    if (match.file.empty()) return nullptr;
    static std::mutex mutex;
    static std::map<std::tuple<std::string, int, int>, std::shared_ptr<FontFace>> cache;
    std::lock_guard lock(mutex);
    const auto key = std::make_tuple(match.file, match.index, height);
    if (auto it = cache.find(key); it != cache.end()) return it->second;

    const std::shared_ptr<Library> lib = Library::Instance();
    if (lib->Get() == nullptr) return nullptr;
    FT_Face raw = nullptr;
    {
        std::lock_guard libLock(lib->Mutex());
        if (FT_New_Face(lib->Get(), match.file.c_str(), match.index, &raw) != 0) return nullptr;
    }
    std::shared_ptr<FontFace> face(new FontFace(lib, raw));
    // Failure drops the only reference, and the destructor locks the library mutex, so the lock
    // around FT_New_Face must be released by now.
    if (!face->SetCellHeight(height)) return nullptr;
    {
        // Dialog units are measured on the letters, as Windows does.
        std::lock_guard faceLock(face->mutex_);
        int sum = 0;
        for (char c = 'A'; c <= 'Z'; ++c) sum += face->AdvanceOf(c);
        for (char c = 'a'; c <= 'z'; ++c) sum += face->AdvanceOf(c);
        // Adding half of the 52 letters rounds to nearest: a sum of 390 averages 7.5 and gives 8.
        face->aveCharWidth_ = std::max(1, (sum + 26) / 52);
    }

    if (cache.size() >= kFaceCacheSoftLimit) {
        // A count of 1 means only the cache holds the face, and new references are handed out
        // under this lock. The cache may outgrow the limit while its faces are in use.
        std::erase_if(cache, [](const auto& entry) { return entry.second.use_count() == 1; });
    }
    cache.emplace(key, face);
    return face;
}

// Call with mutex_ held. A character the font lacks has index 0, the missing-glyph shape; a failed
// load is cached as a blank glyph, so it is not tried again.
const Glyph& FontFace::GlyphFor(char32_t c) {
    if (auto it = glyphs_.find(c); it != glyphs_.end()) return it->second;
    Glyph g;
    const FT_UInt index = FT_Get_Char_Index(face_, c);
    if (FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0) {
        // The slot is overwritten by the next load, so everything needed is copied out now.
        const FT_GlyphSlot slot = face_->glyph;
        // Advances come in 64ths of a pixel: 480 is 7.5 pixels and rounds to 8.
        g.advance = static_cast<int>((slot->advance.x + 32) / 64);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        CopyBitmap(slot->bitmap, g);
    }
    return glyphs_.emplace(c, std::move(g)).first->second;
}

// The advance alone: the same hinted load as GlyphFor, without rasterising.
int FontFace::AdvanceOf(char32_t c) {
    if (auto it = glyphs_.find(c); it != glyphs_.end()) return it->second.advance;
    if (FT_Load_Glyph(face_, FT_Get_Char_Index(face_, c), FT_LOAD_TARGET_NORMAL) != 0) return 0;
    return static_cast<int>((face_->glyph->advance.x + 32) / 64);
}

// Returns the total advance, 0 for empty text. The placed glyphs point into this face and are
// valid only while it lives. Advances of 8, 3 and 8 put the pens at 0, 8 and 11 and return 19.
int64_t FontFace::Layout(std::string_view utf8, std::vector<PlacedGlyph>& out) {
    std::lock_guard lock(mutex_);
    out.clear();
    int64_t pen = 0;
    size_t i = 0;
    while (i < utf8.size()) {  // NextCodePoint always moves on
        const Glyph& g = GlyphFor(NextCodePoint(utf8, i));
        out.push_back(PlacedGlyph{&g, pen});
        pen += g.advance;
    }
    return pen;
}

// ---- UTF-8 ----------------------------------------------------------------------------------

char32_t NextCodePoint(std::string_view s, size_t& i) {
    constexpr char32_t kReplacement = 0xFFFD;
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    // Read without a check, so i must be inside the text on entry. Moving on at once guarantees
    // progress on malformed input.
    const unsigned char lead = byte(i++);
    if (lead < 0x80) return lead;
    int extra = 0;
    char32_t cp = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        // The lead byte's low bits start the value, and each following byte adds six: C3 A9 gives
        // 3, then 3 * 64 + 0x29 = 0xE9.
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        return kReplacement;
    }
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so it starts the next code point: C3 41 yields the
        // replacement and then 'A'.
        if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return kReplacement;
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    // Four bytes can encode values past the end of Unicode.
    return cp > 0x10FFFF ? kReplacement : cp;
}

}  // namespace gdi::fonts
