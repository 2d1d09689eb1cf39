#include "platform/ui/on_screen_keyboard.h"

#include <algorithm>
#include <cctype>

#include "platform/ui/dialog.h"
#include "platform/ui/internal.h"
#include "platform/ui/style.h"

namespace ui {

namespace {

using detail::D;
using Input = backend::InputEvent::Kind;

// A row is 15 key widths, counted in quarters so that Tab, Shift and Enter can be wider.
constexpr int kRowQuarters = 60;
constexpr int kRowCount = 4;

// Keys of one kind side by side: each character of a Char run is one key.
struct Run {
    std::string_view labels;
    OnScreenKeyboard::Action action;
    int quarters;
};

using A = OnScreenKeyboard::Action;
// Only characters a folder name may hold: no separators, no wildcards.
constexpr Run kRows[kRowCount][3] = {
    {{"1234567890-_=", A::Char, 4}, {"Backspace", A::Backspace, 8}, {}},
    {{"Tab", A::Tab, 6}, {"qwertyuiop()", A::Char, 4}, {"&", A::Char, 6}},
    {{"Shift", A::Shift, 7}, {"asdfghjkl#+", A::Char, 4}, {"Enter", A::Enter, 9}},
    {{"Close", A::Close, 9}, {"zxcvbnm,.", A::Char, 4}, {"Space", A::Space, 15}},
};

bool IsLetter(std::string_view s) {
    return s.size() == 1 && std::islower(static_cast<unsigned char>(s[0]));
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The painter takes '&' as a mnemonic mark; a key labelled '&' shows it.
std::string Escaped(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '&') out += '&';
        out += c;
    }
    return out;
}

void Feed(backend::InputEvent event) { detail::Sys().input.push_back(std::move(event)); }

bool TakesText(CWnd* w) { return w && (w->SendMessage(WM_GETDLGCODE) & DLGC_WANTCHARS); }

// Tapping a window's Keyboard button moved its focus onto that button, but the keys are meant
// for the box the user was typing in: that box takes the focus back.
void FocusLastTypingBox(CWnd* top) {
    CWnd* focus = CWnd::GetFocus();
    if (focus && focus->GetTopLevelParent() == top && TakesText(focus)) return;
    CWnd* box = D(top).lastTyping;
    if (!detail::IsLive(box) || !detail::IsShown(box) || !box->IsWindowEnabled()) return;
    box->SetFocus();
}

// A key press as the keyboard hardware reports it, Shift around it when held.
void PressKey(int vk, bool shift) {
    const unsigned mods = shift ? backend::kShift : 0u;
    if (shift) Feed({Input::KeyDown, {}, VK_SHIFT, mods, 0, {}});
    Feed({Input::KeyDown, {}, vk, mods, 0, {}});
    Feed({Input::KeyUp, {}, vk, mods, 0, {}});
    if (shift) Feed({Input::KeyUp, {}, VK_SHIFT, 0, 0, {}});
}

}  // namespace

OnScreenKeyboard::OnScreenKeyboard() { D(this).noActivate = true; }

