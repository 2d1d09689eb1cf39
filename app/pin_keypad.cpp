#include "app/pin_keypad.h"

#include <sodium.h>

#include <algorithm>

#include "platform/os/clock.h"
#include "platform/ui/controls.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/on_screen_keyboard.h"
#include "platform/ui/style.h"

// The entry as dots in a sunken field: how many digits, never which.
class CPinDots : public ui::Control {
public:
    void SetCount(size_t count) {
        count_ = count;
        Redraw();
    }

protected:
    void Draw(gdi::DC& dc, const CRect& r) override {
        const gdi::Rect inside = ui::style::Field(dc, r, false);
        const int radius = std::max(3, inside.Height() / 7);
        const int step = radius * 4;
        const int n = static_cast<int>(count_);
        int x = inside.left + (inside.Width() - (n - 1) * step) / 2;
        const int y = inside.top + inside.Height() / 2;
        for (int i = 0; i < n; ++i, x += step)
            ui::style::Disc(dc, {x, y}, radius, ui::style::kText);
    }

private:
    size_t count_ = 0;
};

namespace {

// A key of the keypad. Keys never keep the focus: the keypad holds it, so that the physical
// keyboard's digits reach it and Enter means OK whatever was touched last.
class PadKey : public CButton {
protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_CHAR || message == WM_KEYDOWN || message == WM_KEYUP) {
            CWnd* keypad = GetParent();
            return keypad ? keypad->SendMessage(message, wParam, lParam) : 0;
        }
        const LRESULT r = CButton::HandleMessage(message, wParam, lParam);
        if ((message == WM_LBUTTONUP || message == WM_CANCELMODE) && GetFocus() == this) {
            if (CWnd* keypad = GetParent(); keypad && keypad->IsCreated()) keypad->SetFocus();
        }
        return r;
    }
};

// Where a key sits, in key pitches from the top left of the keys, and how many it spans.
struct KeyPlace {
    int id;
    const char* label;
    int column, row, columns, rows;
};

constexpr int kColumns = 5;
constexpr int kKeyRows = 4;
constexpr KeyPlace kKeys[] = {
    {IDC_PIN_KEY_0 + 1, "1", 0, 0, 1, 1}, {IDC_PIN_KEY_0 + 2, "2", 1, 0, 1, 1},
    {IDC_PIN_KEY_0 + 3, "3", 2, 0, 1, 1}, {IDC_PIN_BACKSPACE, "Backspace", 3, 0, 2, 1},
    {IDC_PIN_KEY_0 + 4, "4", 0, 1, 1, 1}, {IDC_PIN_KEY_0 + 5, "5", 1, 1, 1, 1},
    {IDC_PIN_KEY_0 + 6, "6", 2, 1, 1, 1}, {IDCANCEL, "Cancel", 3, 1, 2, 1},
    {IDC_PIN_KEY_0 + 7, "7", 0, 2, 1, 1}, {IDC_PIN_KEY_0 + 8, "8", 1, 2, 1, 1},
    {IDC_PIN_KEY_0 + 9, "9", 2, 2, 1, 1}, {IDOK, "OK", 3, 2, 2, 2},
    {IDC_PIN_KEY_0 + 0, "0", 1, 3, 1, 1},
};

