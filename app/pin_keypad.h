// The PIN keypad: a modal dialog built in code with keys 0-9, Backspace, OK and Cancel as large
// as the on-screen keyboard's, a row of dots for what was typed (never the digits) and a line
// that says what to do. Touch (or the mouse) and the physical keyboard both work: digits,
// Backspace, Enter for OK, Escape for Cancel.
//
//   Mode     | Event                          | Next     | Effect
//   ---------+--------------------------------+----------+----------------------------------------
//   Entry    | digit (8 at most)              | Entry    | a dot more
//   Entry    | Backspace                      | Entry    | a dot less
//   Entry    | OK, fewer than 4 digits        | Entry    | says how long a PIN is; not counted
//   Entry    | OK, right PIN                  | (ends)   | Right; the wrong count starts again
//   Entry    | OK, wrong PIN, not the fifth   | Entry    | says so, entry cleared
//   Entry    | OK, fifth wrong PIN in a row   | Blocked  | keys off, the time left shown
//   Blocked  | each second                    | Blocked  | the time left shown
//   Blocked  | the minute is over             | Entry    | keys on again
//   Unusable | (the PIN file is not trusted)  | Unusable | keys off, says why and how to fix it
//   any      | Cancel, Escape, close box      | (ends)   | Cancelled in Entry, else Blocked
//
// The keypad opens Blocked while a block lasts and Unusable for a PIN file it cannot trust.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/pin.h"
#include "platform/ui/dialog.h"

// Control ids; the digit keys are IDC_PIN_KEY_0 + digit.
inline constexpr int IDC_PIN_KEY_0 = 1700;
inline constexpr int IDC_PIN_BACKSPACE = 1710;
inline constexpr int IDC_PIN_MESSAGE = 1711;
inline constexpr int IDC_PIN_DOTS = 1712;

class CPinDots;

class CPinKeypad : public CDialog {
public:
    enum class Mode { Entry, Blocked, Unusable };

    CPinKeypad(PinFile file, CWnd* owner);
    ~CPinKeypad() override;

    PinCheck Outcome() const { return outcome_; }
    Mode GetMode() const { return mode_; }
    size_t EnteredLength() const { return length_; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void CreateKeys();
    void AddDigit(char digit);
    void RemoveDigit();
    void ClearEntry();
    void SetMode(Mode mode, const std::string& message);
    void ShowBlock();
    void Tick();
    void EndBlockIfOver();

    PinFile file_;
    std::array<char, kLongestPin> entry_{};
    size_t length_ = 0;
    Mode mode_ = Mode::Entry;
    PinCheck outcome_ = PinCheck::Cancelled;
    std::vector<std::unique_ptr<CWnd>> owned_;
    CPinDots* dots_ = nullptr;
    // The once-a-second update of a block holds only a weak reference: it may come due after
    // the keypad has gone.
    std::shared_ptr<CPinKeypad*> self_;
};
