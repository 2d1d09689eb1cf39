// The list box and the drop-down list combo box.
#include <algorithm>

#include "platform/ui/controls.h"
#include "platform/ui/internal.h"

namespace {

int FontRowHeight(const gdi::Font& font) {
    // Text metrics need a DC, so a one-pixel surface serves to measure the font; nothing is drawn
    // on it. Six pixels are added as space around the text.
    gdi::Surface probe(1, 1);
    gdi::DC dc(probe);
    dc.SelectFont(font);
    return dc.GetTextMetrics().height + 6;
}

}  // namespace

// ---- CListBox ---------------------------------------------------------------------------------

int CListBox::RowHeight() const { return std::max(1, FontRowHeight(GetFont())); }

// Counts whole rows inside the one-pixel border: with rows of 20, a height of 102 gives 5 and a
// height of 95 gives 4, the rest being a partial row. At least 1 is returned, so paging still
// moves in a very low box.
int CListBox::VisibleRows() const {
    CRect r;
    GetClientRect(&r);
    return std::max(1, (r.Height() - 2) / RowHeight());
}

bool CListBox::HasScrollBar() const { return GetCount() > VisibleRows(); }

// Empty when all the rows fit. Callers rely on that: an empty bar contains no point, and the rows
// then use the full width.
CRect CListBox::BarRect() const {
    CRect r;
    GetClientRect(&r);
    if (!HasScrollBar()) return {};
    return {r.right - 1 - GetSystemMetrics(SM_CXVSCROLL), r.top + 1, r.right - 1, r.bottom - 1};
}

int CListBox::RowAt(CPoint p) const {
    CRect r;
    GetClientRect(&r);
    const CRect bar = BarRect();
    if (!r.Contains(p) || bar.Contains(p)) return -1;
    // With first_ = 4 and rows of 20, p.y = 45 gives 4 + 44 / 20 = 6. The space below the last
    // item gives -1, as do the scroll bar and points outside.
    const int row = first_ + (p.y - 1) / RowHeight();
    return row >= 0 && row < GetCount() ? row : -1;
}

int CListBox::GetItemRect(int index, CRect* rect) const {
    if (!items_.Valid(index)) return LB_ERR;
    CRect r;
    GetClientRect(&r);
    const CRect bar = BarRect();
    // Items scrolled out of view get a rectangle too, outside the client area: index 2 with first_
    // = 5 and rows of 20 starts at -59.
    const int top = 1 + (index - first_) * RowHeight();
    *rect = {1, top, bar.IsEmpty() ? r.right - 1 : bar.left, top + RowHeight()};
    return 0;
}

int CListBox::AddString(std::string_view text) {
    const int i = items_.Add(text);
    // A sorted list may put the text ahead of the selection, which then moves along with its item:
    // selection 2 and a new row at 1 give 3.
    if (sel_ >= i) ++sel_;
    Redraw();
    return i;
}

int CListBox::InsertString(int index, std::string_view text) {
    if (index > GetCount()) return LB_ERR;
    const int i = items_.Insert(index, text);
    if (sel_ >= i) ++sel_;
    Redraw();
    return i;
}

int CListBox::DeleteString(int index) {
    const int left = items_.Delete(index);
    if (left < 0) return LB_ERR;
    if (sel_ == index)
        sel_ = -1;
    else if (sel_ > index)
        --sel_;
    // Fewer items allow less scrolling. With 4 visible rows, going from 10 items to 9 lowers the
    // largest first_ from 6 to 5, so no gap opens at the bottom.
    first_ = std::clamp(first_, 0, std::max(0, GetCount() - VisibleRows()));
    Redraw();
    return left;
}

void CListBox::ResetContent() {
    items_.Clear();
    sel_ = -1;
    first_ = 0;
    Redraw();
}

