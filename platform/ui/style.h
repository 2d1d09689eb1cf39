// The one style painter: how every control, caption and menu looks. Controls keep their state
// and ask the painter to draw it; the painter only draws (it never invalidates anything).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/ui/icon.h"

namespace ui::style {

inline constexpr gdi::Color kFace{236, 234, 214};
inline constexpr gdi::Color kText{0, 0, 0};
inline constexpr gdi::Color kGrayText{161, 161, 146};
inline constexpr gdi::Color kWindow{255, 255, 255};
inline constexpr gdi::Color kLight{255, 255, 255};
inline constexpr gdi::Color kShadow{172, 168, 153};
inline constexpr gdi::Color kDarkShadow{113, 111, 100};
inline constexpr gdi::Color kBorder{122, 122, 122};
inline constexpr gdi::Color kSelection{49, 106, 197};
inline constexpr gdi::Color kSelectionText{255, 255, 255};
inline constexpr gdi::Color kCaptionActive{38, 79, 120};
inline constexpr gdi::Color kCaptionInactive{128, 136, 145};

enum class Align { Left, Center, Right };

struct ButtonState {
    bool pressed = false;
    bool focused = false;
    bool isDefault = false;
    bool disabled = false;
};

struct CheckState {
    bool checked = false;
    bool pressed = false;
    bool focused = false;
    bool disabled = false;
    bool radio = false;
    bool multiLine = false;
};

// "&Save" shows as "Save"; "&&" is one ampersand.
std::string StripMnemonic(std::string_view text);
// Lines of `text` broken at blanks (and at '\n') to fit `width` with the DC's font.
std::vector<std::string> WrapText(const gdi::DC& dc, std::string_view text, int width);
// Draws text lines in the rectangle, top-aligned or centred vertically.
void DrawTextLines(gdi::DC& dc, const gdi::Rect& r, const std::vector<std::string>& lines,
                   Align align, bool centreVertically);

// Where the painter puts a control's caption inside the control's rectangle `r`, with the
// control's font selected. Whatever checks that a caption fits measures against these.
gdi::Rect PushButtonTextArea(const gdi::Rect& r, bool isDefault);
gdi::Rect CheckTextArea(const gdi::DC& dc, const gdi::Rect& r);
// A group box's title with the gap cleared on either side of it; empty for no title.
gdi::Rect GroupTitleRect(const gdi::DC& dc, const gdi::Rect& r, std::string_view text,
                         bool centred);

void PushButton(gdi::DC& dc, const gdi::Rect& r, std::string_view text, bool multiLine,
                const ButtonState& s);
void CheckBox(gdi::DC& dc, const gdi::Rect& r, std::string_view text, const CheckState& s);
// The inside of a group box stays kIconTransparent so what lies under it shows.
void GroupBox(gdi::DC& dc, const gdi::Rect& r, std::string_view text, bool centred, bool disabled);
void Label(gdi::DC& dc, const gdi::Rect& r, std::string_view text, Align align, bool disabled);
// The sunken field of edits, lists and combo boxes. Returns the area inside the border.
gdi::Rect Field(gdi::DC& dc, const gdi::Rect& r, bool readOnlyLook);
// A vertical scroll bar over `total` rows of which `page` show, starting at `first`.
void ScrollBar(gdi::DC& dc, const gdi::Rect& r, int first, int page, int total, bool disabled);
gdi::Rect ScrollThumb(const gdi::Rect& r, int first, int page, int total);
void DropButton(gdi::DC& dc, const gdi::Rect& r, bool pressed, bool disabled);
void FocusRect(gdi::DC& dc, const gdi::Rect& r);
void Arrow(gdi::DC& dc, gdi::Point centre, int size, bool up, gdi::Color c);
// A list row: selected rows are highlighted.
void ListRow(gdi::DC& dc, const gdi::Rect& r, std::string_view text, bool selected, bool disabled);
void MenuSeparator(gdi::DC& dc, const gdi::Rect& r);
void Caption(gdi::DC& dc, const gdi::Rect& bar, std::string_view title, bool active, HICON icon,
             const gdi::Rect& closeBox, bool closePressed, bool closeEnabled, bool hasClose);
// Filled disc (or ring) of pixels.
void Disc(gdi::DC& dc, gdi::Point centre, int radius, gdi::Color c);

// The fonts of the framework itself.
gdi::Font CaptionFont();
gdi::Font MessageFont();

}  // namespace ui::style
