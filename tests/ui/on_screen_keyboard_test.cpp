// The shell's "open" and the on-screen keyboard it starts: a top-level window that types into
// the focused edit box of the window under it without ever taking the focus.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/ui/on_screen_keyboard.h"
#include "platform/ui/style.h"
#include "platform/ui/system.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/ui.h"
#include "tests/ui/dialog_fixture.h"
#include "tests/support/param_name.h"

namespace {

using namespace uitest;
using ui::OnScreenKeyboard;
using ui::test::Script;
using Input = backend::InputEvent::Kind;

// The one program that the tests expect the shell to open. The colour below it is the bare
// desktop, used to show that no window covers a point.
constexpr const char* kOsk = "C:\\Windows\\System32\\osk.exe";
constexpr gdi::Color kDesktop{46, 64, 83};

// ShellExecute returns a handle that is really a number: above 32 means success, and 32 or less is
// an error code such as SE_ERR_FNF. Casting it to an integer lets the tests compare it directly.
INT_PTR Shell(const char* verb, const char* file, CWnd* owner = nullptr) {
    return reinterpret_cast<INT_PTR>(
        ShellExecute(owner, verb, file, nullptr, nullptr, SW_SHOWNORMAL));
}

std::string Label(char c) { return c == ' ' ? "Space" : std::string(1, c); }

// Taps the keys that type `text`: a capital is Shift and then its letter.
Script& TapText(Script& s, std::string_view text) {
    // Shift holds for one key only, so it is tapped again before each capital: "North-1" takes
    // eight taps for seven characters. The casts to unsigned char are needed because the character
    // functions are undefined for negative values.
    for (const char c : text) {
        if (std::isupper(static_cast<unsigned char>(c))) s.TapKey("Shift");
        s.TapKey(Label(static_cast<char>(std::tolower(static_cast<unsigned char>(c)))));
    }
    return s;
}

CRect WindowOf(const CWnd& w) {
    CRect r;
    w.GetWindowRect(&r);
    return r;
}

std::string NameText(const CDialog& dlg) { return dlg.GetDlgItem(IDC_NAME)->WindowText(); }

// ---- The shell --------------------------------------------------------------------------------

struct Call {
    const char* verb;
    const char* file;
};

std::string CallName(const testing::TestParamInfo<Call>& row) {
    return testsupport::Name(row.param.verb, row.param.file);
}

class ShellOpens : public ::testing::TestWithParam<Call> {};

TEST_P(ShellOpens, TheKeyboardShownOnTopWithoutTakingTheFocus) {
    ui::test::Session session;
    CWnd main;
    // This window covers the whole screen, so the keyboard can be seen only if it is placed above
    // it. The assertion that it is active gives the later focus checks a known start.
    main.CreateEx(WS_POPUP | WS_CAPTION | WS_VISIBLE, "Main", {0, 0, 1024, 768}, nullptr);
    ui::test::Pump();
    ASSERT_EQ(CWnd::GetActiveWindow(), &main);

    EXPECT_GT(Shell(GetParam().verb, GetParam().file, &main), 32);
    ui::test::Pump();
    OnScreenKeyboard* kb = OnScreenKeyboard::Current();
    ASSERT_NE(kb, nullptr);
    EXPECT_TRUE(kb->IsWindowVisible());
    EXPECT_EQ(kb->GetParent(), nullptr);  // nobody's: it outlives the window that asked
    EXPECT_EQ(kb->GetTopLevelParent(), kb);
    EXPECT_EQ(CWnd::GetActiveWindow(), &main);
    EXPECT_EQ(CWnd::GetFocus(), &main);
    const CRect r = WindowOf(*kb);
    // Samples the middle of the keyboard's lower edge, 2 pixels up, where its bare face shows and
    // no key is in the way.
    const gdi::Color shown = ui::CaptureScreen().Pixel(r.left + r.Width() / 2, r.bottom - 2);
    EXPECT_EQ(shown, ui::style::kFace);  // above the window that covers the screen
}

// The path is matched by meaning and not by spelling: upper and lower case, forward slashes, a
// missing drive and "." or ".." parts all lead to the same file. A null or empty verb counts as
// "open", and the verb's case does not matter.
INSTANTIATE_TEST_SUITE_P(
    Spellings, ShellOpens,
    ::testing::Values(Call{"open", kOsk}, Call{"open", "c:\\windows\\system32\\OSK.EXE"},
                      Call{"Open", "C:/Windows/System32/osk.exe"},
                      Call{nullptr, "\\Windows\\System32\\osk.exe"},
                      Call{"", "C:\\Windows\\Temp\\..\\System32\\.\\osk.exe"}),
    CallName);

class ShellRefuses : public ::testing::TestWithParam<Call> {};

TEST_P(ShellRefuses, WithFileNotFoundAndOpensNothing) {
    ui::test::Session session;
    EXPECT_EQ(Shell(GetParam().verb, GetParam().file), SE_ERR_FNF);
    ui::test::Pump();
    EXPECT_EQ(OnScreenKeyboard::Current(), nullptr);
    const gdi::Size screen = ui::ScreenSize();
    // The bottom centre is where the keyboard would stand, so the desktop colour there shows that
    // nothing was opened.
    EXPECT_EQ(ui::CaptureScreen().Pixel(screen.cx / 2, screen.cy - 10), kDesktop);
}

// Near misses in both fields: another program, an added extension, the wrong directory, a bare
// file name, an empty or null file, other verbs, and "openx", which merely begins with the right
// verb.
INSTANTIATE_TEST_SUITE_P(Calls, ShellRefuses,
                         ::testing::Values(Call{"open", "C:\\Windows\\System32\\calc.exe"},
                                           Call{"open", "C:\\Windows\\System32\\osk.exe.lnk"},
                                           Call{"open", "C:\\Windows\\osk.exe"},
                                           Call{"open", "osk.exe"}, Call{"open", "/bin/sh"},
                                           Call{"open", ""}, Call{"open", nullptr},
                                           Call{"edit", kOsk}, Call{"runas", kOsk},
                                           Call{"openx", kOsk}),
                         CallName);

TEST(Shell, WithoutAWindowSystemFailsAndTheKeyboardGoesWithIt) {
    {
        ui::test::Session session;
        ASSERT_GT(Shell("open", kOsk), 32);
        ASSERT_NE(OnScreenKeyboard::Current(), nullptr);
    }
    EXPECT_EQ(OnScreenKeyboard::Current(), nullptr);
    EXPECT_LE(Shell("open", kOsk), 32);
    ui::test::Session next;
    EXPECT_EQ(OnScreenKeyboard::Current(), nullptr);
}

// ---- Layout and look --------------------------------------------------------------------------

class KeyboardLayout : public ::testing::TestWithParam<gdi::Size> {};

TEST_P(KeyboardLayout, SitsAtTheBottomWithFingerSizedKeys) {
    const gdi::Size screen = GetParam();
    ui::test::Session session(screen);
    ASSERT_GT(Shell("open", kOsk), 32);
    const OnScreenKeyboard& kb = *OnScreenKeyboard::Current();
    const CRect w = WindowOf(kb);
    EXPECT_EQ(w.bottom, screen.cy);
    EXPECT_GE(w.left, 0);
    EXPECT_LE(w.right, screen.cx);
    // The space to the left and right must be equal, but a difference of 1 is allowed because an
    // odd remainder cannot be halved.
    EXPECT_LE(std::abs(w.left - (screen.cx - w.right)), 1);
    // The smallest key height scales with the screen: 37 at a height of 600 and 67 at 1080, as the
    // division rounds down.
    const int minH = screen.cy / 16;  // 48 at 768
    for (const char* label : {"a", "z", "0", "-", "_", ".", "(", "&", "Backspace", "Enter", "Tab",
                              "Shift", "Space", "Close"}) {
        const CRect k = kb.KeyScreenRect(label);
        EXPECT_GE(k.Height(), minH) << label;
        EXPECT_GE(k.Width(), k.Height()) << label;
        EXPECT_TRUE(w.Covers(k)) << label;
    }
    // Neighbours do not overlap.
    EXPECT_LE(kb.KeyScreenRect("a").right, kb.KeyScreenRect("s").left);
    EXPECT_LE(kb.KeyScreenRect("q").bottom, kb.KeyScreenRect("a").top);
}

INSTANTIATE_TEST_SUITE_P(Screens, KeyboardLayout,
                         ::testing::Values(gdi::Size{1024, 768}, gdi::Size{800, 600},
                                           gdi::Size{1920, 1080}),
                         testsupport::SizeName());

TEST(OnScreenKeyboard, KeysAreRaisedFramesOnTheFaceColourAndShiftSinksAndCapitalises) {
    ui::test::Session session;
    ASSERT_GT(Shell("open", kOsk), 32);
    ui::test::Pump();
    const OnScreenKeyboard& kb = *OnScreenKeyboard::Current();
    const CRect w = WindowOf(kb);
    // Key rectangles are in screen coordinates, while the captured surface starts at the window's
    // own corner, so the window's position is subtracted.
    const auto at = [&](const gdi::Surface& s, int x, int y) {
        return s.Pixel(x - w.left, y - w.top);
    };
    // Pixels of the label: anything but the face inside the bevel.
    const auto inkIn = [&](const gdi::Surface& s, const CRect& r) {
        // The 4 pixels left out on each side skip the bevel. The comparison adds 1 for a pixel
        // that differs from the face and 0 otherwise.
        int ink = 0;
        for (int y = r.top + 4; y < r.bottom - 4; ++y)
            for (int x = r.left + 4; x < r.right - 4; ++x) ink += at(s, x, y) != ui::style::kFace;
        return ink;
    };
    const CRect n = kb.KeyScreenRect("n");
    const CRect shift = kb.KeyScreenRect("Shift");
    const gdi::Surface before = ui::CaptureWindow(kb);
    EXPECT_EQ(at(before, n.left - 1, n.top + 5), ui::style::kFace);  // the gap
    // A raised key is light at its top left and dark at its bottom right. Right and bottom lie
    // just outside the rectangle, so its last pixel is at - 1.
    EXPECT_EQ(at(before, n.left, n.top), ui::style::kLight);
    EXPECT_EQ(at(before, n.right - 1, n.bottom - 1), ui::style::kDarkShadow);
    EXPECT_EQ(at(before, n.left + 3, n.top + n.Height() / 2), ui::style::kFace);
    EXPECT_GT(inkIn(before, n), 10);  // the label
    // Never active: its caption stays in the inactive colour.
    EXPECT_EQ(at(before, w.left + w.Width() / 2, w.top + 5), ui::style::kCaptionInactive);

    Script().TapKey("Shift");
    // No modal dialog is running to play the queued tap, so the clock is advanced by hand before
    // the state is read.
    ui::test::AdvanceMs(50);
    ASSERT_TRUE(kb.Shifted());
    const gdi::Surface after = ui::CaptureWindow(kb);
    EXPECT_EQ(at(after, shift.left, shift.top), ui::style::kDarkShadow);  // sunk
    // While Shift is held the labels are drawn as capitals, and "N" covers more pixels than "n",
    // so the ink count reveals the change without comparing shapes.
    EXPECT_GT(inkIn(after, n), inkIn(before, n));                         // "N" over "n"
}

// ---- Typing -----------------------------------------------------------------------------------

TEST(OnScreenKeyboard, TapsTypeIntoTheFocusedEditOfAModalDialogAndEnterPressesItsDefault) {
    ui::test::Session session;
    CTestDlg dlg;
    int changesBefore = 0;
    Script s;
    s.Do([&] {
        // The count is read as the first step runs, because filling the boxes at the start may
        // already have raised it. Only the difference is tested later.
        changesBefore = dlg.changes;
        const CRect before = WindowOf(dlg);
        EXPECT_GT(Shell("open", kOsk, &dlg), 32);
        // The dialog moved up clear of the keys.
        const CRect after = WindowOf(dlg);
        // The dialog's bottom must meet the keyboard's top exactly, with the left edge and the
        // height unchanged: it is moved straight up and not resized.
        EXPECT_EQ(after.bottom, WindowOf(*OnScreenKeyboard::Current()).top);
        EXPECT_EQ(after.left, before.left);
        EXPECT_EQ(after.Height(), before.Height());
    });
    // This only adds taps to the script. They play inside DoModal below, after the step that opens
    // the keyboard.
    TapText(s, "North-1");
    // Pressing the keyboard's caption does not take the focus either.
    s.Do([] {
        const CRect k = WindowOf(*OnScreenKeyboard::Current());
        ui::test::ClickAt({k.left + 100, k.top + 10});
    });
    s.Do([&] {
        EXPECT_EQ(NameText(dlg), "North-1");
        EXPECT_EQ(dlg.changes - changesBefore, 7);  // one notification a character, as typed
        EXPECT_EQ(CWnd::GetActiveWindow(), &dlg);
        EXPECT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(IDC_NAME));
        EXPECT_TRUE(dlg.IsWindowEnabled());
        EXPECT_TRUE(ui::test::SaveScreen("ui-on-screen-keyboard.png"));
    });
    // The dialog stays usable under it: a click moves the focus, and the keys follow it.
    s.Click(IDC_COUNT).Do([] { ui::test::PressKey('A', backend::kCtrl); });
    // Ctrl+A has selected the old number, so the 7 replaces it instead of being added to it.
    TapText(s, "7");
    s.TapKey("Enter");
    // The keyboard's Enter presses the dialog's default button. The texts typed into the two boxes
    // must then be found in the dialog's own name and count.
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.name, "North-1");
    EXPECT_EQ(dlg.count, 7);
    // It belongs to no dialog: it stays until the user closes it.
    ASSERT_NE(OnScreenKeyboard::Current(), nullptr);
    EXPECT_TRUE(OnScreenKeyboard::Current()->IsWindowVisible());
}

