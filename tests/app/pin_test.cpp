// The PIN: its file, the keypad that asks for it (right, wrong, blocked, not set, a file it
// cannot trust) and overtravel --set-pin reading its entries from a pipe.
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/run_state.h"
#include "app/main_dialog.h"
#include "app/pin.h"
#include "app/pin_keypad.h"
#include "eventlog/event_log.h"
#include "eventlog/log_store.h"
#include "platform/os/clock.h"
#include "platform/os/paths.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/on_screen_keyboard.h"
#include "platform/ui/style.h"
#include "platform/ui/test_driver.h"
#include "tests/app/monitor_fixture.h"
#include "tests/support/driving.h"

namespace {

namespace fs = std::filesystem;
using ui::test::Script;

// Tests the PIN at three levels: the stored file and the count of wrong attempts by direct calls,
// the keypad by scripted input, and the terminal command through a pipe. A keypad test queues its
// steps on a Script first and then calls AskForPin or DoModal, which blocks while the steps run.
// The steps copy what they see into locals, for comparison once the window has closed. The PIN
// file and the attempt count outlive a single prompt, so loops whose cases spoil either one reset
// it before the next case.
constexpr const char* kPin = "1234";

// Masking with 07777 drops the file type bits, so a plain file and a folder can both be compared
// with a bare mode. A path that cannot be read gives 0, which matches neither 0600 nor 0700, so a
// missing file fails the check.
mode_t Permissions(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The cast gives null both when no window is active and when another kind of window is on top, so
// the result also answers whether the keypad is showing.
CPinKeypad* Keypad() { return dynamic_cast<CPinKeypad*>(ui::test::ActiveWindow()); }

std::string Message() {
    CWnd* m = ui::test::Control(IDC_PIN_MESSAGE);
    return m ? m->WindowText() : "";
}

// A control that does not exist counts as disabled, so a false result alone does not prove that
// the control is there.
bool Enabled(int id) {
    CWnd* c = ui::test::Control(id);
    return c && c->IsWindowEnabled();
}

// Types a PIN on the physical keyboard and presses Enter.
Script& Enter(Script& s, const std::string& pin) { return s.Type(pin).PressKey(VK_RETURN); }

class PinTest : public apptest::MonitorTest {
protected:
    // A failed ASSERT leaves only this helper, not the test that called it: the failure is
    // recorded and the caller goes on.
    void StoreKnownPin() {
        std::string error;
        ASSERT_TRUE(StorePin(kPin, &error)) << error;
    }
    fs::path PinFileOnDisk() const { return PinFilePath(); }
};

// ---- The file ---------------------------------------------------------------------------------

TEST_F(PinTest, SetPinIsOwnerOnlyInAFolderMadeOwnerOnly) {
    // The folder must be missing at the start. Otherwise the 0700 below would not show that
    // StorePin made the folder with that mode.
    ASSERT_FALSE(fs::exists(PinFileOnDisk().parent_path()));
    StoreKnownPin();
    EXPECT_EQ(Permissions(PinFileOnDisk()), 0600u);
    EXPECT_EQ(Permissions(PinFileOnDisk().parent_path()), 0700u);
    const PinFile file = ReadPinFile();
    ASSERT_EQ(file.state, PinFileState::Set) << file.problem;
    // The PIN must not appear in the stored text, yet the right PIN still has to match it and a
    // PIN that differs in one digit must not.
    EXPECT_EQ(file.hash.find(kPin), std::string::npos);
    EXPECT_TRUE(PinMatches(file.hash, kPin));
    EXPECT_FALSE(PinMatches(file.hash, "1235"));
}

// A file the monitor cannot trust is never taken for "no PIN".
TEST_F(PinTest, AFileThatIsNotOwnerOnlyOrNoHashOfOursIsUnusable) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> spoil;
        const char* problem;
    };
    // This local name hides the library function, hence the :: inside. Each call returns a
    // function that holds its mode by value and is applied to the path later.
    const auto chmod = [](mode_t mode) {
        return [mode](const fs::path& p) { ::chmod(p.c_str(), mode); };
    };
    // Only the pointer is captured, so the text has to live until the loop over the cases has
    // finished. Literals do; a built string needs a named variable.
    const auto text = [this](const char* t) {
        return [this, t](const fs::path& p) { root_.Write(p, t); };
    };
    char otherLimits[crypto_pwhash_STRBYTES];
    // This is a valid hash of the right PIN, made with an operations limit one higher than
    // INTERACTIVE. It can therefore be refused only for its limits, not for a wrong PIN or a
    // damaged text.
    ASSERT_EQ(crypto_pwhash_str(otherLimits, kPin, 4, crypto_pwhash_OPSLIMIT_INTERACTIVE + 1,
                                crypto_pwhash_MEMLIMIT_INTERACTIVE),
              0);
    // The named string keeps the characters alive for the case that takes its c_str(); a temporary
    // would be gone before the loop reads it.
    const std::string otherLimitsLine = std::string(otherLimits) + "\n";
    // The expected texts are parts of the message. Those with a mode stop before the closing
    // bracket, because the message goes on after the number, as in "(mode 0644, not 0600)".
    const Case cases[] = {
        {"group may read", chmod(0640), "is open to others (mode 0640"},
        {"anyone may read", chmod(0644), "is open to others (mode 0644"},
        {"group may write", chmod(0620), "is open to others (mode 0620"},
        {"others may execute", chmod(0601), "is open to others (mode 0601"},
        {"a folder", [](const fs::path& p) { fs::remove(p); fs::create_directory(p); },
         "is not a regular file"},
        {"empty", text(""), "no PIN hash"},
        {"text", text("1234\n"), "no PIN hash"},
        {"hash of other limits", text(otherLimitsLine.c_str()), "no PIN hash"},
    };
    for (const Case& c : cases) {
        // remove_all is needed because one case leaves a folder at this path. Each case then
        // starts from a freshly stored, valid file, so that its own change is the only thing wrong
        // with it.
        fs::remove_all(PinFileOnDisk());
        StoreKnownPin();
        c.spoil(PinFileOnDisk());
        const PinFile file = ReadPinFile();
        EXPECT_EQ(file.state, PinFileState::Unusable) << c.name;
        EXPECT_NE(file.problem.find(c.problem), std::string::npos)
            << c.name << ": " << file.problem;
    }
}