// Selection by the program: it scrolls the row into view but sends no LBN_SELCHANGE, unlike
// UserSelect. Clearing with -1 also returns LB_ERR, so that value alone does not tell a caller
// that the call was refused.
int CListBox::SetCurSel(int index) {
    if (GetStyle() & LBS_NOSEL) return LB_ERR;
    if (index < -1 || index >= GetCount()) return LB_ERR;
    sel_ = index;
    if (index >= 0) {
        if (index < first_) first_ = index;
        // Scrolls just far enough to make the row the last whole one: index 9 with 4 visible rows
        // gives first_ = 6.
        if (index >= first_ + VisibleRows()) first_ = index - VisibleRows() + 1;
    }
    Redraw();
    return index < 0 ? LB_ERR : index;
}

int CListBox::GetText(int index, CString& text) const {
    if (!items_.Valid(index)) return LB_ERR;
    text = CString(items_.At(index));
    return text.GetLength();
}

int CListBox::FindString(int after, std::string_view prefix) const {
    return items_.Find(after, prefix, false);
}
int CListBox::FindStringExact(int after, std::string_view text) const {
    return items_.Find(after, text, true);
}

int CListBox::SelectString(int after, std::string_view prefix) {
    const int i = FindString(after, prefix);
    return i < 0 ? LB_ERR : SetCurSel(i);
}

void CListBox::Scroll(int first) {
    // Clamping here lets callers pass any row, such as first_ - 1 at the top or a page past the
    // end.
    const int f = std::clamp(first, 0, std::max(0, GetCount() - VisibleRows()));
    if (f == first_) return;
    first_ = f;
    Redraw();
}

// Selection by mouse or keyboard. Choosing the current row again scrolls it into view but reports
// nothing, so dragging within one row sends a single notification.
void CListBox::UserSelect(int index) {
    if ((GetStyle() & LBS_NOSEL) || index < 0 || index >= GetCount()) return;
    if (index < first_) first_ = index;
    if (index >= first_ + VisibleRows()) first_ = index - VisibleRows() + 1;
    if (index == sel_) {
        Redraw();
        return;
    }
    sel_ = index;
    Redraw();
    // Sent last, when the selection and scroll position are settled, because the parent's handler
    // may read or change the list.
    if (GetStyle() & LBS_NOTIFY) Notify(LBN_SELCHANGE);
}

void CListBox::Press(CPoint p) {
    const CRect bar = BarRect();
    if (bar.Contains(p)) {
        const CRect thumb = ui::style::ScrollThumb(bar, first_, VisibleRows(), GetCount());
        // The arrows are square but take at most a third of the bar each, so a low bar keeps some
        // track: 16 wide and 30 high gives arrows of 10.
        const int arrow = std::min(bar.Width(), bar.Height() / 3);
        // Arrows scroll by one row and the track beside the thumb by a page, once per press and
        // without capture. Only the thumb starts a drag.
        if (p.y < bar.top + arrow)
            Scroll(first_ - 1);
        else if (p.y >= bar.bottom - arrow)
            Scroll(first_ + 1);
        else if (thumb.Contains(p)) {
            state_ = State::Dragging;
            // Remembers where the thumb was grabbed, so that it does not jump to the pointer on
            // the first move.
            dragOffset_ = p.y - thumb.top;
            SetCapture();
        } else
            Scroll(p.y < thumb.top ? first_ - VisibleRows() : first_ + VisibleRows());
        return;
    }
    state_ = State::Tracking;
    // The capture is taken before UserSelect, whose notification may run parent code that cancels
    // the tracking.
    SetCapture();
    UserSelect(RowAt(p));
}