struct Keys {
    std::vector<std::string> labels;
    const char* typed;  // into the name box, whose "Line 3" starts selected
};

// Clicks a sequence of keys with the mouse and compares the text that results, so that special
// keys and the one-key Shift are tested by their effect.
class KeyPresses : public ::testing::TestWithParam<Keys> {};

TEST_P(KeyPresses, ActAsTheKeysOfAKeyboard) {
    ui::test::Session session;
    CTestDlg dlg;
    std::string typed;
    // Starts as true, so that the test fails if the step that reads the real state never runs.
    bool shiftLeft = true;
    Script s;
    s.Do([] { Shell("open", kOsk); });
    // The label is copied into the step, which runs only later, inside DoModal.
    for (const std::string& l : GetParam().labels)
        s.Do([l] { ui::test::ClickAt(ui::test::OnScreenKey(l)); });  // by mouse this time
    s.Do([&] {
        typed = NameText(dlg);
        shiftLeft = OnScreenKeyboard::Current()->Shifted();
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_EQ(typed, GetParam().typed);
    EXPECT_FALSE(shiftLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, KeyPresses,
    ::testing::Values(Keys{{"Shift", "n", "o"}, "No"},  // Shift holds for one key
                      Keys{{"Shift", "Shift", "n"}, "n"}, Keys{{"a", "b", "Backspace"}, "a"},
                      Keys{{"Backspace"}, ""},  // removes the selection
                      Keys{{"x", "Space", "_", ".", "&", "(", "9", ")"}, "x _.&(9)"},
                      Keys{{"Shift", "7"}, "7"}),
    [](const auto& row) {
        std::string keys;
        for (const std::string& label : row.param.labels) keys += label + " ";
        return testsupport::Name(keys);
    });

TEST(OnScreenKeyboard, TabAndShiftTabMoveTheFocusAsTheKeysDo) {
    ui::test::Session session;
    CTestDlg dlg;
    std::vector<int> focus;
    // Records the control id at the moment the step runs; the whole path is compared at the end.
    const auto note = [&] { focus.push_back(CWnd::GetFocus()->GetDlgCtrlID()); };
    Script()
        .Do([] { Shell("open", kOsk); })
        .TapKey("Tab")
        .Do(note)
        .TapKey("Tab")
        .Do(note)
        .TapKey("Shift")
        .TapKey("Tab")
        .Do(note)
        .Do([&] { dlg.EndDialog(IDCANCEL); });
    dlg.DoModal();
    // The focus starts in the name box, goes to the count and then the size, and Shift with Tab
    // takes it back to the count. Shift applies to that one Tab.
    EXPECT_EQ(focus, (std::vector<int>{IDC_COUNT, IDC_SIZE, IDC_COUNT}));
}

TEST(OnScreenKeyboard, KeysWithoutAnEditBoxInFocusDoNothingHarmful) {
    ui::test::Session session;
    // No window at all.
    ASSERT_GT(Shell("open", kOsk), 32);
    for (const char* l : {"a", "Backspace", "Tab", "Enter", "Shift", "b", "Space"}) {
        // With no dialog there is no modal loop to play a script, so the taps are sent directly
        // and the queue is pumped after each one.
        ui::test::Tap(ui::test::OnScreenKey(l));
        ui::test::Pump();
    }
    EXPECT_NE(OnScreenKeyboard::Current(), nullptr);
    EXPECT_EQ(CWnd::GetActiveWindow(), nullptr);
    EXPECT_EQ(CWnd::GetFocus(), nullptr);
    // A button in focus: a character does nothing, Enter presses it as the real key would.
    CTestDlg dlg;
    Script()
        .Do([&] { dlg.GetDlgItem(IDCANCEL)->SetFocus(); })
        .TapKey("x")
        .TapKey("Backspace")
        .Do([&] { EXPECT_EQ(NameText(dlg), "Line 3"); })
        .TapKey("Enter");
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// Press, slide and release on the keys, as the state machine in the header says.
struct Step {
    Input kind;  // MouseDown, MouseMove, MouseUp; Quit stands for WM_CANCELMODE
    const char* key;
};

struct Slide {
    std::vector<Step> steps;
    const char* typed;
};

class KeySlides : public ::testing::TestWithParam<Slide> {};

TEST_P(KeySlides, OnlyAReleaseOnThePressedKeyTypesIt) {
    ui::test::Session session;
    CTestDlg dlg;
    std::string typed;
    // Starts as Pressed, the opposite of what is expected, so that a step that never runs cannot
    // pass as Idle.
    OnScreenKeyboard::State state = OnScreenKeyboard::State::Pressed;
    Script s;
    s.Do([] { Shell("open", kOsk); });
    for (const Step& st : GetParam().steps) {
        s.Do([st] {
            if (st.kind == Input::Quit) {
                // Sent and not posted, so the press has been cancelled before the next step
                // releases the button.
                OnScreenKeyboard::Current()->SendMessage(WM_CANCELMODE);
                return;
            }
            ui::test::Inject({st.kind, ui::test::OnScreenKey(st.key), 0, 0, 0, {}});
        });
    }
    s.Do([&] {
        typed = NameText(dlg);
        state = OnScreenKeyboard::Current()->GetPressState();
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_EQ(typed, GetParam().typed);
    EXPECT_EQ(state, OnScreenKeyboard::State::Idle);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, KeySlides,
    ::testing::Values(
        Slide{{{Input::MouseDown, "k"}, {Input::MouseUp, "k"}}, "k"},
        Slide{{{Input::MouseDown, "k"}, {Input::MouseMove, "l"}, {Input::MouseUp, "l"}}, "Line 3"},
        Slide{{{Input::MouseDown, "k"},
               {Input::MouseMove, "l"},
               {Input::MouseMove, "k"},
               {Input::MouseUp, "k"}},
              "k"},
        Slide{{{Input::MouseDown, "k"}, {Input::Quit, "k"}, {Input::MouseUp, "k"}}, "Line 3"}),
    [](const auto& row) {
        std::string steps;
        for (const Step& st : row.param.steps) {
            // Turns the steps into words for the test's name, so that a failure shows the
            // sequence. What is neither a press, a move nor a release is the cancel marker.
            steps += st.kind == Input::MouseDown ? "down "
                     : st.kind == Input::MouseMove ? "move "
                     : st.kind == Input::MouseUp   ? "up "
                                                   : "cancel ";
            steps += std::string(st.key) + " ";
        }
        return testsupport::Name(steps);
    });

TEST(OnScreenKeyboard, AFingerInTheGapBetweenKeysHitsTheNearest) {
    ui::test::Session session;
    CTestDlg dlg;
    std::string typed;
    Script()
        .Do([] { Shell("open", kOsk); })
        .Do([] {
            const CRect g = OnScreenKeyboard::Current()->KeyScreenRect("g");
            // The right edge lies just outside the rectangle, so this x belongs to the gap and no
            // longer to "g". That key is the nearest, and the tap must count for it.
            ui::test::Tap({g.right, g.top + g.Height() / 2});  // the first pixel of the gap
        })
        .Do([&] {
            typed = NameText(dlg);
            dlg.EndDialog(IDCANCEL);
        });
    dlg.DoModal();
    EXPECT_EQ(typed, "g");
}

// ---- Opening and closing ----------------------------------------------------------------------

enum class CloseBy { Key, CloseBox, SystemMenu };

// GoogleTest prints parameters through this operator, so failures show a word instead of a number.
std::ostream& operator<<(std::ostream& out, CloseBy by) {
    switch (by) {
        case CloseBy::Key: return out << "Key";
        case CloseBy::CloseBox: return out << "CloseBox";
        case CloseBy::SystemMenu: return out << "SystemMenu";
    }
    // Reached only for a value outside the enumerators; it prints nothing but still returns the
    // stream.
    return out;
}

class KeyboardClose : public ::testing::TestWithParam<CloseBy> {};

TEST_P(KeyboardClose, RemovesTheWindowAndLeavesTheDialogAsItWas) {
    ui::test::Session session;
    CTestDlg dlg;
    CRect was;
    // The results are gathered inside the script, while the windows exist, and tested after
    // DoModal. They start as false, so a step that did not run shows up as a failure.
    bool gone = false, desktopShows = false, dialogKept = false, reopened = false;
    Script s;
    s.Do([&] {
        Shell("open", kOsk, &dlg);
        // The position has to be saved now, because after closing there is no keyboard left to ask
        // for it.
        was = WindowOf(*OnScreenKeyboard::Current());
    });
    switch (GetParam()) {
        case CloseBy::Key: s.TapKey("Close"); break;
        case CloseBy::CloseBox:
            s.Do([] { ui::test::Tap(ui::test::CloseBoxOf(*OnScreenKeyboard::Current())); });
            break;
        case CloseBy::SystemMenu:
            // Two steps are needed: the first click opens the menu, and only then is there a row
            // to hit. Row 0 is the entry that closes the keyboard.
            s.Do([] {
                 ui::test::ClickAt(ui::test::SystemMenuOf(*OnScreenKeyboard::Current()));
             }).Do([] { ui::test::ClickAt(ui::test::SystemMenuRow(0)); });
            break;
    }
    s.Wait(20).Do([&] {
        gone = OnScreenKeyboard::Current() == nullptr;
        // Its bottom corner lies outside the dialog: the desktop shows there again.
        desktopShows = ui::CaptureScreen().Pixel(was.left + 2, was.bottom - 2) == kDesktop;
        // Both the active window and the focused box must be unchanged, or the text typed after
        // reopening would go elsewhere.
        dialogKept =
            CWnd::GetActiveWindow() == &dlg && CWnd::GetFocus() == dlg.GetDlgItem(IDC_NAME);
        // The order of the tests matters: the pointer is checked before its visibility is asked
        // for, so a failed opening gives false and not a crash.
        reopened = Shell("open", kOsk, &dlg) > 32 && OnScreenKeyboard::Current() &&
                   OnScreenKeyboard::Current()->IsWindowVisible();
    });
    // The box must hold exactly "ok" at the end. The original text was selected at the start, so
    // this also shows that closing and reopening left the selection alone.
    TapText(s, "ok");
    std::string typed;
    s.Do([&] {
        typed = NameText(dlg);
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_TRUE(gone);
    EXPECT_TRUE(desktopShows);
    EXPECT_TRUE(dialogKept);
    EXPECT_TRUE(reopened);
    EXPECT_EQ(typed, "ok");  // the keyboard opened again types as the first did
}

INSTANTIATE_TEST_SUITE_P(Ways, KeyboardClose,
                         ::testing::Values(CloseBy::Key, CloseBy::CloseBox, CloseBy::SystemMenu),
                         testsupport::PrintedName());

// A plain white top-level window.
class Sheet : public CWnd {};

// A starting rectangle for the asking window, and whether opening the keyboard should move it up.
struct Room {
    CRect window;
    bool lifted;  // else it stays where it is
};

class MakesRoom : public ::testing::TestWithParam<Room> {};

TEST_P(MakesRoom, ForTheWindowThatAskedWhenItFitsAbove) {
    ui::test::Session session;  // the keyboard's top lies at 522 on 1024 x 768
    Sheet asking;
    asking.CreateEx(WS_POPUP | WS_CAPTION | WS_VISIBLE, "Asking", GetParam().window, nullptr);
    ASSERT_GT(Shell("open", kOsk, &asking), 32);
    const CRect kb = WindowOf(*OnScreenKeyboard::Current());
    const CRect w = GetParam().window;
    // A lifted window keeps its left and right edges and its height, and its bottom lands on the
    // keyboard's top. With that top at 522, a window from 300 to 700 is 400 high and moves to 122
    // to 522.
    const CRect want = GetParam().lifted ? CRect{w.left, kb.top - w.Height(), w.right, kb.top} : w;
    EXPECT_EQ(WindowOf(asking), want);
    EXPECT_EQ(CWnd::GetActiveWindow(), &asking);
}

// The limits are tested from both sides. A height of 522 just fits and ends with its top at 0; at
// 523 the top would be at -1, so the window stays. One that already ends at 522 does not overlap
// the keys and is left alone.
INSTANTIATE_TEST_SUITE_P(Windows, MakesRoom,
                         ::testing::Values(Room{{200, 300, 800, 700}, true},
                                           Room{{200, 100, 800, 622}, true},   // up to the top
                                           Room{{200, 100, 800, 623}, false},  // too tall
                                           Room{{0, 0, 1024, 768}, false},
                                           Room{{200, 100, 800, 522}, false}),  // clear of it
                         [](const auto& row) {
                             const CRect& w = row.param.window;
                             return testsupport::Name(w.left, w.top, w.right, w.bottom);
                         });

TEST(OnScreenKeyboard, OpeningAgainBringsTheOneKeyboardToTheFront) {
    ui::test::Session session;
    ASSERT_GT(Shell("open", kOsk), 32);
    OnScreenKeyboard* first = OnScreenKeyboard::Current();
    const CRect k = first->KeyScreenRect("g");
    // The point is 4 pixels in from the key's left edge, past the bevel and before the label, so
    // it shows the plain face whenever the keyboard is in front.
    const gdi::Point inside{k.left + 4, k.top + k.Height() / 2};
    Sheet cover;
    cover.CreateEx(WS_POPUP | WS_VISIBLE, "", WindowOf(*first), nullptr);
    // Move and size are switched off, so the zeros are ignored and only the stacking order
    // changes: the cover becomes topmost too and hides the keyboard.
    cover.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ui::test::Pump();
    // Makes sure that the keyboard really is hidden first; without this the later check for the
    // face colour would prove nothing.
    ASSERT_EQ(ui::CaptureScreen().Pixel(inside.x, inside.y), (gdi::Color{255, 255, 255}));

    EXPECT_GT(Shell("open", kOsk), 32);
    ui::test::Pump();
    // The same object must come back, raised above the topmost cover, and the cover must stay the
    // active window.
    EXPECT_EQ(OnScreenKeyboard::Current(), first);
    EXPECT_EQ(ui::CaptureScreen().Pixel(inside.x, inside.y), ui::style::kFace);
    EXPECT_EQ(CWnd::GetActiveWindow(), &cover);
    // One close leaves none behind.
    first->SendMessage(WM_CLOSE);
    // The message is sent and not posted, so the result can be read at once. A second keyboard
    // created by the repeated opening would still be found here.
    EXPECT_EQ(OnScreenKeyboard::Current(), nullptr);
}

}  // namespace