TEST_F(PinTest, AFileOfAnotherUserIsUnusable) {
    StoreKnownPin();
    // A group of -1 leaves the group as it is, so the owner is the only thing that changes. The
    // call fails for an ordinary user, and the test is then skipped rather than failed.
    if (::chown(PinFileOnDisk().c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)) != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    const PinFile file = ReadPinFile();
    EXPECT_EQ(file.state, PinFileState::Unusable);
    EXPECT_EQ(file.problem, "belongs to another user");
}

// ---- The count of wrong PINs ------------------------------------------------------------------

TEST_F(PinTest, FiveWrongInARowBlockForAMinuteAndARightOneStartsTheCountAgain) {
    struct Case {
        const char* attempts;  // W wrong, R right, one a second
        bool blocked;
    };
    const Case cases[] = {
        {"WWWW", false},      {"WWWWW", true},           {"WWWWRWWWW", false},
        {"WWWWRWWWWW", true}, {"RWWWWW", true},
    };
    for (const Case& c : cases) {
        // The count is shared by the whole process, so without this the wrong attempts of one case
        // would carry over into the next.
        ResetPinAttempts();
        int64_t t = 1'000'000;
        for (const char* a = c.attempts; *a; ++a, t += 1'000'000)
            RecordPinAttempt(*a == 'R', t);
        // The loop moves the time on after the final attempt too, so one second is taken back. For
        // "WWWWW" the attempts fall at 1 to 5 s, t ends at 6 s and last is 5 s.
        const int64_t last = t - 1'000'000;
        // "WWWWRWWWW" holds eight wrong attempts but never more than four in a row, so it must not
        // block. A fifth wrong one after the R does.
        EXPECT_EQ(PinBlockLeftUs(last) > 0, c.blocked) << c.attempts;
        if (!c.blocked) continue;
        // The block is measured from the attempt that caused it. One microsecond before its end 1
        // is left, and at the end exactly 0, so an attempt at that instant is allowed again.
        EXPECT_EQ(PinBlockLeftUs(last + kPinBlockUs - 1), 1) << c.attempts;
        EXPECT_EQ(PinBlockLeftUs(last + kPinBlockUs), 0) << c.attempts;
    }
}

// ---- The keypad -------------------------------------------------------------------------------