LRESULT CListBox::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const CPoint p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
        case WM_CREATE: items_.SetSorted((GetStyle() & LBS_SORT) != 0); break;
        case WM_LBUTTONDOWN:
            if (!IsWindowEnabled()) return 0;
            if (GetFocus() != this) SetFocus();
            Press(p);
            return 0;
        case WM_MOUSEMOVE:
            if (GetCapture() != this) return 0;
            if (state_ == State::Tracking) {
                CRect r;
                GetClientRect(&r);
                // A pointer dragged off the list counts as being at its nearest edge, so the row
                // there is selected. When no row results, the selection stays.
                const CPoint clamped{std::clamp(p.x, 1, std::max(1, r.right - 2)),
                                     std::clamp(p.y, 1, std::max(1, r.bottom - 2))};
                if (const int row = RowAt(clamped); row >= 0) UserSelect(row);
            } else if (state_ == State::Dragging) {
                const CRect bar = BarRect();
                const int arrow = std::min(bar.Width(), bar.Height() / 3);
                const CRect thumb = ui::style::ScrollThumb(bar, first_, VisibleRows(), GetCount());
                // The thumb's travel is scaled to the scroll range. With a bar of 100, arrows of
                // 16 and a thumb of 20 the track is 48; for 30 items and 6 visible rows, a thumb
                // 24 below the arrow gives 24 * 24 / 48 = row 12. A track of zero or less is
                // skipped, which also avoids dividing by zero.
                const int track = bar.Height() - 2 * arrow - thumb.Height();
                if (track > 0)
                    Scroll((p.y - dragOffset_ - bar.top - arrow) * (GetCount() - VisibleRows()) /
                           track);
            }
            return 0;
        case WM_LBUTTONUP:
        case WM_CANCELMODE:
            // The capture may already belong to another window, so it is released only when this
            // list holds it.
            if (GetCapture() == this) ReleaseCapture();
            state_ = State::Idle;
            return 0;
        case WM_MOUSEWHEEL:
            // The cast restores the sign of the high word. Division comes first, so whole notches
            // of 120 count, three rows each, and a turn of 60 does nothing. Turning up lowers
            // first_.
            Scroll(first_ - static_cast<int16_t>(HIWORD(wParam)) / 120 * 3);
            return 0;
        case WM_KEYDOWN: {
            const int page = VisibleRows();
            // Without selection the keys move the top row instead. With no row selected yet, Down
            // goes from -1 to 0, and Up is clamped to 0.
            const int cur = (GetStyle() & LBS_NOSEL) ? first_ : sel_;
            int next = cur;
            switch (wParam) {
                case VK_UP: next = cur - 1; break;
                case VK_DOWN: next = cur + 1; break;
                case VK_HOME: next = 0; break;
                case VK_END: next = GetCount() - 1; break;
                case VK_PRIOR: next = cur - page; break;
                case VK_NEXT: next = cur + page; break;
                default: return 0;
            }
            // An empty list gives 0, which UserSelect rejects and Scroll clamps to no movement.
            next = std::clamp(next, 0, std::max(0, GetCount() - 1));
            if (GetStyle() & LBS_NOSEL)
                Scroll(next);
            else
                UserSelect(next);
            return 0;
        }
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        default: break;
    }
    return Control::HandleMessage(message, wParam, lParam);
}

void CListBox::Draw(gdi::DC& dc, const CRect& r) {
    const bool disabled = !IsWindowEnabled();
    const gdi::Rect in = ui::style::Field(dc, r, false);
    const CRect bar = BarRect();
    const int right = bar.IsEmpty() ? in.right : bar.left;
    const int rh = RowHeight();
    const bool nosel = (GetStyle() & LBS_NOSEL) != 0;
    {
        const gdi::SavedDC saved(dc);
        dc.IntersectClipRect({in.left, in.top, right, in.bottom});
        // One row beyond the whole ones is drawn for the partial row at the bottom; the clip cuts
        // it off at the border.
        for (int i = 0; i < VisibleRows() + 1; ++i) {
            const int idx = first_ + i;
            if (idx >= GetCount()) break;
            const CRect row{in.left, in.top + i * rh, right, in.top + (i + 1) * rh};
            ui::style::ListRow(dc, row, items_.At(idx), !nosel && idx == sel_, disabled);
        }
        if (HasFocus() && !nosel) {
            // With no selection, or one scrolled off the top, the focus frame goes to the first
            // visible row. A selection below the view gets no frame.
            const int focusRow = sel_ >= first_ ? sel_ - first_ : 0;
            if (focusRow < VisibleRows()) {
                ui::style::FocusRect(
                    dc, {in.left, in.top + focusRow * rh, right, in.top + (focusRow + 1) * rh});
            }
        }
    }
    if (!bar.IsEmpty()) ui::style::ScrollBar(dc, bar, first_, VisibleRows(), GetCount(), disabled);
}

