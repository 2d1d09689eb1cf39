// The single-line edit box.
#include <algorithm>

#include "platform/ui/controls.h"
#include "platform/ui/internal.h"

namespace {
// Holds a line of text with a selection between anchor_ and caret_, and turns keys, mouse and
// messages into changes of those. Typed and deleted text goes through Edit, which stores it,
// places the caret and sends EN_CHANGE; WM_SETTEXT does the same work itself and puts the caret at
// 0. TextX maps an index to a pixel and IndexAt searches it for the reverse, so drawing and hit
// testing agree. Both depend on scroll_, which Draw updates before it paints.
constexpr int kPad = 3;  // pixels between the border and the text
}

gdi::Rect CEdit::Inner() const {
    CRect r;
    GetClientRect(&r);
    // One pixel of border on each side, plus the padding left and right only: a client width of
    // 100 gives text from 4 to 96.
    return {r.left + 1 + kPad, r.top + 1, r.right - 1 - kPad, r.bottom - 1};
}

bool CEdit::IsReadOnly() const { return (GetStyle() & ES_READONLY) != 0; }

// Zero or less means no limit. Text already present is not shortened.
void CEdit::SetLimitText(int maxChars) { limit_ = std::max(0, maxChars); }

void CEdit::SetSel(int start, int end, BOOL) {
    const int n = GetWindowTextLength();
    // A negative start drops the selection where the caret stands. Otherwise a negative end means
    // the end of the text, so 0 and -1 select everything.
    if (start < 0) {
        caret_ = anchor_ = std::clamp(caret_, 0, n);
        Redraw();
        return;
    }
    // The order is kept: SetSel(5, 2) puts the anchor at 5 and the caret at 2, and GetSel reports
    // 2 to 5.
    anchor_ = std::clamp(start, 0, n);
    caret_ = end < 0 ? n : std::clamp(end, 0, n);
    Redraw();
}

void CEdit::GetSel(int& start, int& end) const {
    start = std::min(anchor_, caret_);
    end = std::max(anchor_, caret_);
}

void CEdit::ReplaceSel(std::string_view text, BOOL) {
    int a = 0, b = 0;
    GetSel(a, b);
    std::string t = WindowText();
    std::string insert(text);
    if (limit_ > 0) {
        // The selected part is about to go, so it does not count against the limit. With a limit
        // of 5, 4 characters and 1 selected, room is 5 - (4 - 1) = 2. Excess input is cut off, and
        // with no room the selection is still removed.
        const int room = limit_ - (static_cast<int>(t.size()) - (b - a));
        insert = insert.substr(0, static_cast<size_t>(std::max(0, room)));
    }
    t.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), insert);
    Edit(std::move(t), a + static_cast<int>(insert.size()));
}

// A change made by the user: the text, the caret, and EN_CHANGE when the text differs.
void CEdit::Edit(std::string text, int caret) {
    // Compared before the move below empties text. The new text and caret are stored before
    // EN_CHANGE goes out, so a handler already reads the new state. The caller must pass a caret
    // within the new text.
    const bool changed = text != WindowText();
    ui::detail::D(this).text = std::move(text);
    caret_ = anchor_ = caret;
    Redraw();
    if (changed) Notify(EN_CHANGE);
}

int CEdit::TextX(const gdi::DC& dc, int index) const {
    const std::string& t = WindowText();
    const gdi::Rect in = Inner();
    const int full = dc.GetTextExtent(t).cx;
    int x0 = in.left - scroll_;
    // Alignment applies only while the text fits; longer text is placed by scroll_ alone. Centred
    // text 40 wide in a space of 92 starting at 4 begins at 4 + 26 = 30.
    if (full <= in.Width()) {
        const DWORD align = GetStyle() & 0x3;
        if (align == ES_CENTER) x0 = in.left + (in.Width() - full) / 2;
        if (align == ES_RIGHT) x0 = in.right - full;
    }
    const size_t n = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(t.size())));
    return x0 + dc.GetTextExtent(std::string_view(t).substr(0, n)).cx;
}

