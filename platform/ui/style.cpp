/*
 * Paints each control straight onto a DC out of one-colour fills, single pixels and text; nothing
 * is kept between calls. Rectangles are half-open: right and bottom lie one past the last pixel.
 * Captions go through StripMnemonic, then WrapText where several lines are allowed, then
 * DrawTextLines, which uses the font and text colour already on the DC. The functions that return
 * a text, title or thumb rectangle are also called by the painters here, so a change to one moves
 * both the drawing and whatever is measured against it. Text colour, alignment and background mode
 * stay changed on the DC afterwards.
 */
#include "platform/ui/style.h"

#include <algorithm>

namespace ui::style {

using gdi::Brush;
using gdi::Color;
using gdi::DC;
using gdi::Pen;
using gdi::Rect;

namespace {

void Fill(DC& dc, const Rect& r, Color c) { dc.FillRect(r, Brush::Solid(c)); }

void HLine(DC& dc, int x0, int x1, int y, Color c) { Fill(dc, {x0, y, x1, y + 1}, c); }
void VLine(DC& dc, int x, int y0, int y1, Color c) { Fill(dc, {x, y0, x + 1, y1}, c); }

void Frame(DC& dc, const Rect& r, Color c) {
    HLine(dc, r.left, r.right, r.top, c);
    HLine(dc, r.left, r.right, r.bottom - 1, c);
    VLine(dc, r.left, r.top, r.bottom, c);
    VLine(dc, r.right - 1, r.top, r.bottom, c);
}

// The top and left strokes stop one pixel short, so the top-right and bottom-left corners take the
// bottomRight colour. In a 10 by 10 rectangle at 0,0 the top stroke covers x 0 to 8, and column 9
// belongs to the right stroke.
void Bevel(DC& dc, const Rect& r, Color topLeft, Color bottomRight) {
    HLine(dc, r.left, r.right - 1, r.top, topLeft);
    VLine(dc, r.left, r.top, r.bottom - 1, topLeft);
    HLine(dc, r.left, r.right, r.bottom - 1, bottomRight);
    VLine(dc, r.right - 1, r.top, r.bottom, bottomRight);
}

// Does not clamp: a rectangle less than 2 * n wide or high comes back with its edges crossed.
Rect Inset(const Rect& r, int n) { return {r.left + n, r.top + n, r.right - n, r.bottom - n}; }

}  // namespace

// A single '&' is dropped and the character after it kept; one at the very end just disappears.
// "A&&B&C&" gives "A&BC". Strip a caption only once: a second pass would also remove the ampersand
// that "&&" left behind.
std::string StripMnemonic(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') out += '&', ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

// Fills lines greedily: a word joins the current line while the measured result still fits. A word
// wider than `width` is not split but gets a line of its own. The font must be selected before the
// call, since every break depends on GetTextExtent.
std::vector<std::string> WrapText(const DC& dc, std::string_view text, int width) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Each pass uses up one '\n', so size + 1 passes are enough for any text; the guard only
    // bounds the loop.
    for (size_t guard = 0; guard <= text.size(); ++guard) {
        const size_t nl = text.find('\n', start);
        std::string_view para =
            text.substr(start, nl == std::string_view::npos ? text.npos : nl - start);
        // Text with "\r\n" line ends would otherwise carry the '\r' into the measured and drawn
        // line.
        if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
        std::string line;
        size_t pos = 0;
        for (size_t words = 0; words <= para.size(); ++words) {
            if (pos >= para.size()) break;
            size_t end = para.find(' ', pos);
            if (end == std::string_view::npos) end = para.size();
            const std::string word(para.substr(pos, end - pos));
            const std::string candidate = line.empty() ? word : line + " " + word;
            // The test for an empty line keeps an overlong first word from pushing a blank line
            // ahead of itself.
            if (!line.empty() && dc.GetTextExtent(candidate).cx > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            // Steps over one blank only. In "a  b" the second blank yields an empty word, which
            // adds a blank to the line, so inner runs of blanks survive while leading ones vanish.
            pos = end + 1;
        }
        // Pushed even when empty: a blank paragraph keeps its height, and empty text still gives
        // one line, so the result is never an empty vector.
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

// The caller sets font and text colour first. Nothing is clipped here: three lines of 16 centred
// in a height of 40 start at (40 - 48) / 2, 4 pixels above the rectangle, and run over equally
// below.
void DrawTextLines(DC& dc, const Rect& r, const std::vector<std::string>& lines, Align align,
                   bool centreVertically) {
    const int lh = std::max(1, dc.GetTextMetrics().height);
    const int total = lh * static_cast<int>(lines.size());
    int y = centreVertically ? r.top + (r.Height() - total) / 2 : r.top;
    // Keeps the text from painting its own background over what the caller has already filled.
    dc.SetBkMode(gdi::BkMode::Transparent);
    for (const std::string& line : lines) {
        switch (align) {
            case Align::Left:
                dc.SetTextAlign(gdi::TextAlign::Left);
                dc.TextOut(r.left, y, line);
                break;
            case Align::Center:
                dc.SetTextAlign(gdi::TextAlign::Center);
                dc.TextOut(r.left + r.Width() / 2, y, line);
                break;
            case Align::Right:
                dc.SetTextAlign(gdi::TextAlign::Right);
                dc.TextOut(r.right, y, line);
                break;
        }
        y += lh;
    }
}

// The default button's extra frame takes one pixel on each side before the margins apply. For 100
// by 30 at 0,0 the area is {4, 2, 96, 28}, or {5, 3, 95, 27} for a default button. The shift of a
// pressed button is not included.
Rect PushButtonTextArea(const Rect& r, bool isDefault) {
    const Rect body = isDefault ? Inset(r, 1) : r;
    return {body.left + 4, body.top + 2, body.right - 4, body.bottom - 2};
}

// Works from the outside in: face, default frame, edge, caption, focus frame. Later steps draw
// over earlier ones, so the order matters.
void PushButton(DC& dc, const Rect& r, std::string_view text, bool multiLine,
                const ButtonState& s) {
    Fill(dc, r, kFace);
    Rect body = r;
    if (s.isDefault) {
        Frame(dc, body, kText);
        body = Inset(body, 1);
    }
    if (s.pressed) {
        Frame(dc, body, kDarkShadow);
    } else {
        Bevel(dc, body, kLight, kDarkShadow);
        // The top-left colour equals the face, so this inner bevel shows only as a second, softer
        // shadow at the bottom and right.
        Bevel(dc, Inset(body, 1), kFace, kShadow);
    }
    const int shift = s.pressed ? 1 : 0;
    Rect textArea = PushButtonTextArea(r, s.isDefault);
    // A pressed caption moves one pixel right and down. The area keeps its size, so the text wraps
    // at the same words in both states.
    textArea = {textArea.left + shift, textArea.top + shift, textArea.right + shift,
                textArea.bottom + shift};
    dc.SetTextColor(s.disabled ? kGrayText : kText);
    const std::string t = StripMnemonic(text);
    const auto lines = multiLine ? WrapText(dc, t, textArea.Width()) : std::vector<std::string>{t};
    DrawTextLines(dc, textArea, lines, Align::Center, true);
    if (s.focused) FocusRect(dc, Inset(body, 3));
}

// Sets the pixels with dx² + dy² <= radius², which makes the disc 2 * radius + 1 across. With
// radius 2 the rows are 1, 3, 5, 3 and 1 pixels wide; radius 0 is a single pixel.
void Disc(DC& dc, gdi::Point c, int radius, Color color) {
    const int r2 = radius * radius;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            if (dx * dx + dy * dy <= r2) dc.SetPixel(c.x + dx, c.y + dy, color);
        }
    }
}

namespace {
// The side of a check box's or radio button's box: two thirds of the font's height.
int CheckBoxSide(const DC& dc) { return std::clamp(dc.GetTextMetrics().height * 2 / 3, 13, 24); }
}  // namespace

// The caption starts 6 pixels right of the box. A font height of 16 gives 10, raised to the
// minimum side of 13, so the text begins at r.left + 19; a height of 30 gives a side of 20 and a
// start at 26.
Rect CheckTextArea(const DC& dc, const Rect& r) {
    return {r.left + CheckBoxSide(dc) + 6, r.top, r.right, r.bottom};
}

void CheckBox(DC& dc, const Rect& r, std::string_view text, const CheckState& s) {
    Fill(dc, r, kFace);
    const int fh = dc.GetTextMetrics().height;
    const int box = CheckBoxSide(dc);
    const int top = r.top + (r.Height() - box) / 2;
    const Rect b{r.left, top, r.left + box, top + box};
    const Color mark = s.disabled ? kGrayText : kText;
    // Pressed and disabled look alike inside the box; only the mark and caption colours tell a
    // disabled one apart.
    const Color inside = s.pressed || s.disabled ? kFace : kWindow;
    if (s.radio) {
        const gdi::Point c{b.left + box / 2, b.top + box / 2};
        Disc(dc, c, box / 2, kDarkShadow);
        // Covers all but the rim of the dark disc, leaving a ring. The three discs have to be
        // drawn from largest to smallest.
        Disc(dc, c, box / 2 - 1, inside);
        if (s.checked) Disc(dc, c, std::max(2, box / 5), mark);
    } else {
        Fill(dc, b, inside);
        Frame(dc, b, kDarkShadow);
        if (s.checked) {
            // A tick of two strokes, three pixels thick.
            const int x0 = b.left + box / 5, y0 = b.top + box / 2;
            const int x1 = b.left + box * 2 / 5, y1 = b.bottom - box / 4;
            const int x2 = b.right - box / 5, y2 = b.top + box / 5;
            // The same two strokes are drawn three times, each pass one pixel lower. For a box of
            // 13 at 0,0 the corner points are (2,6), (5,10) and (11,2) before the small offsets.
            for (int t = 0; t < 3; ++t) {
                dc.SelectPen(Pen::Solid(1, mark));
                dc.MoveTo(x0, y0 + t - 1);
                dc.LineTo(x1, y1 + t - 1);
                dc.LineTo(x2 + 1, y2 + t - 2);
            }
        }
    }
    const Rect textArea = CheckTextArea(dc, r);
    dc.SetTextColor(s.disabled ? kGrayText : kText);
    const std::string t = StripMnemonic(text);
    const auto lines =
        s.multiLine ? WrapText(dc, t, textArea.Width()) : std::vector<std::string>{t};
    DrawTextLines(dc, textArea, lines, Align::Left, true);
    // The focus frame goes round the caption rather than the box, so a control without a caption
    // shows none.
    if (s.focused && !t.empty()) {
        int w = 0;
        for (const auto& l : lines) w = std::max(w, dc.GetTextExtent(l).cx);
        const int h = fh * static_cast<int>(lines.size());
        // Centres the block the same way DrawTextLines does, so the frame sits on the drawn lines;
        // change the two together.
        const int y = r.top + (r.Height() - h) / 2;
        FocusRect(dc,
                  {textArea.left - 2, y - 1, std::min(r.right, textArea.left + w + 2), y + h + 1});
    }
}

// Takes the raw caption and strips it itself. A title 50 wide, not centred, in a box at left 0 has
// its text at x = 8 and gives a rectangle from 5 to 61, 3 pixels of gap on either side.
Rect GroupTitleRect(const DC& dc, const Rect& r, std::string_view text, bool centred) {
    const std::string t = StripMnemonic(text);
    if (t.empty()) return {};
    const int w = dc.GetTextExtent(t).cx;
    const int x = centred ? r.left + (r.Width() - w) / 2 : r.left + 8;
    return {x - 3, r.top, x + w + 3, r.top + dc.GetTextMetrics().height};
}

void GroupBox(DC& dc, const Rect& r, std::string_view text, bool centred, bool disabled) {
    Fill(dc, r, kIconTransparent);
    const int fh = dc.GetTextMetrics().height;
    // The border starts half a line down, so that the title sits across its top edge.
    const int lineY = r.top + fh / 2;
    const Rect box{r.left, lineY, r.right, r.bottom};
    Frame(dc, box, kShadow);
    Frame(dc, {box.left + 1, box.top + 1, box.right + 1, box.bottom + 1}, kLight);
    Frame(dc, {box.left, box.top, box.right - 1, box.bottom - 1}, kShadow);
    const Rect title = GroupTitleRect(dc, r, text, centred);
    if (title.IsEmpty()) return;
    // Clears the stretch of border behind the title, so it must come after the frames.
    Fill(dc, title, kFace);
    dc.SetTextColor(disabled ? kGrayText : kText);
    // Takes the 3 pixel gaps off again, which puts the text where GroupTitleRect measured it.
    DrawTextLines(dc, {title.left + 3, title.top, title.right - 3, title.bottom},
                  {StripMnemonic(text)}, Align::Left, false);
}

void Label(DC& dc, const Rect& r, std::string_view text, Align align, bool disabled) {
    Fill(dc, r, kFace);
    dc.SetTextColor(disabled ? kGrayText : kText);
    DrawTextLines(dc, r, WrapText(dc, StripMnemonic(text), r.Width()), align, false);
}

Rect Field(DC& dc, const Rect& r, bool readOnlyLook) {
    Fill(dc, r, readOnlyLook ? kFace : kWindow);
    Frame(dc, r, kBorder);
    return Inset(r, 1);
}

// Returns an empty rectangle when all rows fit or there is no track. For a bar 16 wide and 132
// high, the arrows are 16 and the track 100; with page 10 of total 50 the thumb is 20 long. At
// first = 20 its top is 16 + 80 * 20 / 40 = 56, and at first = 40 it ends at 116, where the lower
// arrow begins.
Rect ScrollThumb(const Rect& r, int first, int page, int total) {
    const int arrow = std::min(r.Width(), r.Height() / 3);
    const int track = r.Height() - 2 * arrow;
    if (total <= page || total <= 0 || track <= 0) return {};
    // The minimum length keeps the thumb visible when the page is a tiny share of the total.
    const int len = std::max(arrow / 2 + 6, track * page / total);
    const int span = std::max(1, total - page);
    // Clamping `first` holds the thumb at an end of the track when the position is out of range.
    const int top = r.top + arrow + (track - len) * std::clamp(first, 0, span) / span;
    return {r.left, top, r.right, top + len};
}

// Builds the triangle from its tip, each row two pixels wider than the last: size 3 gives rows of
// 1, 3 and 5. `up` decides whether the rows grow downwards or upwards from the tip.
void Arrow(DC& dc, gdi::Point c, int size, bool up, Color col) {
    for (int i = 0; i < size; ++i) {
        const int y = up ? c.y - size / 2 + i : c.y + size / 2 - i;
        Fill(dc, {c.x - i, y, c.x + i + 1, y + 1}, col);
    }
}

void ScrollBar(DC& dc, const Rect& r, int first, int page, int total, bool disabled) {
    Fill(dc, r, {245, 244, 238});
    // Must stay the same formula as in ScrollThumb, or the thumb would overlap the arrow boxes or
    // stop short of them.
    const int arrow = std::min(r.Width(), r.Height() / 3);
    const Rect up{r.left, r.top, r.right, r.top + arrow};
    const Rect down{r.left, r.bottom - arrow, r.right, r.bottom};
    const Color ink = disabled ? kGrayText : kText;
    for (const Rect& b : {up, down}) {
        Fill(dc, b, kFace);
        Bevel(dc, b, kLight, kDarkShadow);
    }
    const int s = std::max(2, arrow / 4);
    Arrow(dc, {up.left + up.Width() / 2, up.top + up.Height() / 2}, s, true, ink);
    Arrow(dc, {down.left + down.Width() / 2, down.top + down.Height() / 2}, s, false, ink);
    const Rect thumb = ScrollThumb(r, first, page, total);
    if (!thumb.IsEmpty() && !disabled) {
        Fill(dc, thumb, kFace);
        Bevel(dc, thumb, kLight, kDarkShadow);
    }
}

void DropButton(DC& dc, const Rect& r, bool pressed, bool disabled) {
    Fill(dc, r, kFace);
    if (pressed)
        Frame(dc, r, kDarkShadow);
    else
        Bevel(dc, r, kLight, kDarkShadow);
    const int s = std::max(3, r.Width() / 5);
    Arrow(dc,
          {r.left + r.Width() / 2 + (pressed ? 1 : 0), r.top + r.Height() / 2 + (pressed ? 1 : 0)},
          s, false, disabled ? kGrayText : kText);
}

// Sets pixels to kText instead of inverting them as Windows' DrawFocusRect does, so a second call
// does not remove the frame; the control has to be repainted.
void FocusRect(DC& dc, const Rect& r) {
    // Every other pixel, as the classic dotted focus frame.
    for (int x = r.left; x < r.right; x += 2) {
        dc.SetPixel(x, r.top, kText);
        dc.SetPixel(x, r.bottom - 1, kText);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        dc.SetPixel(r.left, y, kText);
        dc.SetPixel(r.right - 1, y, kText);
    }
}

// The text is drawn as given, without StripMnemonic, so ampersands in list entries show. A row
// that is both disabled and selected keeps the highlight but has grey text.
void ListRow(DC& dc, const Rect& r, std::string_view text, bool selected, bool disabled) {
    Fill(dc, r, selected ? kSelection : kWindow);
    dc.SetTextColor(disabled ? kGrayText : selected ? kSelectionText : kText);
    DrawTextLines(dc, {r.left + 4, r.top, r.right - 2, r.bottom}, {std::string(text)}, Align::Left,
                  true);
}

void MenuSeparator(DC& dc, const Rect& r) {
    const int y = r.top + r.Height() / 2;
    HLine(dc, r.left + 2, r.right - 2, y - 1, kShadow);
    HLine(dc, r.left + 2, r.right - 2, y, kLight);
}

void Caption(DC& dc, const Rect& bar, std::string_view title, bool active, HICON icon,
             const Rect& closeBox, bool closePressed, bool closeEnabled, bool hasClose) {
    Fill(dc, bar, active ? kCaptionActive : kCaptionInactive);
    int x = bar.left + 6;
    if (icon) {
        // The small icon: every other pixel of the 32-pixel picture.
        const gdi::Surface& px = icon->pixels;
        const int y0 = bar.top + (bar.Height() - 16) / 2;
        for (int y = 0; y < 16; ++y) {
            for (int xx = 0; xx < 16; ++xx) {
                // Scales by picking pixels: a picture 32 wide is read at 0, 2, 4 and so on, one 48
                // wide at every third pixel.
                const Color c = px.Pixel(xx * px.Width() / 16, y * px.Height() / 16);
                // Transparent pixels are skipped so that the caption colour filled above shows
                // through.
                if (!(c == kIconTransparent)) dc.SetPixel(x + xx, y0 + y, c);
            }
        }
        x += 22;
    }
    dc.SelectFont(CaptionFont());
    dc.SetTextColor({255, 255, 255});
    dc.SetBkMode(gdi::BkMode::Transparent);
    dc.SetTextAlign(gdi::TextAlign::Left);
    // Read only after CaptionFont is selected, since the title is centred by that font's height.
    const int th = dc.GetTextMetrics().height;
    const int right = hasClose ? closeBox.left - 4 : bar.right - 4;
    {
        // Limits the clip to this block: a long title is cut off before the close box, and the box
        // itself can still be painted afterwards.
        const gdi::SavedDC saved(dc);
        dc.IntersectClipRect({x, bar.top, right, bar.bottom});
        dc.TextOut(x, bar.top + (bar.Height() - th) / 2, title);
    }
    if (!hasClose) return;
    Fill(dc, closeBox, kFace);
    if (closePressed)
        Frame(dc, closeBox, kDarkShadow);
    else
        Bevel(dc, closeBox, kLight, kDarkShadow);
    const Color ink = closeEnabled ? kText : kGrayText;
    const int cx = closeBox.left + closeBox.Width() / 2 + (closePressed ? 1 : 0);
    const int cy = closeBox.top + closeBox.Height() / 2 + (closePressed ? 1 : 0);
    const int s = std::min(closeBox.Width(), closeBox.Height()) / 4;
    // Draws both diagonals of the cross at once, each two pixels wide. A box of 16 gives s = 4, so
    // the cross is 9 rows high.
    for (int i = -s; i <= s; ++i) {
        Fill(dc, {cx + i - 1, cy + i, cx + i + 1, cy + i + 1}, ink);
        Fill(dc, {cx + i - 1, cy - i, cx + i + 1, cy - i + 1}, ink);
    }
}

gdi::Font CaptionFont() { return gdi::Font::Create({"Arial", -15, gdi::FW_BOLD, false, false}); }
gdi::Font MessageFont() { return gdi::Font::Create({"Arial", -16, gdi::FW_NORMAL, false, false}); }

}  // namespace ui::style
