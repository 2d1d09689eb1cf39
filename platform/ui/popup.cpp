/*
 * Runs a captured popup list from opening to one final answer. Opening measures the font, sizes
 * and places the window, then takes the capture, so presses outside the list arrive here too.
 * Pointer, wheel and keyboard movement change the selected row or the first visible row and redraw
 * at once. Closing by a choice, an outside press or a cancel goes through one routine, which
 * destroys the window before it reports the result. Row geometry rests on the row height and
 * visible row count fixed at opening.
 */
#include "platform/ui/popup.h"

#include <algorithm>

#include "platform/ui/internal.h"
#include "platform/ui/style.h"

namespace ui {

namespace {
constexpr int kBar = 20;  // scroll bar width
}

void PopupList::Open(CWnd* owner, const CRect& anchor, std::vector<Item> items, int selected,
                     int maxRows, const gdi::Font& font, Done done) {
    // Reopening first ends the old session, so its callback gets -1 before the items and callback
    // are replaced.
    if (IsCreated()) Close(-1);
    items_ = std::move(items);
    selected_ = selected;
    done_ = std::move(done);
    {
        // The window's height depends on the row height, so the font is measured on a throwaway
        // surface before the window exists.
        gdi::Surface probe(1, 1);
        gdi::DC dc(probe);
        dc.SelectFont(font);
        rowHeight_ = dc.GetTextMetrics().height + 8;
    }
    const int count = static_cast<int>(items_.size());
    // An empty list still gets one blank row; 30 items with maxRows 8 give 8 rows.
    rows_ = std::clamp(std::min(count, maxRows), 1, std::max(1, count));
    const gdi::Size screen = detail::Sys().screenSize;
    const int h = rows_ * rowHeight_ + 2;
    int y = anchor.bottom;
    // The list flips above only if it fits there; otherwise it stays below, even if cut off. With
    // a screen 768 high, an anchor from 700 to 720 and h 162, 882 is too low, so y becomes 538.
    if (y + h > screen.cy && anchor.top - h >= 0) y = anchor.top - h;
    // Puts the selected row last in view where possible: row 12 with 8 rows visible gives first_
    // 5. A selection of -1 starts at the top.
    first_ = std::clamp(selected_ - rows_ + 1, 0, std::max(0, count - rows_));
    SetFont(font, FALSE);
    CreateEx(WS_POPUP | WS_BORDER, "", {anchor.left, y, anchor.right, y + h}, owner);
    SetWindowPos(&wndTopMost, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    SetCapture();
    Draw();
}

void PopupList::Close(int chosen) {
    if (!IsCreated()) return;
    if (GetCapture() == this) ReleaseCapture();
    DestroyWindow();
    // The callback is moved out before it runs, so it can call Open again without its new done_
    // being cleared here. By then IsOpen is already false.
    Done done = std::move(done_);
    done_ = nullptr;
    if (done) done(chosen);
}

void PopupList::MoveSelection(int delta) {
    const int count = static_cast<int>(items_.size());
    int s = selected_;
    // Steps on until an enabled row or either end is reached: from row 2 with row 3 a separator, a
    // delta of 1 lands on 4. The guard bounds the search.
    for (int guard = 0; guard < count; ++guard) {
        s = std::clamp(s + delta, 0, count - 1);
        if (!items_[static_cast<size_t>(s)].separator && items_[static_cast<size_t>(s)].enabled)
            break;
        if (s == 0 || s == count - 1) break;
    }
    if (s >= 0 && s < count && !items_[static_cast<size_t>(s)].separator) selected_ = s;
    // Scrolls just far enough to show the selection: with 8 rows from 0, selecting row 8 makes
    // first_ 1.
    if (selected_ < first_) first_ = selected_;
    if (selected_ >= first_ + rows_) first_ = selected_ - rows_ + 1;
    Draw();
}

// Separators and disabled rows are returned as well, so a caller that acts on the row must check
// it.
int PopupList::RowAt(CPoint p) const {
    CRect c;
    GetClientRect(&c);
    if (!c.Contains(p) || OnScrollBar(p)) return -1;
    const int row = first_ + p.y / std::max(1, rowHeight_);
    return row < static_cast<int>(items_.size()) ? row : -1;
}

bool PopupList::OnScrollBar(CPoint p) const {
    CRect c;
    GetClientRect(&c);
    // Tests only the horizontal position; callers first make sure that the point lies in the
    // client area.
    return static_cast<int>(items_.size()) > rows_ && p.x >= c.right - kBar;
}

CRect PopupList::RowScreenRect(int index) const {
    if (!IsCreated() || index < first_ || index >= first_ + rows_) return {};
    CRect c;
    GetClientRect(&c);
    const int right = static_cast<int>(items_.size()) > rows_ ? c.right - kBar : c.right;
    CRect r{0, (index - first_) * rowHeight_, right, (index - first_ + 1) * rowHeight_};
    ClientToScreen(&r);
    return r;
}

void PopupList::ScrollTo(int first) {
    // The inner max keeps the upper bound at 0 for an empty list, where the count less rows_ is
    // -1.
    first_ = std::clamp(first, 0, std::max(0, static_cast<int>(items_.size()) - rows_));
    Draw();
}

void PopupList::Draw() {
    if (!IsCreated()) return;
    CRect c;
    GetClientRect(&c);
    gdi::DC dc(ClientSurface());
    dc.SetClipRect(c);
    dc.SelectFont(GetFont());
    dc.FillRect(c, gdi::Brush::Solid(style::kWindow));
    const bool scroll = static_cast<int>(items_.size()) > rows_;
    const int right = scroll ? c.right - kBar : c.right;
    for (int i = 0; i < rows_; ++i) {
        const int idx = first_ + i;
        if (idx >= static_cast<int>(items_.size())) break;
        const Item& it = items_[static_cast<size_t>(idx)];
        const CRect row{0, i * rowHeight_, right, (i + 1) * rowHeight_};
        if (it.separator) {
            dc.FillRect(row, gdi::Brush::Solid(style::kWindow));
            style::MenuSeparator(dc, row);
        } else {
            style::ListRow(dc, row, style::StripMnemonic(it.text), idx == selected_, !it.enabled);
        }
    }
    if (scroll) {
        style::ScrollBar(dc, {right, 0, c.right, c.bottom}, first_, rows_,
                         static_cast<int>(items_.size()), false);
    }
}

LRESULT PopupList::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Under capture the pointer can be left of or above the list, so the coordinates must be read
    // as signed.
    const CPoint p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    CRect c;
    GetClientRect(&c);
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(&ps);
            Draw();
            return 0;
        }
        // Draw fills the whole client area itself, so no separate erase is needed.
        case WM_ERASEBKGND: return 1;
        case WM_LBUTTONDOWN:
            if (!c.Contains(p)) {
                Close(-1);
                return 0;
            }
            if (OnScrollBar(p)) {
                const CRect bar{c.right - kBar, 0, c.right, c.bottom};
                const int count = static_cast<int>(items_.size());
                const CRect thumb = style::ScrollThumb(bar, first_, rows_, count);
                const int arrow = std::min(bar.Width(), bar.Height() / 3);
                if (p.y < arrow)
                    ScrollTo(first_ - 1);
                else if (p.y >= bar.bottom - arrow)
                    ScrollTo(first_ + 1);
                else if (thumb.Contains(p)) {
                    dragThumb_ = true;
                    // Remembers where the thumb was gripped, so that it does not jump to the
                    // pointer on the first move.
                    dragOffset_ = p.y - thumb.top;
                } else
                    ScrollTo(p.y < thumb.top ? first_ - rows_ : first_ + rows_);
                return 0;
            }
            if (const int row = RowAt(p); row >= 0) {
                selected_ = row;
                Draw();
            }
            return 0;
        case WM_MOUSEMOVE:
            if (dragThumb_) {
                const CRect bar{c.right - kBar, 0, c.right, c.bottom};
                const int arrow = std::min(bar.Width(), bar.Height() / 3);
                const int count = static_cast<int>(items_.size());
                const CRect thumb = style::ScrollThumb(bar, first_, rows_, count);
                const int track = bar.Height() - 2 * arrow - thumb.Height();
                // Maps thumb travel to rows: 30 items, 8 visible, a track of 80 and a thumb 40
                // below its top stop give 40 * 22 / 80 = 11. ScrollTo clamps overshoot.
                if (track > 0) ScrollTo((p.y - dragOffset_ - arrow) * (count - rows_) / track);
            } else if (const int row = RowAt(p);
                       row >= 0 && (wParam & MK_LBUTTON) && row != selected_) {
                selected_ = row;
                Draw();
            }
            return 0;
        case WM_LBUTTONUP: {
            if (dragThumb_) {
                // The release that ends a drag chooses nothing, even over a row.
                dragThumb_ = false;
                return 0;
            }
            const int row = RowAt(p);
            if (row < 0) return 0;
            const Item& it = items_[static_cast<size_t>(row)];
            // The choice falls on release, so the user can slide to another row first. Releasing
            // on a separator or disabled row leaves the list open.
            if (!it.separator && it.enabled) Close(row);
            return 0;
        }
        case WM_MOUSEWHEEL:
            // The high word is signed: 0xFF88 is -120, one notch towards the user, and moves down
            // 3 rows. Deltas smaller than 120 divide to 0.
            ScrollTo(first_ - static_cast<int16_t>(HIWORD(wParam)) / 120 * 3);
            return 0;
        case WM_CANCELMODE: Close(-1); return 0;
        default: return CWnd::HandleMessage(message, wParam, lParam);
    }
}

}  // namespace ui