TEST_F(PinTest, NoPinSetAsksNothing) {
    // Nothing is scheduled: a keypad that opened would wait for ever, and the offscreen
    // screen ends the test with a message instead.
    EXPECT_EQ(AskForPin(nullptr), PinCheck::NotSet);
    // No keypad may be left behind either.
    EXPECT_EQ(ui::test::ActiveWindow(), nullptr);
}

// The main window asks only in lock mode, and only for Setup, Delete Data and Close; a wrong PIN
// opens nothing. What the button opens is read while it is on top.
TEST_F(PinTest, InLockModeThePinGuardsSetupDeleteDataAndClose) {
    StoreKnownPin();
    struct Case {
        const char* name;
        bool lock;
        int button;
        const char* pin;  // typed when the keypad shows
        bool keypad;
        // The ID of the dialog the button led to, or 0 when the main window was still on top at
        // the end.
        int opened;
    } cases[] = {
        {"Setup unlocked", false, IDC_SETUP, "", false, IDD_SETUP},
        {"Setup", true, IDC_SETUP, kPin, true, IDD_SETUP},
        {"Setup, wrong PIN", true, IDC_SETUP, "9999", true, 0},
        {"Delete Data", true, IDC_DELETE_DATA, kPin, true, IDD_DELETE},
        {"Delete Data, wrong PIN", true, IDC_DELETE_DATA, "9999", true, 0},
        {"Close", true, IDC_CLOSE, kPin, true, IDD_CLOSE},
        {"Close unlocked", false, IDC_CLOSE, "", false, IDD_CLOSE},
        {"Open/Save", true, IDC_OPEN_SAVE, "", false, IDD_OPEN_SAVE},
        {"Signature", true, IDC_SIGNATURE, "", false, IDD_SIGNATURE},
    };
    for (const Case& c : cases) {
        // The wrong-PIN cases add to the shared count, so each case starts again from zero.
        ResetPinAttempts();
        CMainDlg dlg;
        dlg.lockOverride = c.lock;
        bool keypad = false;
        // No case expects -1, so a script that never reaches the step that sets this fails instead
        // of passing as 0.
        int opened = -1;
        Script s;
        s.Wait(2'000).Click(c.button).Wait(300).Do([&] {
            keypad = Keypad() != nullptr;
            if (keypad && c.button == IDC_SETUP) {
                EXPECT_TRUE(ui::test::SaveScreen("pin-keypad-setup.png"));
            }
        });
        // Cases without a keypad type nothing, as the keys would go to the dialog that the button
        // has just opened.
        if (*c.pin != '\0') Enter(s, c.pin).Wait(300);
        s.Do([&] {
            // A wrong PIN leaves the keypad up, which is not what the button opens.
            if (Keypad()) Keypad()->EndDialog(IDCANCEL);
        });
        s.Wait(300).Do([&] {
            // By now a keypad left up by a wrong PIN has been cancelled, so what is on top is
            // either the main window or the dialog that the button opened. It is read before
            // EndMonitor takes the windows down.
            opened = testsupport::ActiveDialog() == IDD_MAIN ? 0 : testsupport::ActiveDialog();
            apptest::EndMonitor(dlg);
        });
        dlg.DoModal();
        // Steps left over from this case must not run in the next one.
        ui::ClearSchedule();
        EXPECT_EQ(keypad, c.keypad) << c.name;
        EXPECT_EQ(opened, c.opened) << c.name;
    }
}

TEST_F(PinTest, TheRightPinByTouchOrByKeyboardOpens) {
    StoreKnownPin();
    // Returns a function that holds the ID by value, so the tap happens when the script reaches
    // the step and not while the script is being built.
    const auto tap = [](int id) { return [id] { ui::test::TapControl(id); }; };
    struct Way {
        const char* name;
        std::function<void(Script&)> enter;
    };
    const Way ways[] = {
        {"taps", [&](Script& s) {
             // This relies on the digit keys having consecutive IDs, with digit d at IDC_PIN_KEY_0
             // + d.
             for (int d : {1, 2, 3, 4}) s.Do(tap(IDC_PIN_KEY_0 + d));
             s.Do(tap(IDOK));
         }},
        {"keyboard", [](Script& s) { Enter(s, kPin); }},
        {"a digit taken back by Backspace", [](Script& s) {
             // "129" less its last digit is "12", and "34" makes it "1234". If Backspace did
             // nothing, the entry would be "12934" and the PIN wrong.
             s.Type("129").PressKey(VK_BACK).Type("34").PressKey(VK_RETURN);
         }},
        {"a digit taken back by the Backspace key", [&](Script& s) {
             s.Type("129").Do(tap(IDC_PIN_BACKSPACE)).Type("34").PressKey(VK_RETURN);
         }},
    };
    for (const Way& way : ways) {
        Script s;
        s.Wait(100);
        way.enter(s);
        // Without this a way that failed would leave AskForPin waiting. Cancelling gives an answer
        // other than Right, so the check below fails and names the way.
        s.Wait(100).Do([] {  // still open: the way did not give the right PIN
            if (Keypad()) Keypad()->EndDialog(IDCANCEL);
        });
        EXPECT_EQ(AskForPin(nullptr), PinCheck::Right) << way.name;
        ui::ClearSchedule();
    }
}

