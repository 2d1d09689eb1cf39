/*
 * Builds a modal message box from a dialog template made in memory. MessageBox hands the same type
 * bits to Layout, Buttons and DefaultId, so the drawn buttons, the ids the dialog accepts and the
 * focused button agree. Layout measures the wrapped text in pixels and converts to dialog units
 * before placing anything. The dialog closes with a button's id, and DoModal's result goes back to
 * the caller.
 */
#include "platform/ui/message_box.h"

#include <algorithm>
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/style.h"

namespace {

struct ButtonDef {
    int id;
    // Points at a string literal, so copies of a ButtonDef stay valid. An '&' marks the mnemonic
    // letter.
    const char* text;
};

// The low four bits pick the set. Any value without a case gets the lone OK, so the list is never
// empty, which the size() - 1 in DefaultId and Layout depends on.
std::vector<ButtonDef> Buttons(UINT type) {
    switch (type & 0xF) {
        case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
        case MB_ABORTRETRYIGNORE:
            return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
        case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
        case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
        case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
        default: return {{IDOK, "OK"}};
    }
}

// Returns 0 for no icon; Layout then reserves no width and adds no icon control.
int IconFor(UINT type) {
    switch (type & 0xF0) {
        case MB_ICONHAND: return ui::IDI_HAND;
        case MB_ICONQUESTION: return ui::IDI_QUESTION;
        case MB_ICONEXCLAMATION: return ui::IDI_EXCLAMATION;
        case MB_ICONASTERISK: return ui::IDI_ASTERISK;
        default: return 0;
    }
}

// A message's ampersands are shown as they are.
std::string Escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        // "Save & exit" becomes "Save && exit", because a single '&' would be taken as a mnemonic
        // mark.
        if (c == '&') out += '&';
        out += c;
    }
    return out;
}

class MessageBoxDialog : public CDialog {
public:
    MessageBoxDialog(ui::DialogTemplate t, CWnd* owner, std::vector<ButtonDef> buttons, int defId)
        : CDialog(std::move(t), owner), buttons_(std::move(buttons)), defId_(defId) {}

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        GotoDlgCtrl(GetDlgItem(defId_));
        // FALSE reports that the focus has been set here, so the default choice does not replace
        // it.
        return FALSE;
    }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
            const int id = LOWORD(wParam);
            const bool known = std::any_of(buttons_.begin(), buttons_.end(),
                                           [id](const ButtonDef& b) { return b.id == id; });
            // A click with an id that is not offered never reaches the base class: IDCANCEL in a
            // Yes/No box is swallowed and the box stays open, while in a box with only OK it
            // counts as IDOK.
            if (known)
                EndDialog(id);
            else if (id == IDCANCEL && buttons_.size() == 1 && buttons_[0].id == IDOK)
                EndDialog(IDOK);
            return 0;
        }
        return CDialog::HandleMessage(message, wParam, lParam);
    }

private:
    std::vector<ButtonDef> buttons_;
    int defId_;
};

int DefaultId(UINT type) {
    const std::vector<ButtonDef> b = Buttons(type);
    // Bits 8 to 11 hold the default button's index. One past the end falls back to the last
    // button: index 3 in a Yes/No box gives 1, the No button.
    const size_t i = std::min(static_cast<size_t>((type & 0xF00) >> 8), b.size() - 1);
    return b[i].id;
}

// Rounds up for v >= 0 and d > 0: Ceil(7, 4) is 10 / 4 = 2.
int Ceil(int v, int d) { return (v + d - 1) / d; }

ui::DialogTemplate Layout(std::string_view text, std::string_view caption, UINT type) {
    const int pointSize = 12;
    const gdi::Font font = ui::DialogFont("Arial", pointSize);
    const gdi::Size base = ui::DialogBaseUnits(font);
    // Nothing is drawn on this surface; it only gives the DC something to measure text with.
    gdi::Surface probe(1, 1);
    gdi::DC dc(probe);
    dc.SelectFont(font);
    const gdi::Size screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // Three fifths of the screen within 200 to 640 pixels: a width of 1024 gives 614, and 1920
    // gives 640.
    const int maxText = std::clamp(screen.cx * 3 / 5, 200, 640);
    const auto lines = ui::style::WrapText(dc, text, maxText);
    int textW = 0;
    for (const auto& l : lines) textW = std::max(textW, dc.GetTextExtent(l).cx);
    const int textH = base.cy * static_cast<int>(lines.size());
    // Pixels to dialog units, rounded up.
    const auto ux = [&](int px) { return Ceil(px * 4, base.cx); };
    // With a base.cy of 15, 50 pixels become Ceil(400, 15) = 27 units; rounding down would cut the
    // last pixels of text.
    const auto uy = [&](int px) { return Ceil(px * 8, base.cy); };

    const std::vector<ButtonDef> buttons = Buttons(type);
    const int icon = IconFor(type);
    const int margin = 10, gap = 6, bw = 50, bh = 14;
    const int iconW = icon ? ux(GetSystemMetrics(SM_CXICON)) + 8 : 0;
    // Three buttons take 3 * 50 + 2 * 6 = 162 units, so the box is at least 182 wide.
    const int rowW =
        static_cast<int>(buttons.size()) * bw + (static_cast<int>(buttons.size()) - 1) * gap;
    const int cx = std::max(margin * 2 + iconW + ux(textW) + 2, margin * 2 + rowW);
    const int textTop = margin;
    const int bodyH = std::max(uy(textH), icon ? uy(GetSystemMetrics(SM_CYICON)) : 0);
    const int by = textTop + bodyH + 10;

    ui::DialogTemplate t;
    t.caption = std::string(caption);
    t.font = "Arial";
    t.pointSize = pointSize;
    t.cx = cx;
    t.cy = by + bh + margin;
    t.systemMenu = false;
    if (icon)
        t.controls.push_back({IDC_STATIC, ui::Kind::Icon, "", margin, textTop, 0, 0, 0, icon});
    // Text shorter than the icon is centred against it; the icon itself stays at the top.
    t.controls.push_back({IDC_STATIC, ui::Kind::Label, Escaped(text), margin + iconW,
                          textTop + (bodyH - uy(textH)) / 2, ux(textW) + 2, uy(textH) + 1, 0, 0});
    // Must follow the same rule as DefaultId, or the button drawn as default would not be the one
    // that gets the focus.
    const int def =
        std::clamp(static_cast<int>((type & 0xF00) >> 8), 0, static_cast<int>(buttons.size()) - 1);
    int x = (cx - rowW) / 2;
    for (size_t i = 0; i < buttons.size(); ++i) {
        const ui::Kind kind =
            static_cast<int>(i) == def ? ui::Kind::DefPushButton : ui::Kind::PushButton;
        t.controls.push_back(
            {buttons[i].id, kind, buttons[i].text, x, by, bw, bh, i == 0 ? ui::kGroup : 0u, 0});
        x += bw + gap;
    }
    return t;
}

}  // namespace

int MessageBox(CWnd* owner, std::string_view text, std::string_view caption, UINT type) {
    const std::string title = caption.empty() ? std::string("Error") : std::string(caption);
    MessageBoxDialog box(Layout(text, title, type), owner, Buttons(type), DefaultId(type));
    return static_cast<int>(box.DoModal());
}

// Without an application object the caption is "Error"; an empty name ends up the same through
// MessageBox.
int AfxMessageBox(std::string_view text, UINT type) {
    CWinApp* app = AfxGetApp();
    const std::string caption = app ? app->m_pszAppName : std::string("Error");
    return MessageBox(CWnd::GetActiveWindow(), text, caption, type);
}
