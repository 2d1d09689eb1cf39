// The controls of dialogs. Each is a small state machine (its table stands above its class)
// whose look the shared style painter draws. A control redraws its own retained surface as its
// state changes; the screen picks the change up at the next presentation.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/popup.h"
#include "platform/ui/style.h"
#include "platform/ui/wnd.h"

// Class styles (the low word of a control's style), with their Windows values.
inline constexpr DWORD BS_PUSHBUTTON = 0x0;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x3;
inline constexpr DWORD BS_GROUPBOX = 0x7;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
inline constexpr DWORD BS_TYPEMASK = 0xF;
inline constexpr DWORD BS_CENTER = 0x300;
inline constexpr DWORD BS_MULTILINE = 0x2000;
inline constexpr DWORD ES_LEFT = 0x0;
inline constexpr DWORD ES_CENTER = 0x1;
inline constexpr DWORD ES_RIGHT = 0x2;
inline constexpr DWORD ES_AUTOHSCROLL = 0x80;
inline constexpr DWORD ES_READONLY = 0x800;
inline constexpr DWORD SS_LEFT = 0x0;
inline constexpr DWORD SS_CENTER = 0x1;
inline constexpr DWORD SS_RIGHT = 0x2;
inline constexpr DWORD SS_ICON = 0x3;
inline constexpr DWORD SS_TYPEMASK = 0x1F;
inline constexpr DWORD LBS_NOTIFY = 0x1;
inline constexpr DWORD LBS_SORT = 0x2;
inline constexpr DWORD LBS_NOSEL = 0x4000;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x3;
inline constexpr DWORD CBS_SORT = 0x100;

inline constexpr int LB_ERR = -1;
inline constexpr int CB_ERR = -1;

class CDialog;

namespace ui {

class Control : public CWnd {
public:
    // Draws the control now into its own surface.
    void Redraw();

protected:
    virtual void Draw(gdi::DC& dc, const CRect& r) = 0;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    gdi::Color BackgroundColor() const override { return style::kFace; }
    // Sends WM_COMMAND with this control's id and `code` to the parent.
    void Notify(int code);
    bool HasFocus() const { return GetFocus() == this; }
    bool InsideClient(CPoint p) const;
};

// Items of a list box or combo box. Sorted lists insert in case-insensitive order, so "BM10"
// comes before "BM2" and a blank entry comes first.
class ItemList {
public:
    explicit ItemList(bool sorted = false) : sorted_(sorted) {}
    void SetSorted(bool s) { sorted_ = s; }
    int Add(std::string_view text);
    int Insert(int index, std::string_view text);  // -1: at the end
    int Delete(int index);                         // the count left, or -1
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    bool Valid(int i) const { return i >= 0 && i < Count(); }
    const std::string& At(int i) const { return items_[static_cast<size_t>(i)]; }
    // Case-insensitive search starting after `after` and wrapping; -1 when nothing matches.
    int Find(int after, std::string_view text, bool exact) const;

private:
    std::vector<std::string> items_;
    bool sorted_;
};

}  // namespace ui

// ---- Buttons ----------------------------------------------------------------------------------
// Push button, default push button, check box and radio button share one state machine:
//
//   State       | Event                               | Next        | Effect
//   ------------+-------------------------------------+-------------+-----------------------------
//   Idle        | press inside (enabled)              | Pressed     | hold pointer, take focus
//   Pressed     | pointer leaves the button           | PressedOut  | drawn raised again
//   PressedOut  | pointer comes back                  | Pressed     | drawn pressed
//   Pressed     | release                             | Idle        | click
//   PressedOut  | release                             | Idle        | nothing
//   Pressed/Out | WM_CANCELMODE, disabled or hidden   | Idle        | nothing
//   Idle        | Space down (focused)                | KeyPressed  | drawn pressed
//   KeyPressed  | Space up                            | Idle        | click
//   any         | BM_CLICK                            | Idle        | click
//
// A click toggles a check box, checks a radio button and unchecks the rest of its group, and
// then sends BN_CLICKED. A group box has no behaviour; clicks pass through it.
class CButton : public ui::Control {
public:
    enum class State { Idle, Pressed, PressedOut, KeyPressed };

    int GetCheck() const { return checked_; }
    void SetCheck(int check);
    State GetPressState() const { return state_; }
    bool IsPushButton() const;

protected:
    void Draw(gdi::DC& dc, const CRect& r) override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void SetState(State s);
    void Click();
    DWORD Type() const { return GetStyle() & BS_TYPEMASK; }

    State state_ = State::Idle;
    int checked_ = BST_UNCHECKED;
};

// ---- Static text and icons --------------------------------------------------------------------
// No behaviour: text left, centred or right, broken into lines at blanks; or an icon.
class CStatic : public ui::Control {
public:
    HICON SetIcon(HICON icon);
    HICON GetIcon() const { return icon_; }

protected:
    void Draw(gdi::DC& dc, const CRect& r) override;

private:
    HICON icon_ = nullptr;
};