TEST_F(PinTest, TheEntryShowsAsDotsAndAWrongPinIsSaidAndCleared) {
    StoreKnownPin();
    gdi::Color emptyField{}, oneDot{};
    // 99 is a length that the keypad cannot have here, so the check for 0 passes only if the step
    // really read it.
    size_t afterWrong = 99;
    std::string wrongMessage;
    bool openAfterWrong = false;
    // Reads the pixel in the middle of the field. It has the window colour while nothing is
    // entered, and the text colour when a single dot sits in the centre.
    const auto dotsCentre = [] {
        CWnd* dots = ui::test::Control(IDC_PIN_DOTS);
        CRect r;
        dots->GetClientRect(&r);
        return dots->ClientSurface().Pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    Script s;
    s.Wait(100).Do([&] { emptyField = dotsCentre(); }).Type("5").Do([&] { oneDot = dotsCentre(); });
    // Takes back the "5" typed for the dot; otherwise the wrong entry would be "59999" instead of
    // "9999".
    s.PressKey(VK_BACK);
    Enter(s, "9999").Do([&] {
        openAfterWrong = Keypad() != nullptr;
        wrongMessage = Message();
        afterWrong = Keypad() ? Keypad()->EnteredLength() : 99;
    });
    // This also proves that the wrong entry was cleared: digits left over would make it
    // "99991234", which is not the PIN.
    Enter(s, kPin);
    EXPECT_EQ(AskForPin(nullptr), PinCheck::Right);
    EXPECT_EQ(emptyField, ui::style::kWindow);
    EXPECT_EQ(oneDot, ui::style::kText) << "one digit, one dot in the middle";
    EXPECT_TRUE(openAfterWrong);
    EXPECT_EQ(wrongMessage, "Wrong PIN. 4 tries left before a minute's wait.");
    EXPECT_EQ(afterWrong, 0u);
    EXPECT_EQ(pinAttempts.wrongInRow, 0) << "the right PIN starts the count again";
}

TEST_F(PinTest, TooShortIsSaidAndNotCountedAndEscapeCancels) {
    StoreKnownPin();
    std::string message;
    Script s;
    // Three digits are one short of the minimum. The message is read before Escape, because the
    // control goes away with the keypad.
    Enter(s.Wait(100), "123").Do([&] { message = Message(); }).PressKey(VK_ESCAPE);
    EXPECT_EQ(AskForPin(nullptr), PinCheck::Cancelled);
    EXPECT_EQ(message, "A PIN has 4 to 8 digits. Enter the PIN");
    EXPECT_EQ(pinAttempts.wrongInRow, 0);
}

// Five wrong PINs: the keys go off and the time left counts down; a minute later the same
// keypad takes the right PIN.
TEST_F(PinTest, FiveWrongPinsBlockTheKeypadForAMinute) {
    StoreKnownPin();
    const std::string logPath = (root_.path() / "overtravel.db").string();
    eventlog::Open(logPath, {});
    // A copy of the keypad's state at one moment, since the keypad itself is gone when the checks
    // run.
    struct Seen {
        CPinKeypad::Mode mode;
        std::string message;
        bool digitOn, okOn, cancelOn;
        size_t entered;
    };
    std::vector<Seen> seen;
    // A failed ASSERT here leaves only the lambda and adds no entry, so the indexes after it would
    // shift. The check on the size of seen catches that before any entry is used.
    const auto look = [&] {
        CPinKeypad* k = Keypad();
        ASSERT_NE(k, nullptr);
        seen.push_back({k->GetMode(), Message(), Enabled(IDC_PIN_KEY_0 + 5), Enabled(IDOK),
                        Enabled(IDCANCEL), k->EnteredLength()});
    };
    Script s;
    s.Wait(100);
    for (int i = 0; i < 4; ++i) Enter(s, "9999");
    s.Do(look);                        // 0: four wrong, still taking PINs
    Enter(s, "9999").Do(look);         // 1: the fifth: blocked
    s.Do([] { EXPECT_TRUE(ui::test::SaveScreen("pin-keypad-blocked.png")); });
    s.Type("12").Do(look);             // 2: digits go nowhere
    // The waits are in milliseconds and add up from the fifth wrong PIN: 59,500, then 59,999, then
    // 60,000, which is the first instant at which digits count again.
    s.Wait(59'500).Do(look);           // 3: half a second left
    s.Wait(499).Do(look);              // 4: still (59.999 s)
    s.Wait(1).Type(kPin).Do(look);     // 5: typed the instant the minute is over
    s.PressKey(VK_RETURN);
    EXPECT_EQ(AskForPin(nullptr), PinCheck::Right);

    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].mode, CPinKeypad::Mode::Entry);
    EXPECT_EQ(seen[0].message, "Wrong PIN. 1 try left before a minute's wait.");
    EXPECT_EQ(seen[1].mode, CPinKeypad::Mode::Blocked);
    EXPECT_EQ(seen[1].message, "Too many wrong PINs. Try again in 60 s.");
    EXPECT_FALSE(seen[1].digitOn);
    EXPECT_FALSE(seen[1].okOn);
    EXPECT_TRUE(seen[1].cancelOn);
    EXPECT_EQ(seen[2].entered, 0u);
    // The seconds are rounded up: half a second left reads as 1 s, so the message does not show 0
    // while the keypad is still blocked.
    EXPECT_EQ(seen[3].message, "Too many wrong PINs. Try again in 1 s.");
    EXPECT_EQ(seen[4].mode, CPinKeypad::Mode::Blocked);
    EXPECT_EQ(seen[5].mode, CPinKeypad::Mode::Entry);
    EXPECT_EQ(seen[5].message, "Enter the PIN");
    EXPECT_TRUE(seen[5].digitOn && seen[5].okOn);
    // Only the four digits of the PIN are there. Had the "12" typed during the block been kept,
    // there would be six.
    EXPECT_EQ(seen[5].entered, 4u);

    // The event log has each attempt and the block, and never a PIN.
    eventlog::Close();
    eventlog::StoreError error;
    auto store = eventlog::Store::Open(logPath, eventlog::Store::Access::ReadOnly, &error);
    ASSERT_TRUE(store) << error.text;
    std::string logged;
    // The events come newest first, so putting each in front of the text gives them in the order
    // in which they happened.
    for (const eventlog::Event& e : store->Events({}))
        logged.insert(0, e.action + (e.detail.empty() ? "" : " (" + e.detail + ")") + "; ");
    EXPECT_EQ(logged, "PIN wrong; PIN wrong; PIN wrong; PIN wrong; PIN wrong; PIN blocked (5 wrong "
                      "in a row; the keypad takes none for 60 s); PIN right; ");
}

