// CWnd: a window of the window system, top-level (with a caption bar, a close box and a system
// menu) or a child control inside one. Windows are created and destroyed by the program on the
// one user-interface thread; messages reach them through WindowProc, which consults the class's
// message map first and then the framework's own handling.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/ui/cstring.h"
#include "platform/ui/icon.h"
#include "platform/ui/message_map.h"
#include "platform/ui/winapi.h"

namespace ui::detail {
struct WindowData;
struct Access;
}  // namespace ui::detail

// A window's menu; only the system menu exists. Items appended by the program send
// WM_SYSCOMMAND with their id when chosen.
class CMenu {
public:
    struct Item {
        UINT id = 0;
        std::string text;
        UINT flags = MF_STRING;
    };
    BOOL AppendMenu(UINT flags, UINT id = 0, std::string_view text = {});
    int GetMenuItemCount() const { return static_cast<int>(items_.size()); }
    UINT GetMenuItemID(int pos) const;
    const std::vector<Item>& Items() const { return items_; }
    void Reset(std::vector<Item> items) { items_ = std::move(items); }

private:
    std::vector<Item> items_;
};

class CWnd {
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // ---- Creation ----
    // WS_CHILD: a control of `parent` at `rect` in its client coordinates. Otherwise a top-level
    // window at `rect` in screen coordinates, owned by `parent` (may be null).
    BOOL CreateEx(DWORD style, std::string_view title, const CRect& rect, CWnd* parent, int id = 0);
    virtual BOOL DestroyWindow();
    bool IsCreated() const;

    // ---- Messages ----
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual const ui::MessageMap* GetMessageMap() const { return nullptr; }
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The framework's handling of the message being processed.
    LRESULT Default();
    // Default handling that mapped handlers chain to, as CDialog::OnSysCommand(id, lParam).
    void OnPaint();
    void OnClose();
    void OnSysCommand(UINT id, LPARAM lParam);

    // ---- State ----
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;  // this window and every parent are shown
    // Returns whether the window was disabled before.
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL IsIconic() const;
    void SetWindowText(std::string_view text);
    const std::string& WindowText() const;
    int GetWindowTextLength() const;
    DWORD GetStyle() const;
    int GetDlgCtrlID() const;
    CWnd* GetParent() const;          // a child's parent, a top-level's owner
    CWnd* GetTopLevelParent() const;  // this window for a top-level one
    void SetFont(const gdi::Font& font, BOOL redraw = TRUE);
    const gdi::Font& GetFont() const;

    // ---- Children ----
    CWnd* GetDlgItem(int id) const;
    template <class T>
    T* GetDlgItemAs(int id) const {
        return dynamic_cast<T*>(GetDlgItem(id));
    }
    const std::vector<CWnd*>& Children() const;
    void SetDlgItemText(int id, std::string_view text);
    int GetDlgItemText(int id, CString& text) const;
    UINT IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int firstId, int lastId, int checkId);

    // ---- Focus and capture ----
    CWnd* SetFocus();  // returns the window that had the focus
    static CWnd* GetFocus();
    CWnd* SetCapture();
    static CWnd* GetCapture();
    static BOOL ReleaseCapture();
    static CWnd* GetActiveWindow();

    // ---- Geometry ----
    void GetWindowRect(CRect* rect) const;  // screen coordinates, frame included
    void GetClientRect(CRect* rect) const;  // (0, 0, width, height)
    void ClientToScreen(CPoint* p) const;
    void ClientToScreen(CRect* r) const;
    void ScreenToClient(CPoint* p) const;
    void ScreenToClient(CRect* r) const;
    // A child moves in its parent's client coordinates, a top-level window on the screen.
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(const CRect& rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void CenterWindow(CWnd* alternateOwner = nullptr);
    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;

    // ---- Painting ----
    // The update region is kept as its bounding rectangle, in client coordinates.
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(const CRect* rect, BOOL erase = TRUE);
    // Erases (when asked), validates and reports the region to paint. CPaintDC calls it.
    void BeginPaint(PAINTSTRUCT* ps);
    void EndPaint(const PAINTSTRUCT* ps);

    // ---- Icons, menus, boxes ----
    HICON SetIcon(HICON icon, BOOL big);
    HICON GetIcon(BOOL big) const;
    CMenu* GetSystemMenu(BOOL revert);
    int MessageBox(std::string_view text, std::string_view caption = {}, UINT type = MB_OK);

    // The retained pixels of the client area (a whole control for a child window).
    gdi::Surface& ClientSurface();

protected:
    // The framework's own behaviour for a message, after the message map. Framework classes
    // (dialogs, controls) extend it; the default is DefWindowProc.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The background colour BeginPaint erases with.
    virtual gdi::Color BackgroundColor() const;

private:
    friend struct ui::detail::Access;
    std::unique_ptr<ui::detail::WindowData> d_;
};

int GetSystemMetrics(int index);
// The state of a key as the last input left it: negative when it is held (VK_SHIFT, ...).
short GetKeyState(int virtualKey);