ui::OnScreenKeyboard::KeySize ScreenKeySize() {
    return ui::OnScreenKeyboard::KeySizeFor(
        {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
}

ui::DialogTemplate KeypadTemplate() {
    ui::DialogTemplate t;
    t.caption = "PIN";
    t.pointSize = ScreenKeySize().pointSize;  // every control takes the keys' font
    t.cx = 100;  // the keypad sizes itself in pixels from the keys
    t.cy = 100;
    return t;
}

// Whole seconds, rounded up: "1 s" until the block is over, never "0 s".
int64_t SecondsLeft(int64_t us) { return (us + 999'999) / 1'000'000; }

}  // namespace

CPinKeypad::CPinKeypad(PinFile file, CWnd* owner)
    : CDialog(KeypadTemplate(), owner),
      file_(std::move(file)),
      self_(std::make_shared<CPinKeypad*>(this)) {}

CPinKeypad::~CPinKeypad() {
    ClearEntry();
    *self_ = nullptr;
}

BOOL CPinKeypad::OnInitDialog() {
    CreateKeys();
    if (file_.state != PinFileState::Set) {
        SetMode(Mode::Unusable, "The PIN cannot be checked: the PIN file " + file_.problem +
                                    ". Set the PIN again on a terminal: overtravel --set-pin");
    } else if (PinBlockLeftUs(os::Clock::NowUs()) > 0) {
        ShowBlock();
    } else {
        SetMode(Mode::Entry, "Enter the PIN");
    }
    return TRUE;  // no key is a tab stop, so the keypad itself takes the focus
}

// The message over two key rows, the dots over one, then the keys; margins of two gaps.
void CPinKeypad::CreateKeys() {
    const ui::OnScreenKeyboard::KeySize k = ScreenKeySize();
    const int margin = 2 * k.gap;
    const int pitchY = k.height + k.gap;
    const int width = kColumns * k.pitch - k.gap;
    const auto add = [this](std::unique_ptr<CWnd> w, DWORD style, const std::string& text,
                            const CRect& r, int id) {
        w->CreateEx(WS_CHILD | WS_VISIBLE | style, text, r, this, id);
        owned_.push_back(std::move(w));
        return owned_.back().get();
    };
    add(std::make_unique<CStatic>(), SS_CENTER, "",
        {margin, margin, margin + width, margin + 2 * k.height + k.gap}, IDC_PIN_MESSAGE);
    const int dotsTop = margin + 2 * pitchY;
    auto dots = std::make_unique<CPinDots>();
    dots_ = dots.get();
    add(std::move(dots), 0, "", {margin, dotsTop, margin + width, dotsTop + k.height},
        IDC_PIN_DOTS);
    const int keysTop = dotsTop + pitchY;
    for (const KeyPlace& p : kKeys) {
        const int left = margin + p.column * k.pitch;
        const int top = keysTop + p.row * pitchY;
        const CRect r{left, top, left + p.columns * k.pitch - k.gap,
                      top + p.rows * pitchY - k.gap};
        add(std::make_unique<PadKey>(), p.id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON,
            p.label, r, p.id);
    }
    // The frame and caption around a client area of exactly that size, centred again.
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    const int clientW = 2 * margin + width;
    const int clientH = keysTop + kKeyRows * pitchY - k.gap + margin;
    MoveWindow(window.left, window.top, clientW + window.Width() - client.Width(),
               clientH + window.Height() - client.Height(), FALSE);
    CenterWindow();
}

void CPinKeypad::SetMode(Mode mode, const std::string& message) {
    mode_ = mode;
    // The keypad keeps the focus before a key it may hold goes off.
    SetFocus();
    const bool entry = mode == Mode::Entry;
    for (int digit = 0; digit <= 9; ++digit) {
        if (CWnd* key = GetDlgItem(IDC_PIN_KEY_0 + digit)) key->EnableWindow(entry);
    }
    for (int id : {IDC_PIN_BACKSPACE, IDOK}) {
        if (CWnd* key = GetDlgItem(id)) key->EnableWindow(entry);
    }
    SetDlgItemText(IDC_PIN_MESSAGE, message);
}

void CPinKeypad::ShowBlock() {
    const int64_t left = PinBlockLeftUs(os::Clock::NowUs());
    if (left <= 0) {
        SetMode(Mode::Entry, "Enter the PIN");
        return;
    }
    const int64_t seconds = SecondsLeft(left);
    SetMode(Mode::Blocked, "Too many wrong PINs. Try again in " + std::to_string(seconds) + " s.");
    // Again when the number shown changes.
    const std::weak_ptr<CPinKeypad*> weak = self_;
    ui::ScheduleAtUs(os::Clock::NowUs() + left - (seconds - 1) * 1'000'000, [weak] {
        if (auto self = weak.lock(); self && *self) (*self)->Tick();
    });
}

void CPinKeypad::Tick() {
    if (IsCreated() && !IsEnded() && mode_ == Mode::Blocked) ShowBlock();
}

// The block ends with the minute, not with the update that shows it: a digit typed at that
// instant counts.
void CPinKeypad::EndBlockIfOver() {
    if (mode_ == Mode::Blocked && PinBlockLeftUs(os::Clock::NowUs()) == 0)
        SetMode(Mode::Entry, "Enter the PIN");
}

void CPinKeypad::AddDigit(char digit) {
    EndBlockIfOver();
    if (mode_ != Mode::Entry || length_ >= entry_.size()) return;
    entry_[length_++] = digit;
    dots_->SetCount(length_);
}

void CPinKeypad::RemoveDigit() {
    if (mode_ != Mode::Entry || length_ == 0) return;
    entry_[--length_] = '\0';
    dots_->SetCount(length_);
}

void CPinKeypad::ClearEntry() {
    sodium_memzero(entry_.data(), entry_.size());
    length_ = 0;
    if (dots_ && IsCreated()) dots_->SetCount(0);
}

void CPinKeypad::OnOK() {
    EndBlockIfOver();
    if (mode_ != Mode::Entry) return;
    if (length_ < kShortestPin) {
        SetDlgItemText(IDC_PIN_MESSAGE, "A PIN has 4 to 8 digits. Enter the PIN");
        return;
    }
    const int64_t now = os::Clock::NowUs();
    const bool right = PinMatches(file_.hash, {entry_.data(), length_});
    ClearEntry();
    RecordPinAttempt(right, now);
    if (right) {
        outcome_ = PinCheck::Right;
        EndDialog(IDOK);
    } else if (PinBlockLeftUs(now) > 0) {
        ShowBlock();
    } else {
        const int more = kWrongPinsBeforeBlock - pinAttempts.wrongInRow;
        const std::string tries = std::to_string(more) + (more == 1 ? " try" : " tries");
        SetMode(Mode::Entry, "Wrong PIN. " + tries + " left before a minute's wait.");
    }
}

void CPinKeypad::OnCancel() {
    EndBlockIfOver();
    ClearEntry();
    outcome_ = mode_ == Mode::Entry ? PinCheck::Cancelled : PinCheck::Blocked;
    EndDialog(IDCANCEL);
}

LRESULT CPinKeypad::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CHAR:
            if (wParam >= '0' && wParam <= '9') AddDigit(static_cast<char>(wParam));
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_BACK) RemoveDigit();
            return 0;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (HIWORD(wParam) != BN_CLICKED) break;
            if (id >= IDC_PIN_KEY_0 && id <= IDC_PIN_KEY_0 + 9) {
                AddDigit(static_cast<char>('0' + (id - IDC_PIN_KEY_0)));
                return 0;
            }
            if (id == IDC_PIN_BACKSPACE) {
                RemoveDigit();
                return 0;
            }
            break;
        }
        default: break;
    }
    return CDialog::HandleMessage(message, wParam, lParam);
}