// Leaving a blocked keypad answers Blocked; asking again within the minute opens it blocked.
TEST_F(PinTest, ABlockOutlastsTheKeypad) {
    StoreKnownPin();
    Script s;
    s.Wait(100);
    // One Enter more than this would meet a keypad that is already blocked, so the loop takes its
    // count from the same constant as the rule.
    for (int i = 0; i < kWrongPinsBeforeBlock; ++i) Enter(s, "9999");
    s.PressKey(VK_ESCAPE);
    EXPECT_EQ(AskForPin(nullptr), PinCheck::Blocked);

    std::string reopened;
    // The steps stay queued after the temporary Script is gone. Waiting 30.5 s of the 60 leaves
    // 29.5, which is rounded up to 30 in the message.
    Script().Wait(30'500).Do([&] { reopened = Message(); }).PressKey(VK_ESCAPE);
    EXPECT_EQ(AskForPin(nullptr), PinCheck::Blocked);
    EXPECT_EQ(reopened, "Too many wrong PINs. Try again in 30 s.") << "29.5 s left";

    // Another 30 s brings the total to 60.5 s since the block began, so this keypad opens blocked
    // and then takes the PIN without being reopened.
    Enter(Script().Wait(30'000), kPin);
    EXPECT_EQ(AskForPin(nullptr), PinCheck::Right);
}

TEST_F(PinTest, AnUnusableFileOpensNothingAndSaysHowToFixIt) {
    StoreKnownPin();
    ::chmod(PinFileOnDisk().c_str(), 0644);
    std::string message;
    // Starts as true, so that the check for false cannot pass if the step is never reached.
    bool digitOn = true;
    Script s;
    Enter(s.Wait(100), kPin).Do([&] {
        message = Message();
        digitOn = Enabled(IDC_PIN_KEY_0 + 1);
        EXPECT_TRUE(ui::test::SaveScreen("pin-keypad-unusable.png"));
    });
    s.PressKey(VK_ESCAPE);
    // The right PIN was typed and still opened nothing. Leaving a keypad that cannot check PINs
    // answers Blocked, not Cancelled.
    EXPECT_EQ(AskForPin(nullptr), PinCheck::Blocked);
    EXPECT_EQ(message,
              "The PIN cannot be checked: the PIN file is open to others (mode 0644, not 0600). "
              "Set the PIN again on a terminal: overtravel --set-pin");
    EXPECT_FALSE(digitOn);
}

// Over the running monitor at the kiosk sizes: keys as large as the on-screen keyboard's, the
// whole keypad on the screen.
template <int W, int H>
class PinKeypadOnScreen : public apptest::MonitorTestAt<W, H> {
protected:
    void Check() {
        std::string error;
        ASSERT_TRUE(StorePin(kPin, &error)) << error;
        CMainDlg dlg;
        PinCheck result = PinCheck::NotSet;
        std::vector<CRect> keys;
        CRect keypad, keyboardKey;
        const std::string name =
            "pin-keypad-" + std::to_string(W) + "x" + std::to_string(H) + ".png";
        Script s;
        // AskForPin blocks inside this step, and the steps after it run while the keypad is open.
        // Escape has to close the keypad before the step that ends the monitor can do its work.
        s.Wait(3'000).Do([&] { result = AskForPin(&dlg); });
        s.Wait(300).Type("12").Do([&] {
            EXPECT_TRUE(ui::test::SaveScreen(name));
            ui::test::ActiveWindow()->GetWindowRect(&keypad);
            // The IDs run from digit 0 through digit 9 to Backspace without a gap, so the index in
            // keys equals the digit and Backspace is at 10.
            for (int id = IDC_PIN_KEY_0; id <= IDC_PIN_BACKSPACE; ++id) {
                CRect r;
                ui::test::Control(id)->GetWindowRect(&r);
                keys.push_back(r);
            }
            keyboardKey = ui::OnScreenKeyboard::Open()->KeyScreenRect("5");
        });
        s.PressKey(VK_ESCAPE).Do([&] {
            runState.stopRequested = true;
            dlg.EndDialog(IDOK);
        });
        dlg.DoModal();
        EXPECT_EQ(result, PinCheck::Cancelled);
        ASSERT_EQ(keys.size(), 11u);
        // An empty rectangle would have no width, and the Backspace check below would then pass
        // whatever the size of the key.
        ASSERT_FALSE(keyboardKey.IsEmpty());
        for (size_t digit = 0; digit < 10; ++digit) {
            EXPECT_EQ(keys[digit].Width(), keyboardKey.Width()) << digit;
            EXPECT_EQ(keys[digit].Height(), keyboardKey.Height()) << digit;
        }
        EXPECT_GE(keys[10].Width(), keyboardKey.Width()) << "Backspace";
        EXPECT_GE(keypad.left, 0);
        EXPECT_GE(keypad.top, 0);
        // The right and bottom edges of a rectangle lie just outside it, so being equal to the
        // screen size still means fully on the screen.
        EXPECT_LE(keypad.right, W);
        EXPECT_LE(keypad.bottom, H);
    }
};

using PinKeypad1024x768 = PinKeypadOnScreen<1024, 768>;
using PinKeypad1920x1080 = PinKeypadOnScreen<1920, 1080>;
// TEST_F needs a plain name for its fixture. The comma between the template's two sizes would
// split the macro's arguments, hence the aliases.
TEST_F(PinKeypad1024x768, KeysAsLargeAsTheKeyboardsOverTheMonitor) { Check(); }
TEST_F(PinKeypad1920x1080, KeysAsLargeAsTheKeyboardsOverTheMonitor) { Check(); }

// ---- overtravel --set-pin ---------------------------------------------------------------------

struct SetPinRun {
    int code;
    std::string out, err;
};

// Runs the command with `input` on a pipe, as `printf ... | overtravel --set-pin` would.
SetPinRun RunSetPin(const std::string& input) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    // All the input is written before anyone reads it, so it has to fit into the pipe's buffer or
    // this would wait for ever. Closing the write end afterwards lets the reader see the end of
    // the input.
    EXPECT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(fds[1]);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    SetPinRun run;
    run.code = SetPinFromTerminal(fds[0], out, err);
    ::close(fds[0]);
    // Reads the file from its start and closes it, so it can be called only once for each file.
    const auto text = [](std::FILE* f) {
        std::string s;
        std::rewind(f);
        // c is an int because EOF has to stay distinct from every byte value.
        for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
        std::fclose(f);
        return s;
    };
    run.out = text(out);
    run.err = text(err);
    return run;
}

TEST_F(PinTest, SetPinFromLines) {
    struct Case {
        const char* name;
        bool pinBefore;  // kPin set before
        const char* input;
        int code;
        const char* said;        // in the output or the errors
        const char* rightAfter;  // the PIN that opens afterwards; null: none set
    };
    const Case cases[] = {
        {"set", false, "56789\n56789\n", kSetPinDone, "PIN set", "56789"},
        {"replaced", true, "56789\n56789\n", kSetPinDone, "PIN set", "56789"},
        {"carriage returns", false, "4321\r\n4321\r\n", kSetPinDone, "PIN set", "4321"},
        {"eight digits", false, "12345678\n12345678\n", kSetPinDone, "PIN set", "12345678"},
        {"entries differ", true, "56789\n56788\n", kSetPinRefused, "the two entries differ",
         kPin},
        {"not digits", true, "12a4\n12a4\n", kSetPinRefused, "4 to 8 digits", kPin},
        {"three digits", false, "123\n123\n", kSetPinRefused, "4 to 8 digits", nullptr},
        {"nine digits", false, "123456789\n123456789\n", kSetPinRefused, "4 to 8 digits",
         nullptr},
        {"no second entry", true, "56789\n", kSetPinRefused, "not entered again", kPin},
        {"no input", true, "", kSetPinRefused, "no PIN was entered", kPin},
        {"removed", true, "\n", kSetPinDone, "PIN removed", nullptr},
        {"nothing to remove", false, "\n", kSetPinDone, "No PIN was set", nullptr},
    };
    fs::create_directories(root_.path() / "Corvane");  // a data root: the event log hears of it
    for (const Case& c : cases) {
        // Each case starts with no PIN or with kPin, whatever the case before it left.
        fs::remove_all(PinFileOnDisk());
        if (c.pinBefore) StoreKnownPin();
        const SetPinRun run = RunSetPin(c.input);
        EXPECT_EQ(run.code, c.code) << c.name << ": " << run.err;
        EXPECT_NE((run.out + run.err).find(c.said), std::string::npos)
            << c.name << ": " << run.out << run.err;
        // "123" also catches the eight- and nine-digit entries, which begin with it.
        for (const char* typed : {"56789", "1234", "4321", "12a4", "123"})
            EXPECT_EQ((run.out + run.err).find(typed), std::string::npos) << c.name << " echoed";
        const PinFile file = ReadPinFile();
        if (!c.rightAfter) {
            EXPECT_EQ(file.state, PinFileState::NotSet) << c.name;
            continue;
        }
        ASSERT_EQ(file.state, PinFileState::Set) << c.name << ": " << file.problem;
        // For a refused entry rightAfter is kPin where one was set before, so this shows that a
        // refusal leaves the old PIN working.
        EXPECT_TRUE(PinMatches(file.hash, c.rightAfter)) << c.name;
        EXPECT_EQ(Permissions(PinFileOnDisk()), 0600u) << c.name;
    }
    eventlog::StoreError error;
    auto store = eventlog::Store::Open(os::MapPath(eventlog::kLogFile),
                                       eventlog::Store::Access::ReadOnly, &error);
    ASSERT_TRUE(store) << error.text;
    std::string logged;
    for (const eventlog::Event& e : store->Events({})) logged.insert(0, e.action + "; ");
    // The four "PIN set" come from the first four cases and the removal from the case "removed".
    // Refused entries, removing a PIN that was not set and the direct StorePin calls of the setup
    // leave no event.
    EXPECT_EQ(logged, "PIN set; PIN set; PIN set; PIN set; PIN removed; ")
        << "each change, and never a PIN";
}

}  // namespace
