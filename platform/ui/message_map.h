// Message maps: a table per dialog class that binds control ids with notification codes, and
// window messages, to member functions. The class returns its table from GetMessageMap:
//
//   const ui::MessageMap* CSetupDlg::GetMessageMap() const {
//       static const ui::MessageMap map{
//           ui::OnCommand(IDC_PLUS, &CSetupDlg::OnPlus),
//           ui::OnNotify(IDC_STROKES, EN_CHANGE, &CSetupDlg::OnStrokesChanged),
//           ui::OnMessage(WM_PAINT, &CSetupDlg::OnPaint),
//           ui::OnSysCommand(&CSetupDlg::OnSysCommand),
//       };
//       return &map;
//   }
//
// A class derived from another mapped class passes the base map first:
// ui::MessageMap map{CBaseDlg::BaseMap(), {...}} or simply lists every entry again.
// Entries are searched in order; the first match handles the message.
#pragma once

#include <functional>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "platform/ui/icon.h"
#include "platform/ui/winapi.h"

namespace ui {

class MessageMap {
public:
    using Handler = std::function<LRESULT(CWnd*, WPARAM, LPARAM)>;
    struct Entry {
        UINT message = 0;
        int id = 0;    // WM_COMMAND: the control or command id
        int code = 0;  // WM_COMMAND: the notification code
        bool anyCode = false;
        Handler call;
    };

    MessageMap(std::initializer_list<Entry> entries) : entries_(entries) {}
    MessageMap(const MessageMap* base, std::initializer_list<Entry> entries)
        : entries_(entries), base_(base) {}

    // Calls the matching handler. Returns false when nothing in the map (or its base) matches.
    bool Dispatch(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) const;

private:
    std::vector<Entry> entries_;
    const MessageMap* base_ = nullptr;
};

template <class T>
T* MapTarget(CWnd* w) {
    static_assert(std::is_base_of_v<CWnd, T>, "message maps bind members of window classes");
    return static_cast<T*>(w);
}

// A command from a menu or a button click (BN_CLICKED).
template <class T>
MessageMap::Entry OnCommand(int id, void (T::*fn)()) {
    return {WM_COMMAND, id, BN_CLICKED, false, [fn](CWnd* w, WPARAM, LPARAM) -> LRESULT {
                (MapTarget<T>(w)->*fn)();
                return 0;
            }};
}

// A control's notification: EN_CHANGE, LBN_SELCHANGE, CBN_SELCHANGE, ...
template <class T>
MessageMap::Entry OnNotify(int id, int code, void (T::*fn)()) {
    return {WM_COMMAND, id, code, false, [fn](CWnd* w, WPARAM, LPARAM) -> LRESULT {
                (MapTarget<T>(w)->*fn)();
                return 0;
            }};
}

template <class T>
MessageMap::Entry OnMessage(UINT message, void (T::*fn)()) {
    return {message, 0, 0, true, [fn](CWnd* w, WPARAM, LPARAM) -> LRESULT {
                (MapTarget<T>(w)->*fn)();
                return 0;
            }};
}

template <class T>
MessageMap::Entry OnMessage(UINT message, LRESULT (T::*fn)(WPARAM, LPARAM)) {
    return {message, 0, 0, true, [fn](CWnd* w, WPARAM wp, LPARAM lp) -> LRESULT {
                return (MapTarget<T>(w)->*fn)(wp, lp);
            }};
}

// WM_SYSCOMMAND: handler(command id, lParam).
template <class T>
MessageMap::Entry OnSysCommand(void (T::*fn)(UINT, LPARAM)) {
    return {WM_SYSCOMMAND, 0, 0, true, [fn](CWnd* w, WPARAM wp, LPARAM lp) -> LRESULT {
                (MapTarget<T>(w)->*fn)(static_cast<UINT>(wp), lp);
                return 0;
            }};
}

// WM_QUERYDRAGICON: the icon shown while a minimised window is dragged.
template <class T>
MessageMap::Entry OnQueryDragIcon(HICON (T::*fn)()) {
    return {WM_QUERYDRAGICON, 0, 0, true, [fn](CWnd* w, WPARAM, LPARAM) -> LRESULT {
                return reinterpret_cast<LRESULT>((MapTarget<T>(w)->*fn)());
            }};
}

}  // namespace ui
