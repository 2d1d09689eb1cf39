// A list that pops up over everything: the system menu and the list of a drop-down combo box.
// It holds the pointer while open; a press outside it closes it and is used up.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/wnd.h"

namespace ui {

class PopupList : public CWnd {
public:
    struct Item {
        std::string text;
        bool separator = false;
        bool enabled = true;
    };
    // Called once when the list closes, with the chosen row or -1.
    using Done = std::function<void(int chosen)>;

    // Opens below `anchor` (screen coordinates; the list takes its width), or above it when the
    // screen has no room below.
    void Open(CWnd* owner, const CRect& anchor, std::vector<Item> items, int selected, int maxRows,
              const gdi::Font& font, Done done);
    void Close(int chosen);
    bool IsOpen() const { return IsCreated(); }
    int Selected() const { return selected_; }
    // Keyboard movement; skips separators and disabled rows.
    void MoveSelection(int delta);
    int RowHeight() const { return rowHeight_; }
    // A row's rectangle on the screen; empty when it is scrolled out.
    CRect RowScreenRect(int index) const;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Draw();
    int RowAt(CPoint client) const;
    bool OnScrollBar(CPoint client) const;
    void ScrollTo(int first);

    std::vector<Item> items_;
    int selected_ = -1;
    int first_ = 0;
    int rows_ = 0;
    int rowHeight_ = 0;
    Done done_;
    bool dragThumb_ = false;
    int dragOffset_ = 0;
};

}  // namespace ui
