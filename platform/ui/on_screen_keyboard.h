// The on-screen keyboard: a top-level window at the bottom of the screen whose keys type into
// the focused control of whatever window was active, for a touch screen with no keyboard.
//
// It is never activated and never takes the focus, so a key reaches the edit box the user was
// typing in. A key does not talk to that box directly: it feeds the raw input queue as a
// hardware key would (characters as typed text, Backspace, Tab and Enter as key presses), so
// the box, its change notifications, the dialog's Tab and Enter handling and data exchange see
// exactly what a real keyboard produces. It belongs to no other window: it stays open, above
// the others, until the user closes it, and goes with the window system.
//
// Keys, as a small state machine (one key at a time):
//
//   State      | Event                                 | Next       | Effect
//   -----------+---------------------------------------+------------+---------------------------
//   Idle       | press on a key (or within the slop)   | Pressed    | hold pointer; drawn sunk
//   Pressed    | pointer leaves the key                | PressedOut | drawn raised again
//   PressedOut | pointer comes back                    | Pressed    | drawn sunk
//   Pressed    | release                               | Idle       | the key acts
//   PressedOut | release                               | Idle       | nothing
//   Pressed/Out| WM_CANCELMODE                         | Idle       | nothing
//
// What a key does: a character key types its character (the capital after Shift); Shift
// holds for the next key and a second Shift lets go; Backspace, Tab and Enter press those
// keys (Shift with Tab goes back); Close closes the keyboard.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/wnd.h"

namespace ui {

class OnScreenKeyboard : public CWnd {
public:
    enum class Action { Char, Space, Backspace, Tab, Enter, Shift, Close };
    enum class State { Idle, Pressed, PressedOut };

    // The size of a key that holds one character on a screen of that size, for every other
    // touch keypad to match: its pitch (the key and the gap to its right), its height, the
    // gap, and the point size of its label's font.
    struct KeySize {
        int pitch = 0;
        int height = 0;
        int gap = 0;
        int pointSize = 0;
        int width() const { return pitch - gap; }
    };
    static KeySize KeySizeFor(gdi::Size screen);

    OnScreenKeyboard();

    // Opens the keyboard, or brings the open one to the front. The window that asked for it
    // (the active one when null) moves up just clear of the keyboard when the keyboard would
    // hide part of it and it fits above; otherwise it stays. When the focus in that window is
    // not on a box that takes text (it is on the button that opened the keyboard), the box that
    // had the focus last takes it back, so that the keys type there. Null before ui::Start.
    static OnScreenKeyboard* Open(CWnd* asking = nullptr);
    // The open keyboard; null when it is closed.
    static OnScreenKeyboard* Current();

    // A key's rectangle on the screen, found by its label as unshifted or shifted ("n" or
    // "N", "-", "Shift", "Backspace", "Space"); empty when no key has that label.
    CRect KeyScreenRect(std::string_view label) const;
    bool Shifted() const { return shifted_; }
    State GetPressState() const { return state_; }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    gdi::Color BackgroundColor() const override;

private:
    struct Key {
        std::string label;
        Action action = Action::Char;
        CRect rect;  // client coordinates
    };

    // Places the keys and returns the window's rectangle on the screen.
    CRect Layout(gdi::Size screen);
    int KeyAt(CPoint client) const;
    std::string Face(const Key& key) const;
    void DrawKey(gdi::DC& dc, size_t index);
    void DrawAll();
    void RedrawKey(int index);
    void SetState(State state, int key);
    void Act(const Key& key);
    void SetShifted(bool shifted);
    // Moves the visible top-level window `top` up clear of the keys when it fits above them.
    void MakeRoomFor(CWnd* top);

    std::vector<Key> keys_;
    gdi::Font font_;
    State state_ = State::Idle;
    int pressed_ = -1;
    bool shifted_ = false;
};

}  // namespace ui