int CEdit::IndexAt(int x) const {
    gdi::Surface probe(1, 1);
    gdi::DC dc(probe);
    dc.SelectFont(GetFont());
    const int n = GetWindowTextLength();
    int best = 0, bestDist = INT32_MAX;
    for (int i = 0; i <= n; ++i) {
        const int d = std::abs(TextX(dc, i) - x);
        // Finds the gap between characters nearest to x, so a click on the right half of a
        // character lands after it. The strict comparison keeps the lower index on a tie.
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

void CEdit::KeepCaretVisible(const gdi::DC& dc, const CRect& in) {
    const int full = dc.GetTextExtent(WindowText()).cx;
    if (full <= in.Width()) {
        scroll_ = 0;
        return;
    }
    const int x = TextX(dc, caret_);
    // Scrolls just far enough: with edges 4 and 96, a caret at -6 lowers scroll_ by 10 and lands
    // on 4, and one at 100 raises it by 5 and lands on 95.
    if (x < in.left) scroll_ -= in.left - x;
    if (x >= in.right) scroll_ += x - in.right + 1;
    // The extra 1 lets a caret after the last character stand on the last visible pixel column.
    scroll_ = std::clamp(scroll_, 0, std::max(0, full - in.Width() + 1));
}

void CEdit::Draw(gdi::DC& dc, const CRect& r) {
    const bool disabled = !IsWindowEnabled();
    ui::style::Field(dc, r, IsReadOnly() || disabled);
    const gdi::Rect in = Inner();
    // Must come before any TextX call, since those positions include scroll_.
    KeepCaretVisible(dc, in);
    const std::string& t = WindowText();
    const int th = dc.GetTextMetrics().height;
    const int y = in.top + (in.Height() - th) / 2;
    const gdi::SavedDC saved(dc);
    dc.IntersectClipRect(in);
    dc.SetBkMode(gdi::BkMode::Transparent);
    dc.SetTextAlign(gdi::TextAlign::Left);
    dc.SetTextColor(disabled ? ui::style::kGrayText : ui::style::kText);
    dc.TextOut(TextX(dc, 0), y, t);
    int a = 0, b = 0;
    GetSel(a, b);
    const bool focused = HasFocus();
    // The selected part is painted a second time over the plain text. Without the focus the
    // selection is kept but not shown.
    if (focused && a != b) {
        const int x0 = TextX(dc, a), x1 = TextX(dc, b);
        dc.FillRect({x0, y, x1, y + th}, gdi::Brush::Solid(ui::style::kSelection));
        dc.SetTextColor(ui::style::kSelectionText);
        dc.TextOut(x0, y,
                   std::string_view(t).substr(static_cast<size_t>(a), static_cast<size_t>(b - a)));
    }
    if (focused && !disabled) {
        const int x = TextX(dc, caret_);
        dc.FillRect({x, y, x + 2, y + th}, gdi::Brush::Solid(ui::style::kText));
    }
}

void CEdit::KeyDown(int vk) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const int n = GetWindowTextLength();
    int a = 0, b = 0;
    GetSel(a, b);
    const auto moveTo = [&](int pos) {
        caret_ = std::clamp(pos, 0, n);
        // With Shift held the anchor stays, which extends or shrinks the selection.
        if (!shift) anchor_ = caret_;
        Redraw();
    };
    switch (vk) {
        // Without Shift a selection collapses to its left edge instead of stepping: with 2 to 5
        // selected, Left goes to 2. Right does the same with the right edge.
        case VK_LEFT: moveTo(!shift && a != b ? a : caret_ - 1); return;
        case VK_RIGHT: moveTo(!shift && a != b ? b : caret_ + 1); return;
        case VK_HOME: moveTo(0); return;
        case VK_END: moveTo(n); return;
        case 'A':
            if (ctrl) SetSel(0, -1);
            return;
        case VK_BACK:
        case VK_DELETE: {
            if (IsReadOnly()) return;
            std::string t = WindowText();
            // Either key removes a selection as a whole; otherwise one char before or after the
            // caret goes, and at the ends of the text nothing happens.
            if (a != b) {
                t.erase(static_cast<size_t>(a), static_cast<size_t>(b - a));
                Edit(std::move(t), a);
            } else if (vk == VK_BACK && caret_ > 0) {
                t.erase(static_cast<size_t>(caret_ - 1), 1);
                Edit(std::move(t), caret_ - 1);
            } else if (vk == VK_DELETE && caret_ < n) {
                t.erase(static_cast<size_t>(caret_), 1);
                Edit(std::move(t), caret_);
            }
            return;
        }
        default: return;
    }
}

LRESULT CEdit::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const CPoint p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
        case WM_LBUTTONDOWN: {
            if (!IsWindowEnabled()) return 0;
            if (GetFocus() != this) SetFocus();
            SetCapture();
            selecting_ = true;
            caret_ = IndexAt(p.x);
            // A Shift click keeps the old anchor and so extends the selection to the clicked
            // position.
            if (!(wParam & MK_SHIFT)) anchor_ = caret_;
            Redraw();
            return 0;
        }
        case WM_MOUSEMOVE:
            if (selecting_ && GetCapture() == this) {
                caret_ = IndexAt(p.x);
                Redraw();
            }
            return 0;
        case WM_LBUTTONUP:
        case WM_CANCELMODE:
            if (GetCapture() == this) ReleaseCapture();
            selecting_ = false;
            return 0;
        case WM_KEYDOWN: KeyDown(static_cast<int>(wParam)); return 0;
        case WM_CHAR: {
            const auto c = static_cast<char>(wParam);
            // Control characters are dropped because Backspace and the like are handled in
            // KeyDown. The unsigned cast matters where char is signed: 0xE9 would otherwise count
            // as negative and be refused.
            if (IsReadOnly() || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return 0;
            ReplaceSel(std::string_view(&c, 1));
            return 0;
        }
        case WM_SETTEXT: {
            // lParam points to a std::string, not to a C string. Neither the length limit nor the
            // read-only style applies to text set this way.
            const std::string& next = *reinterpret_cast<const std::string*>(lParam);
            const bool changed = next != WindowText();
            ui::detail::D(this).text = next;
            caret_ = anchor_ = 0;
            scroll_ = 0;
            Redraw();
            if (changed) Notify(EN_CHANGE);
            return TRUE;
        }
        case WM_SETFOCUS:
            Redraw();
            Notify(EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            // Losing the focus ends a drag, but anchor and caret stay, so the selection shows
            // again when the focus returns.
            selecting_ = false;
            Redraw();
            Notify(EN_KILLFOCUS);
            return 0;
        case EM_SETSEL:
            SetSel(static_cast<int>(static_cast<intptr_t>(wParam)), static_cast<int>(lParam));
            return 0;
        case EM_GETSEL: {
            int a = 0, b = 0;
            GetSel(a, b);
            // Start goes in the low 16 bits and end in the high 16.
            return MAKELPARAM(a, b);
        }
        // DLGC_WANTTAB is left out, so Tab still leaves the box for the next control in the
        // dialog.
        case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
        default: return Control::HandleMessage(message, wParam, lParam);
    }
}