// ---- Edit box ---------------------------------------------------------------------------------
//   State     | Event                                   | Next      | Effect
//   ----------+-----------------------------------------+-----------+-----------------------------
//   Idle      | press (enabled)                         | Selecting | focus; caret to the press
//             |                                         |           | (Shift keeps the anchor)
//   Selecting | pointer moves                           | Selecting | the selection follows it
//   Selecting | release or WM_CANCELMODE                | Idle      |
//   focused   | a character (not read-only)             | same      | replaces the selection;
//             |                                         |           | EN_CHANGE
//   focused   | Backspace or Delete (not read-only)     | same      | removes the selection or
//             |                                         |           | one character; EN_CHANGE
//   focused   | Left, Right, Home, End (Shift extends)  | same      | caret moves
//   focused   | Ctrl+A                                  | same      | selects everything
//   any       | SetWindowText with another text         | same      | caret at the start; EN_CHANGE
// The dialog selects the whole text when Tab brings the focus in.
class CEdit : public ui::Control {
public:
    void SetSel(int start, int end, BOOL noScroll = FALSE);  // end -1: to the end
    void GetSel(int& start, int& end) const;
    void ReplaceSel(std::string_view text, BOOL canUndo = FALSE);
    bool IsReadOnly() const;
    void SetLimitText(int maxChars);  // 0: no limit
    int Caret() const { return caret_; }

protected:
    void Draw(gdi::DC& dc, const CRect& r) override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void KeyDown(int vk);
    void Edit(std::string text, int caret);
    int IndexAt(int x) const;
    int TextX(const gdi::DC& dc, int index) const;
    void KeepCaretVisible(const gdi::DC& dc, const CRect& inner);
    gdi::Rect Inner() const;

    int caret_ = 0;
    int anchor_ = 0;
    int scroll_ = 0;  // pixels of text scrolled out on the left
    int limit_ = 0;
    bool selecting_ = false;
};

// ---- List box ---------------------------------------------------------------------------------
//   State    | Event                                    | Next     | Effect
//   ---------+------------------------------------------+----------+-----------------------------
//   Idle     | press on a row (enabled)                 | Tracking | focus; the row is selected
//   Tracking | pointer over another row                 | Tracking | that row is selected
//   Tracking | release or WM_CANCELMODE                 | Idle     |
//   Idle     | press on a scroll arrow / the track      | Idle     | one row / one page scrolled
//   Idle     | press on the thumb                       | Dragging | hold the pointer
//   Dragging | pointer moves                            | Dragging | the rows follow the thumb
//   Dragging | release                                  | Idle     |
//   focused  | Up, Down, Home, End, Page Up, Page Down  | same     | the selection moves
//   any      | wheel                                    | same     | three rows scrolled
// Every change of the selection by the user sends LBN_SELCHANGE (with LBS_NOTIFY). With
// LBS_NOSEL nothing is ever selected. A scroll bar shows when the rows do not fit.
class CListBox : public ui::Control {
public:
    enum class State { Idle, Tracking, Dragging };

    int AddString(std::string_view text);
    int InsertString(int index, std::string_view text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const { return items_.Count(); }
    int GetCurSel() const { return sel_; }
    int SetCurSel(int index);
    int GetText(int index, CString& text) const;
    int FindString(int after, std::string_view prefix) const;
    int FindStringExact(int after, std::string_view text) const;
    int SelectString(int after, std::string_view prefix);
    int GetTopIndex() const { return first_; }
    int VisibleRows() const;
    bool HasScrollBar() const;
    // The row's rectangle in client coordinates (it may lie outside the box when scrolled out).
    int GetItemRect(int index, CRect* rect) const;

protected:
    void Draw(gdi::DC& dc, const CRect& r) override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int RowHeight() const;
    CRect BarRect() const;
    int RowAt(CPoint p) const;
    void UserSelect(int index);
    void Scroll(int first);
    void Press(CPoint p);

    ui::ItemList items_;
    int sel_ = -1;
    int first_ = 0;
    State state_ = State::Idle;
    int dragOffset_ = 0;
};

// ---- Drop-down list combo box -----------------------------------------------------------------
//   State  | Event                                     | Next   | Effect
//   -------+-------------------------------------------+--------+-------------------------------
//   Closed | press (enabled), F4 or Alt+Down           | Open   | focus; the list pops up over
//          |                                           |        | the dialog; CBN_DROPDOWN
//   Open   | a row is chosen                           | Closed | it is selected; CBN_SELCHANGE
//          |                                           |        | if it changed; CBN_CLOSEUP
//   Open   | press outside the list, Escape, cancel    | Closed | nothing chosen; CBN_CLOSEUP
//   Open   | Up, Down                                  | Open   | the highlighted row moves
//   Open   | Enter                                     | Closed | the highlighted row is chosen
//   Closed | Up, Down, Home, End (focused)             | Closed | the selection moves;
//          |                                           |        | CBN_SELCHANGE
class CComboBox : public ui::Control {
public:
    int AddString(std::string_view text);
    int InsertString(int index, std::string_view text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const { return items_.Count(); }
    int GetCurSel() const { return sel_; }
    int SetCurSel(int index);
    int GetLBText(int index, CString& text) const;
    int FindString(int after, std::string_view prefix) const;
    int FindStringExact(int after, std::string_view text) const;
    int SelectString(int after, std::string_view prefix);
    BOOL GetDroppedState() const { return list_.IsOpen() ? TRUE : FALSE; }
    void ShowDropDown(BOOL show = TRUE);
    // Rows the open list shows at most (from the template's height).
    void SetListRows(int rows) { listRows_ = std::max(1, rows); }
    // Where a row of the open list lies on the screen; empty when the list is closed or the
    // row is scrolled out.
    CRect GetDroppedItemRect(int index) const;

protected:
    void Draw(gdi::DC& dc, const CRect& r) override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void UserSelect(int index);
    void SyncText();
    void ListClosed(int chosen);

    ui::ItemList items_;
    int sel_ = -1;
    int listRows_ = 8;
    ui::PopupList list_;
};