// ---- CComboBox --------------------------------------------------------------------------------

int CComboBox::AddString(std::string_view text) {
    const int i = items_.Add(text);
    if (sel_ >= i) ++sel_;
    SyncText();
    return i;
}

int CComboBox::InsertString(int index, std::string_view text) {
    if (index > GetCount()) return CB_ERR;
    const int i = items_.Insert(index, text);
    if (sel_ >= i) ++sel_;
    SyncText();
    return i;
}

int CComboBox::DeleteString(int index) {
    const int left = items_.Delete(index);
    if (left < 0) return CB_ERR;
    if (sel_ == index)
        sel_ = -1;
    else if (sel_ > index)
        --sel_;
    // Deleting the selected item leaves no selection, and this then empties the window text.
    SyncText();
    return left;
}

void CComboBox::ResetContent() {
    // The open list shows rows copied when it dropped down, so it is closed before the items they
    // stand for are removed.
    if (list_.IsOpen()) list_.Close(-1);
    items_.Clear();
    sel_ = -1;
    SyncText();
}

// Selection by the program sends no CBN_SELCHANGE. As in the list box, clearing with -1 returns
// CB_ERR although it takes effect.
int CComboBox::SetCurSel(int index) {
    if (index < -1 || index >= GetCount()) return CB_ERR;
    sel_ = index;
    SyncText();
    return index < 0 ? CB_ERR : index;
}

int CComboBox::GetLBText(int index, CString& text) const {
    if (!items_.Valid(index)) return CB_ERR;
    text = CString(items_.At(index));
    return text.GetLength();
}

int CComboBox::FindString(int after, std::string_view prefix) const {
    return items_.Find(after, prefix, false);
}
int CComboBox::FindStringExact(int after, std::string_view text) const {
    return items_.Find(after, text, true);
}

int CComboBox::SelectString(int after, std::string_view prefix) {
    const int i = FindString(after, prefix);
    return i < 0 ? CB_ERR : SetCurSel(i);
}

// The window text of a drop-down list is the selected row's text.
void CComboBox::SyncText() {
    // Must follow each change to the items or the selection, since Draw shows the window text and
    // not the item itself.
    ui::detail::D(this).text = items_.Valid(sel_) ? items_.At(sel_) : std::string();
    Redraw();
}

void CComboBox::UserSelect(int index) {
    if (index < 0 || index >= GetCount() || index == sel_) return;
    sel_ = index;
    // The text is updated before the parent hears of the change, so its handler reads the new one.
    SyncText();
    Notify(CBN_SELCHANGE);
}

CRect CComboBox::GetDroppedItemRect(int index) const { return list_.RowScreenRect(index); }

void CComboBox::ShowDropDown(BOOL show) {
    if (!show) {
        if (list_.IsOpen()) list_.Close(-1);
        return;
    }
    if (list_.IsOpen() || !IsWindowEnabled()) return;
    // Sent before the rows are copied, so a parent that fills the combo box in its handler sees
    // the new items in the list.
    Notify(CBN_DROPDOWN);
    std::vector<ui::PopupList::Item> rows;
    for (int i = 0; i < GetCount(); ++i) rows.push_back({items_.At(i), false, true});
    CRect anchor;
    GetWindowRect(&anchor);
    list_.Open(GetTopLevelParent(), anchor, std::move(rows), sel_, listRows_, GetFont(),
               [this](int chosen) { ListClosed(chosen); });
    Redraw();
}