OnScreenKeyboard* OnScreenKeyboard::Open(CWnd* asking) {
    if (!detail::Ready()) return nullptr;
    OnScreenKeyboard* kb = Current();
    if (!kb) {
        auto fresh = std::make_unique<OnScreenKeyboard>();
        const CRect rect = fresh->Layout(detail::Sys().screenSize);
        fresh->SetFont(fresh->font_, FALSE);
        if (!fresh->CreateEx(WS_POPUP | WS_CAPTION | WS_SYSMENU, "On-Screen Keyboard", rect,
                             nullptr)) {
            return nullptr;
        }
        kb = fresh.get();
        // A keyboard closed before is only an object whose window is gone; it goes now.
        detail::Sys().keyboard = std::move(fresh);
    }
    kb->SetWindowPos(&wndTopMost, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    if (!asking) asking = GetActiveWindow();
    CWnd* top = asking && asking->IsCreated() ? asking->GetTopLevelParent() : nullptr;
    if (top && top != kb && top->IsWindowVisible() && !top->IsIconic()) {
        kb->MakeRoomFor(top);
        FocusLastTypingBox(top);
    }
    return kb;
}

// The user opened the keyboard to type into this window, so its edit boxes and buttons had
// better not lie under the keys.
void OnScreenKeyboard::MakeRoomFor(CWnd* top) {
    CRect w, kb;
    top->GetWindowRect(&w);
    GetWindowRect(&kb);
    const int up = w.bottom - kb.top;
    if (up <= 0 || w.top - up < 0 || w.right <= kb.left || w.left >= kb.right) return;
    top->MoveWindow(w.left, w.top - up, w.Width(), w.Height());
}

OnScreenKeyboard* OnScreenKeyboard::Current() {
    if (!detail::Ready()) return nullptr;
    auto* kb = dynamic_cast<OnScreenKeyboard*>(detail::Sys().keyboard.get());
    return kb && kb->IsCreated() ? kb : nullptr;
}

gdi::Color OnScreenKeyboard::BackgroundColor() const { return style::kFace; }

// Keys a finger can hit: a sixteenth of the screen's height (48 pixels at 768), as wide as
// the screen allows up to half again their height.
OnScreenKeyboard::KeySize OnScreenKeyboard::KeySizeFor(gdi::Size screen) {
    KeySize k;
    k.height = std::max(24, screen.cy / 16);
    k.gap = std::max(2, k.height / 12);
    const int widths = kRowQuarters / 4;
    k.pitch = std::clamp((screen.cx - 2 * detail::kFrame - k.gap) / widths, 8, k.height * 3 / 2);
    k.pointSize = std::clamp(k.height / 4, 8, 24);
    return k;
}

// The window sits at the bottom, centred.
CRect OnScreenKeyboard::Layout(gdi::Size screen) {
    const KeySize size = KeySizeFor(screen);
    const int keyH = size.height;
    const int gap = size.gap;
    const int unitW = size.pitch;
    // Gaps lie on the right and below each key, so the margins equal the gaps.
    const auto x = [&](int quarters) { return gap + quarters * unitW / 4; };
    keys_.clear();
    for (int row = 0; row < kRowCount; ++row) {
        const int top = gap + row * (keyH + gap);
        int at = 0;
        for (const Run& run : kRows[row]) {
            if (run.labels.empty()) continue;
            const bool chars = run.action == A::Char;
            const size_t count = chars ? run.labels.size() : 1;
            for (size_t i = 0; i < count; ++i) {
                Key k;
                k.label = chars ? std::string(1, run.labels[i]) : std::string(run.labels);
                k.action = run.action;
                k.rect = {x(at), top, x(at + run.quarters) - gap, top + keyH};
                keys_.push_back(std::move(k));
                at += run.quarters;
            }
        }
    }
    font_ = DialogFont("MS Sans Serif", size.pointSize);
    const int w = x(kRowQuarters) + 2 * detail::kFrame;
    const int h = gap + kRowCount * (keyH + gap) + 2 * detail::kFrame + detail::kCaption;
    const int left = std::max(0, (screen.cx - w) / 2);
    return {left, screen.cy - h, left + w, screen.cy};
}

int OnScreenKeyboard::KeyAt(CPoint p) const {
    // A finger is wider than the gaps: the nearest key within the slop takes the press.
    int best = -1;
    int bestDist = detail::kTouchSlop + 1;
    for (size_t i = 0; i < keys_.size(); ++i) {
        const CRect& r = keys_[i].rect;
        const int dx = std::max({r.left - p.x, 0, p.x - (r.right - 1)});
        const int dy = std::max({r.top - p.y, 0, p.y - (r.bottom - 1)});
        const int d = std::max(dx, dy);
        if (d < bestDist) {
            bestDist = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

std::string OnScreenKeyboard::Face(const Key& key) const {
    return shifted_ && IsLetter(key.label) ? Upper(key.label) : key.label;
}

CRect OnScreenKeyboard::KeyScreenRect(std::string_view label) const {
    if (!IsCreated()) return {};
    for (const Key& k : keys_) {
        if (k.label == label || (IsLetter(k.label) && Upper(k.label) == label)) {
            CRect r = k.rect;
            ClientToScreen(&r);
            return r;
        }
    }
    return {};
}

// ---- Drawing ----------------------------------------------------------------------------------

void OnScreenKeyboard::DrawKey(gdi::DC& dc, size_t index) {
    const Key& k = keys_[index];
    style::ButtonState s;
    s.pressed = (static_cast<int>(index) == pressed_ && state_ == State::Pressed) ||
                (k.action == Action::Shift && shifted_);
    style::PushButton(dc, k.rect, Escaped(Face(k)), false, s);
}

void OnScreenKeyboard::DrawAll() {
    if (!IsCreated()) return;
    CRect c;
    GetClientRect(&c);
    gdi::DC dc(ClientSurface());
    dc.SetClipRect(c);
    dc.SelectFont(font_);
    dc.FillRect(c, gdi::Brush::Solid(style::kFace));
    for (size_t i = 0; i < keys_.size(); ++i) DrawKey(dc, i);
}

void OnScreenKeyboard::RedrawKey(int index) {
    if (!IsCreated() || index < 0 || index >= static_cast<int>(keys_.size())) return;
    CRect c;
    GetClientRect(&c);
    gdi::DC dc(ClientSurface());
    dc.SetClipRect(c);
    dc.SelectFont(font_);
    DrawKey(dc, static_cast<size_t>(index));
}

// ---- Behaviour --------------------------------------------------------------------------------

void OnScreenKeyboard::SetState(State state, int key) {
    const int before = pressed_;
    state_ = state;
    pressed_ = key;
    RedrawKey(before);
    if (key != before) RedrawKey(key);
}

void OnScreenKeyboard::SetShifted(bool shifted) {
    if (shifted_ == shifted) return;
    shifted_ = shifted;
    DrawAll();
}

void OnScreenKeyboard::Act(const Key& key) {
    const bool shift = shifted_;
    switch (key.action) {
        case Action::Char: Feed({Input::Text, {}, 0, 0, 0, Face(key)}); break;
        case Action::Space: Feed({Input::Text, {}, 0, 0, 0, " "}); break;
        case Action::Backspace: PressKey(VK_BACK, false); break;
        case Action::Tab: PressKey(VK_TAB, shift); break;
        case Action::Enter: PressKey(VK_RETURN, false); break;
        case Action::Shift: SetShifted(!shift); return;
        case Action::Close: PostMessage(WM_SYSCOMMAND, SC_CLOSE); return;
    }
    SetShifted(false);
}

LRESULT OnScreenKeyboard::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const CPoint p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(&ps);
            DrawAll();
            return 0;
        }
        case WM_ERASEBKGND: return 1;
        case WM_LBUTTONDOWN: {
            const int key = KeyAt(p);
            if (key < 0) return 0;
            SetCapture();
            SetState(State::Pressed, key);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (state_ != State::Idle)
                SetState(KeyAt(p) == pressed_ ? State::Pressed : State::PressedOut, pressed_);
            return 0;
        case WM_LBUTTONUP: {
            if (state_ == State::Idle) return 0;
            const bool acts = state_ == State::Pressed && KeyAt(p) == pressed_;
            const int key = pressed_;
            if (GetCapture() == this) ReleaseCapture();
            SetState(State::Idle, -1);
            if (acts) Act(keys_[static_cast<size_t>(key)]);
            return 0;
        }
        case WM_CANCELMODE:
            if (GetCapture() == this) ReleaseCapture();
            SetState(State::Idle, -1);
            return 0;
        default: return CWnd::HandleMessage(message, wParam, lParam);
    }
}

}  // namespace ui