// A choice is reported before CBN_CLOSEUP, so the selection is final when that arrives. A negative
// row means that the list was dismissed, and the selection stays.
void CComboBox::ListClosed(int chosen) {
    if (chosen >= 0) UserSelect(chosen);
    Redraw();
    Notify(CBN_CLOSEUP);
}

LRESULT CComboBox::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: items_.SetSorted((GetStyle() & CBS_SORT) != 0); break;
        case WM_LBUTTONDOWN:
            if (!IsWindowEnabled()) return 0;
            if (GetFocus() != this) SetFocus();
            ShowDropDown(!list_.IsOpen());
            return 0;
        case WM_CANCELMODE:
            if (list_.IsOpen()) list_.Close(-1);
            return 0;
        case WM_KILLFOCUS:
            if (list_.IsOpen()) list_.Close(-1);
            break;
        case WM_KEYDOWN: {
            const bool alt = GetKeyState(VK_MENU) < 0;
            // While the list is open the arrows move only its highlight; the combo box's selection
            // changes once Return closes the list with that row. Other keys are swallowed.
            if (list_.IsOpen()) {
                if (wParam == VK_UP) list_.MoveSelection(-1);
                if (wParam == VK_DOWN) list_.MoveSelection(1);
                if (wParam == VK_RETURN) list_.Close(list_.Selected());
                if (wParam == VK_ESCAPE || wParam == VK_F4) list_.Close(-1);
                return 0;
            }
            if (wParam == VK_F4 || (alt && wParam == VK_DOWN)) {
                ShowDropDown(TRUE);
                return 0;
            }
            // On a closed list the keys select directly. From no selection, Up and Down both reach
            // row 0. When there are no items, UserSelect rejects the results, 0 and -1 alike.
            if (wParam == VK_UP) UserSelect(std::max(0, sel_ - 1));
            if (wParam == VK_DOWN) UserSelect(std::min(GetCount() - 1, sel_ + 1));
            if (wParam == VK_HOME) UserSelect(0);
            if (wParam == VK_END) UserSelect(GetCount() - 1);
            return 0;
        }
        // An open list asks for all keys, so that Return and Escape close it instead of pressing
        // the dialog's buttons.
        case WM_GETDLGCODE: return list_.IsOpen() ? DLGC_WANTALLKEYS : DLGC_WANTARROWS;
        default: break;
    }
    return Control::HandleMessage(message, wParam, lParam);
}

void CComboBox::Draw(gdi::DC& dc, const CRect& r) {
    const bool disabled = !IsWindowEnabled();
    const gdi::Rect in = ui::style::Field(dc, r, disabled);
    // The button is no wider than the field is high, so it does not stretch sideways in a low
    // combo box.
    const int bw = std::min(in.Height(), GetSystemMetrics(SM_CXVSCROLL) + 4);
    const CRect button{in.right - bw, in.top, in.right, in.bottom};
    ui::style::DropButton(dc, button, list_.IsOpen(), disabled);
    const CRect text{in.left + 1, in.top + 1, button.left - 1, in.bottom - 1};
    // The highlight is left off while the list is open, since the open list shows its own
    // selection.
    const bool focused = HasFocus() && !list_.IsOpen();
    if (focused) dc.FillRect(text, gdi::Brush::Solid(ui::style::kSelection));
    dc.SetTextColor(disabled  ? ui::style::kGrayText
                    : focused ? ui::style::kSelectionText
                              : ui::style::kText);
    {
        const gdi::SavedDC saved(dc);
        dc.IntersectClipRect(text);
        ui::style::DrawTextLines(dc, {text.left + 3, text.top, text.right, text.bottom},
                                 {WindowText()}, ui::style::Align::Left, true);
    }
    if (focused) ui::style::FocusRect(dc, text);
}
