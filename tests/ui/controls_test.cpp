// Each control's state machine, row by row, driven with pointer, touch and keys.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/test_driver.h"
#include "platform/ui/ui.h"

namespace {

using Kind = backend::InputEvent::Kind;
using ui::test::Pump;

// R1 to R3 must stay consecutive and in this order, because CheckRadioButton is given only the two
// ends of the range. The numbers start at 201, well clear of IDOK and IDCANCEL, which the counting
// dialog filters out by id.
enum : int {
    ID_PUSH = 201,
    ID_CHECK = 202,
    ID_R1 = 203,
    ID_R2 = 204,
    ID_R3 = 205,
    ID_EDIT = 206,
    ID_RO = 207,
    ID_LIST = 208,
    ID_NOSEL = 209,
    ID_COMBO = 210,
    ID_AFTER = 211
};

// Builds the template by value for the CDialog constructor. Inside this function Kind means
// ui::Kind and hides the file-wide alias for input event kinds, so the rows below name controls,
// not events.
ui::DialogTemplate ControlsTemplate() {
    using ui::Kind;
    ui::DialogTemplate t;
    t.caption = "Controls";
    t.cx = 260;
    t.cy = 150;
    t.pointSize = 14;
    // A row gives id, kind, text, x, y, width, height and flags, and the tests rely on the layout.
    // kGroup on the first radio button opens the group and kGroup on the edit box closes it, so
    // the three radio buttons exclude one another. The combo's rectangle spans x 180 to 250 and y
    // 8 to 78, which contains "After" at y 40 to 54. Moving either one can spoil the test that
    // presses a dropped row over that button.
    t.controls = {
        {ID_PUSH, Kind::PushButton, "Push", 8, 8, 50, 14, 0},
        {ID_CHECK, Kind::CheckBox, "Check", 8, 28, 60, 10, 0},
        {ID_R1, Kind::RadioButton, "One", 8, 44, 50, 10, ui::kGroup},
        {ID_R2, Kind::RadioButton, "Two", 8, 56, 50, 10, 0},
        {ID_R3, Kind::RadioButton, "Three", 8, 68, 50, 10, 0},
        {ID_EDIT, Kind::Edit, "", 8, 84, 80, 12, ui::kGroup},
        {ID_RO, Kind::Edit, "fixed", 8, 100, 80, 12, ui::kReadOnly},
        {ID_LIST, Kind::ListBox, "", 100, 8, 70, 50, ui::kSort | ui::kNotify},
        {ID_NOSEL, Kind::ListBox, "", 100, 64, 70, 40, ui::kNoSelection | ui::kNotify},
        {ID_COMBO, Kind::ComboBox, "", 180, 8, 70, 70, ui::kSort},
        {ID_AFTER, Kind::PushButton, "After", 180, 40, 50, 14, 0},
        {IDOK, Kind::DefPushButton, "OK", 100, 128, 50, 14, 0},
        {IDCANCEL, Kind::PushButton, "Cancel", 160, 128, 50, 14, 0},
    };
    return t;
}

// Counts every notification by (id, code).
class CControlsDlg : public CDialog {
public:
    CControlsDlg() : CDialog(ControlsTemplate()) {}
    std::map<std::pair<int, int>, int> notes;
    // Looks up with find instead of operator[], which would insert an entry and could not be used
    // in a const method. A pair that never arrived counts as 0, so tests can assert that something
    // was not sent.
    int Count(int id, int code) const {
        auto it = notes.find({id, code});
        return it == notes.end() ? 0 : it->second;
    }

protected:
    // Counts before handing the message on, so a notification is recorded even if the base class
    // acts on it. OK and Cancel are left out of the map, but the base still receives them and can
    // end the dialog. In WM_COMMAND the low word of wParam is the control id and the high word is
    // the notification code.
    LRESULT HandleMessage(UINT m, WPARAM w, LPARAM l) override {
        if (m == WM_COMMAND && LOWORD(w) != IDOK && LOWORD(w) != IDCANCEL) {
            ++notes[{LOWORD(w), HIWORD(w)}];
        }
        return CDialog::HandleMessage(m, w, l);
    }
};

// Runs `body` inside the dialog's modal loop, then cancels it.
void WithDialog(const std::function<void(CControlsDlg&)>& body) {
    // Declared before the dialog so that it is destroyed after it; the dialog's whole life lies
    // within the session.
    ui::test::Session session;
    CControlsDlg dlg;
    // The steps are queued first because DoModal does not return until the dialog ends. They hold
    // body and dlg by reference, which both outlive the modal loop. A failed ASSERT inside body
    // leaves only that lambda, so the second step still ends the dialog and the test does not
    // hang.
    ui::test::Script().Do([&] { body(dlg); }).Do([&] { dlg.EndDialog(IDCANCEL); });
    dlg.DoModal();
}

// Dereferences w without a check, so the control must exist. The result is in screen coordinates,
// as the injected pointer events need.
gdi::Point Centre(CWnd* w) { return ui::test::CentreOf(*w); }
// The braces fill the event in order: kind, position, key, modifiers, wheel steps, and a last
// member left empty here. Tests call Pump after injecting and before they read the outcome.
void Down(gdi::Point p, unsigned mods = 0) {
    ui::test::Inject({Kind::MouseDown, p, 0, mods, 0, {}});
}
void Move(gdi::Point p) { ui::test::Inject({Kind::MouseMove, p, 0, 0, 0, {}}); }
void Up(gdi::Point p) { ui::test::Inject({Kind::MouseUp, p, 0, 0, 0, {}}); }
// Sends one half of a keystroke, unlike PressKey, so that a test can look at a control while the
// key is still down.
void Key(Kind k, int vk, unsigned mods = 0) { ui::test::Inject({k, {}, vk, mods, 0, {}}); }

// ---- Buttons -------------------------------------------------------------------------------

enum class Op {
    DownIn,
    MoveOut,
    MoveIn,
    UpIn,
    UpOut,
    // This one, Disable and BmClick act on the button directly through its window; the other steps
    // arrive as pointer or key input.
    CancelMode,
    Disable,
    SpaceDown,
    SpaceUp,
    BmClick
};

// One path through the button's states. The steps run in order, but state and clicks are compared
// once, after the last step, so an intermediate state needs a shorter row of its own. The name
// becomes part of the test name and must therefore be unique and free of blanks and punctuation.
struct ButtonRow {
    const char* name;
    std::vector<Op> ops;
    CButton::State state;
    int clicks;
};

class ButtonMachine : public ::testing::TestWithParam<ButtonRow> {};

// Replays a row on the Push button and then compares three things that have to agree: the press
// state, the number of BN_CLICKED notifications, and whether the button holds the mouse capture.
TEST_P(ButtonMachine, Row) {
    const ButtonRow row = GetParam();
    WithDialog([&](CControlsDlg& d) {
        auto* b = d.GetDlgItemAs<CButton>(ID_PUSH);
        const gdi::Point in = Centre(b);
        // The rows that expect PressedOut need this point to miss the button, so the offset has to
        // stay larger than half the button's size in pixels.
        const gdi::Point out{in.x + 300, in.y + 200};
        // Space goes to the control with the focus, so without this the two keyboard rows would
        // not reach the button.
        b->SetFocus();
        for (Op op : row.ops) {
            switch (op) {
                case Op::DownIn: Down(in); break;
                case Op::MoveOut: Move(out); break;
                case Op::MoveIn: Move(in); break;
                case Op::UpIn: Up(in); break;
                case Op::UpOut: Up(out); break;
                case Op::CancelMode:
                    // SendMessage acts at once and does not wait behind injected input, so
                    // whatever is still queued is delivered first to keep the order of the row.
                    // The two direct steps below pump for the same reason.
                    Pump();
                    b->SendMessage(WM_CANCELMODE);
                    break;
                case Op::Disable:
                    Pump();
                    b->EnableWindow(FALSE);
                    break;
                case Op::SpaceDown: Key(Kind::KeyDown, VK_SPACE); break;
                case Op::SpaceUp: Key(Kind::KeyUp, VK_SPACE); break;
                case Op::BmClick:
                    Pump();
                    b->SendMessage(BM_CLICK);
                    break;
            }
            // Delivers the step before the next is made, so the button passes through the states
            // one at a time.
            Pump();
        }
        EXPECT_EQ(b->GetPressState(), row.state);
        EXPECT_EQ(d.Count(ID_PUSH, BN_CLICKED), row.clicks);
        // The capture belongs to a mouse press, inside or outside the button, since it is what
        // brings the release back to a button the pointer has left. KeyPressed is not in the list:
        // after "spaceDown" the capture has to be null, while after "leave" it still has to be the
        // button.
        const bool held =
            row.state == CButton::State::Pressed || row.state == CButton::State::PressedOut;
        EXPECT_EQ(CWnd::GetCapture(), held ? static_cast<CWnd*>(b) : nullptr);
    });
}

// A click is counted on release, not on press: "press" expects 0 and "release" 1, and the space
// key follows the same pattern. "cancelMode" and "disabled" both end with a release over the
// button and still expect 0, because the press was abandoned before it. "releaseOutside" shows
// that a pointer that left and did not return gives no click.
INSTANTIATE_TEST_SUITE_P(
    Rows, ButtonMachine,
    ::testing::Values(
        ButtonRow{"press", {Op::DownIn}, CButton::State::Pressed, 0},
        ButtonRow{"leave", {Op::DownIn, Op::MoveOut}, CButton::State::PressedOut, 0},
        ButtonRow{"comeBack", {Op::DownIn, Op::MoveOut, Op::MoveIn}, CButton::State::Pressed, 0},
        ButtonRow{"release", {Op::DownIn, Op::UpIn}, CButton::State::Idle, 1},
        ButtonRow{"releaseOutside", {Op::DownIn, Op::MoveOut, Op::UpOut}, CButton::State::Idle, 0},
        ButtonRow{"cancelMode", {Op::DownIn, Op::CancelMode, Op::UpIn}, CButton::State::Idle, 0},
        ButtonRow{"disabled", {Op::DownIn, Op::Disable, Op::UpIn}, CButton::State::Idle, 0},
        ButtonRow{"spaceDown", {Op::SpaceDown}, CButton::State::KeyPressed, 0},
        ButtonRow{"spaceUp", {Op::SpaceDown, Op::SpaceUp}, CButton::State::Idle, 1},
        ButtonRow{"bmClick", {Op::BmClick}, CButton::State::Idle, 1}),
    [](const auto& row) { return std::string(row.param.name); });

// Here the button is disabled before the press, whereas the "disabled" row above disables it
// halfway through one. ClickAt sends a full press and release, so both halves have to be ignored.
TEST(Button, ADisabledButtonTakesNoPress) {
    WithDialog([](CControlsDlg& d) {
        auto* b = d.GetDlgItemAs<CButton>(ID_PUSH);
        b->EnableWindow(FALSE);
        ui::test::ClickAt(Centre(b));
        Pump();
        EXPECT_EQ(d.Count(ID_PUSH, BN_CLICKED), 0);
        EXPECT_EQ(b->GetPressState(), CButton::State::Idle);
    });
}

// The running count tells the cases apart: a tap on the centre makes it 1, a tap just above the
// edge makes it 2, and a mouse click at that same point leaves it at 2. Tolerance around a control
// is for touch only.
TEST(Button, ATapIsOneClickAndATapJustBesideStillHits) {
    WithDialog([](CControlsDlg& d) {
        auto* b = d.GetDlgItemAs<CButton>(ID_PUSH);
        ui::test::Tap(Centre(b));
        Pump();
        EXPECT_EQ(d.Count(ID_PUSH, BN_CLICKED), 1);
        CRect r;
        // The window rectangle is in screen coordinates, the same system as the injected points,
        // so offsets can be added to it directly.
        b->GetWindowRect(&r);
        ui::test::Tap({r.left + 10, r.top - 5});  // 5 pixels above the drawn edge
        Pump();
        EXPECT_EQ(d.Count(ID_PUSH, BN_CLICKED), 2);
        ui::test::ClickAt({r.left + 10, r.top - 5});  // a mouse is exact
        Pump();
        EXPECT_EQ(d.Count(ID_PUSH, BN_CLICKED), 2);
    });
}

// Two clicks take the check box from unchecked to checked and back, with a notification for each.
// For the radio buttons, a click on the third has to clear the first without the dialog doing
// anything itself.
TEST(Button, ACheckBoxTogglesAndRadioButtonsCheckOneOfTheirGroup) {
    WithDialog([](CControlsDlg& d) {
        auto* check = d.GetDlgItemAs<CButton>(ID_CHECK);
        ui::test::ClickAt(Centre(check));
        Pump();
        EXPECT_EQ(check->GetCheck(), BST_CHECKED);
        ui::test::ClickAt(Centre(check));
        Pump();
        EXPECT_EQ(check->GetCheck(), BST_UNCHECKED);
        EXPECT_EQ(d.Count(ID_CHECK, BN_CLICKED), 2);
        // Puts the group in a known state with the first button checked, so that the click below
        // has something to clear.
        d.CheckRadioButton(ID_R1, ID_R3, ID_R1);
        ui::test::ClickAt(Centre(d.GetDlgItem(ID_R3)));
        Pump();
        EXPECT_EQ(d.IsDlgButtonChecked(ID_R1), 0u);
        EXPECT_EQ(d.IsDlgButtonChecked(ID_R2), 0u);
        EXPECT_EQ(d.IsDlgButtonChecked(ID_R3), 1u);
        EXPECT_EQ(d.Count(ID_R3, BN_CLICKED), 1);
    });
}

// ---- Edit boxes ----------------------------------------------------------------------------

struct EditRow {
    // The expected text, selection and changes describe the box after act has run. Equal selStart
    // and selEnd mean a bare caret with nothing selected. changes counts the EN_CHANGE
    // notifications caused by act alone, not those from setting up the box.
    const char* name;
    std::function<void(CEdit*)> act;  // starts with "Hello" in the box, caret at the end
    const char* text;
    int selStart, selEnd;
    int changes;
};

class EditMachine : public ::testing::TestWithParam<EditRow> {};

// Brings the box to a fixed start, runs the row's action and compares the result. Many rows ignore
// the pointer they are given and only press keys, so they depend on the box having the focus.
TEST_P(EditMachine, Row) {
    const EditRow row = GetParam();
    WithDialog([&](CControlsDlg& d) {
        auto* e = d.GetDlgItemAs<CEdit>(ID_EDIT);
        e->SetWindowText("Hello");
        // Focus comes before SetSel because moving it through the dialog may select the whole
        // text, which would undo a caret set earlier.
        d.GotoDlgCtrl(e);
        // "Hello" has five characters, so position 5 is just behind the last one.
        e->SetSel(5, 5);
        Pump();
        // The setup text may itself have sent EN_CHANGE, so the count is taken now and subtracted
        // below. The Pump above makes sure that nothing from the setup arrives later and is
        // charged to the row.
        const int before = d.Count(ID_EDIT, EN_CHANGE);
        row.act(e);
        Pump();
        EXPECT_EQ(e->WindowText(), row.text);
        int a = 0, b = 0;
        e->GetSel(a, b);
        EXPECT_EQ(a, row.selStart);
        EXPECT_EQ(b, row.selEnd);
        EXPECT_EQ(d.Count(ID_EDIT, EN_CHANGE) - before, row.changes);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EditMachine,
    ::testing::Values(
        EditRow{"typeAppends", [](CEdit*) { ui::test::Type("!"); }, "Hello!", 6, 6, 1},
        EditRow{"typeReplacesSelection",
                [](CEdit* e) {
                    // Selects "ell". The first letter typed replaces it and gives "Hio", then
                    // "Hipo" and "Hippo" follow: three changes, one per letter, with the caret at
                    // 1 + 3 = 4.
                    e->SetSel(1, 4);
                    ui::test::Type("ipp");
                },
                "Hippo", 4, 4, 3},
        EditRow{"backspace", [](CEdit*) { ui::test::PressKey(VK_BACK); }, "Hell", 4, 4, 1},
        EditRow{"backspaceAtStart",
                [](CEdit* e) {
                    // Nothing stands before position 0, so the key has nothing to remove and must
                    // not report a change either.
                    e->SetSel(0, 0);
                    ui::test::PressKey(VK_BACK);
                },
                "Hello", 0, 0, 0},
        EditRow{"deleteAtCaret",
                [](CEdit* e) {
                    // Delete takes the character behind the caret, so at position 0 the "H" goes
                    // and the caret stays where it is.
                    e->SetSel(0, 0);
                    ui::test::PressKey(VK_DELETE);
                },
                "ello", 0, 0, 1},
        EditRow{"deleteSelection",
                [](CEdit* e) {
                    // Positions 1 to 3 cover "el". Both letters go in one edit, so there is one
                    // notification, and the caret lands at the start of the gap.
                    e->SetSel(1, 3);
                    ui::test::PressKey(VK_DELETE);
                },
                "Hlo", 1, 1, 1},
        EditRow{"leftRightHomeEnd",
                [](CEdit*) {
                    // The caret goes to 0, 1, 2 and back to 1. Moving it alters no text, hence no
                    // changes.
                    ui::test::PressKey(VK_HOME);
                    ui::test::PressKey(VK_RIGHT);
                    ui::test::PressKey(VK_RIGHT);
                    ui::test::PressKey(VK_LEFT);
                },
                "Hello", 1, 1, 0},
        EditRow{"shiftExtends",
                [](CEdit*) {
                    // The anchor stays at 5 while the moving end steps to 4 and then 3. GetSel
                    // reports the pair in ascending order, so the row expects 3, 5 although the
                    // caret is at the lower end.
                    ui::test::PressKey(VK_LEFT, backend::kShift);
                    ui::test::PressKey(VK_LEFT, backend::kShift);
                },
                "Hello", 3, 5, 0},
        EditRow{"ctrlASelectsAll", [](CEdit*) { ui::test::PressKey('A', backend::kCtrl); }, "Hello",
                0, 5, 0},
        EditRow{"setTextNotifiesWhenDifferent",
                [](CEdit* e) {
                    // Setting the text the box already holds sends nothing; only "Bye" counts.
                    // Replacing the text also puts the caret back to 0, although it stood at 5
                    // before.
                    e->SetWindowText("Hello");
                    e->SetWindowText("Bye");
                },
                "Bye", 0, 0, 1},
        EditRow{"limit",
                [](CEdit* e) {
                    // Five characters are present, so the first "!" fills the limit of 6. The
                    // other two are dropped without a notification, which keeps changes at 1.
                    e->SetLimitText(6);
                    ui::test::Type("!!!");
                },
                "Hello!", 6, 6, 1}),
    [](const auto& row) { return std::string(row.param.name); });

// Follows one anchor through a press, a drag and a Shift press. The text is set first, so the box
// has eight characters, and the positions 0 and 8 are its two ends.
TEST(Edit, APressPlacesTheCaretAndADragSelects) {
    WithDialog([](CControlsDlg& d) {
        auto* e = d.GetDlgItemAs<CEdit>(ID_EDIT);
        e->SetWindowText("ABCDEFGH");
        CRect r;
        e->GetWindowRect(&r);
        const int y = r.top + r.Height() / 2;
        // Three pixels in from the left edge falls before the middle of the first letter, so the
        // caret goes in front of it.
        Down({r.left + 3, y});
        Pump();
        EXPECT_EQ(CWnd::GetFocus(), e);
        EXPECT_EQ(e->Caret(), 0);
        // The point lies behind the last letter, so the moving end stops at the text length, 8.
        Move({r.right - 2, y});
        Up({r.right - 2, y});
        Pump();
        int a = 0, b = 0;
        e->GetSel(a, b);
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 8);
        // The anchor is still 0 from the drag. The moving end returns from 8 to 0, which leaves an
        // empty selection.
        Down({r.left + 3, y}, backend::kShift);  // Shift keeps the anchor
        Up({r.left + 3, y});
        Pump();
        e->GetSel(a, b);
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 0);
    });
}

// The click has to give focus, or the typing would prove nothing. A character and a Backspace are
// both tried because one adds text and the other removes it.
TEST(Edit, AReadOnlyBoxTakesFocusButNoTyping) {
    WithDialog([](CControlsDlg& d) {
        auto* e = d.GetDlgItemAs<CEdit>(ID_RO);
        ui::test::ClickAt(Centre(e));
        ui::test::Type("x");
        ui::test::PressKey(VK_BACK);
        Pump();
        EXPECT_EQ(CWnd::GetFocus(), e);
        EXPECT_EQ(e->WindowText(), "fixed");
        EXPECT_EQ(d.Count(ID_RO, EN_CHANGE), 0);
    });
}

// ---- List boxes ----------------------------------------------------------------------------

void FillList(CListBox* l, int n) {
    // Makes "Item A", "Item B" and so on. The names ascend, so in a sorted list row i is also the
    // i-th one added, and n should not go past 26. The letter is wrapped in a string because
    // adding a char to the literal would only shift its pointer.
    for (int i = 0; i < n; ++i) l->AddString("Item " + std::string(1, static_cast<char>('A' + i)));
}

// GetItemRect answers in client coordinates, while injected points are screen positions, hence the
// conversion. The row has to be scrolled into view for the point to fall inside the box.
gdi::Point RowPoint(CListBox* l, int row) {
    CRect r;
    l->GetItemRect(row, &r);
    l->ClientToScreen(&r);
    return ui::test::CentreOf(r);
}

// Comparison goes letter by letter, not by number: "bm10" follows "BM1" because it is longer, and
// precedes "BM2" because "1" sorts before "2". Case decides nothing, or the lower-case row would
// not stand between the other two.
TEST(List, KeepsItsRowsSortedWithoutRegardToCase) {
    WithDialog([](CControlsDlg& d) {
        auto* l = d.GetDlgItemAs<CListBox>(ID_LIST);
        for (const char* s : {"BM2", "bm10", "BM1", " ", "alpha"}) l->AddString(s);
        std::vector<std::string> got;
        for (int i = 0; i < l->GetCount(); ++i) {
            CString t;
            l->GetText(i, t);
            got.push_back(t.str());
        }
        EXPECT_EQ(got, (std::vector<std::string>{" ", "alpha", "BM1", "bm10", "BM2"}));
        // A start of -1 searches from the first row. The exact search ignores case and finds row
        // 3, the prefix search stops at the first match, row 2, and an absent text gives LB_ERR.
        EXPECT_EQ(l->FindStringExact(-1, "Bm10"), 3);
        EXPECT_EQ(l->FindString(-1, "bm"), 2);
        EXPECT_EQ(l->FindStringExact(-1, "BM3"), LB_ERR);
    });
}

// The press on row 0 is the first change. The move jumps straight to row 2 and is the second; the
// release on the same row adds none. The capture taken for the drag has to be gone afterwards.
TEST(List, APressSelectsAndADragFollowsWithANotificationPerChange) {
    WithDialog([](CControlsDlg& d) {
        auto* l = d.GetDlgItemAs<CListBox>(ID_LIST);
        FillList(l, 3);
        Down(RowPoint(l, 0));
        Pump();
        EXPECT_EQ(l->GetCurSel(), 0);
        Move(RowPoint(l, 2));
        Up(RowPoint(l, 2));
        Pump();
        EXPECT_EQ(l->GetCurSel(), 2);
        EXPECT_EQ(d.Count(ID_LIST, LBN_SELCHANGE), 2);
        l->SetCurSel(1);  // the program's own change is not notified
        EXPECT_EQ(d.Count(ID_LIST, LBN_SELCHANGE), 2);
        EXPECT_EQ(CWnd::GetCapture(), nullptr);
    });
}

// The starting row set by SetCurSel is not notified, so the final 4 is made up of Down, Down, End
// and Home.
TEST(List, KeysMoveTheSelection) {
    WithDialog([](CControlsDlg& d) {
        auto* l = d.GetDlgItemAs<CListBox>(ID_LIST);
        FillList(l, 10);
        l->SetFocus();
        l->SetCurSel(0);
        ui::test::PressKey(VK_DOWN);
        ui::test::PressKey(VK_DOWN);
        Pump();
        EXPECT_EQ(l->GetCurSel(), 2);
        ui::test::PressKey(VK_END);
        Pump();
        EXPECT_EQ(l->GetCurSel(), 9);
        EXPECT_GT(l->GetTopIndex(), 0);  // scrolled so the selection shows
        ui::test::PressKey(VK_HOME);
        Pump();
        EXPECT_EQ(l->GetCurSel(), 0);
        EXPECT_EQ(l->GetTopIndex(), 0);
        EXPECT_EQ(d.Count(ID_LIST, LBN_SELCHANGE), 4);
    });
}

// Traces the top row through the scrolling: the down arrow takes it from 0 to 1, one wheel step
// adds three rows to give 4, and the up arrow takes one off to give 3.
TEST(List, ALongListHasAScrollBarThatScrolls) {
    WithDialog([](CControlsDlg& d) {
        auto* l = d.GetDlgItemAs<CListBox>(ID_LIST);
        FillList(l, 2);
        EXPECT_FALSE(l->HasScrollBar());
        l->ResetContent();
        FillList(l, 12);
        // An ASSERT, because without the bar the clicks below would land on rows and the later
        // checks would mislead.
        ASSERT_TRUE(l->HasScrollBar());
        CRect r;
        l->GetWindowRect(&r);
        // Middle of the bar: in from the right edge by 1 pixel for the border and half the bar's
        // width.
        const int barX = r.right - 1 - GetSystemMetrics(SM_CXVSCROLL) / 2;
        ui::test::ClickAt({barX, r.bottom - 4});  // the down arrow
        Pump();
        EXPECT_EQ(l->GetTopIndex(), 1);
        ui::test::Inject({Kind::Wheel, Centre(l), 0, 0, -1, {}});
        Pump();
        EXPECT_EQ(l->GetTopIndex(), 4);
        ui::test::ClickAt({barX, r.top + 4});  // the up arrow
        Pump();
        EXPECT_EQ(l->GetTopIndex(), 3);
        EXPECT_EQ(l->GetCurSel(), -1);  // scrolling selects nothing
        EXPECT_TRUE(ui::test::SaveWindow(d, "ui-controls.png"));
    });
}

// Tries the mouse, the keyboard and the program in turn. SetCurSel is refused with LB_ERR instead
// of being silently ignored.
TEST(List, WithoutSelectionNothingIsEverSelected) {
    WithDialog([](CControlsDlg& d) {
        auto* l = d.GetDlgItemAs<CListBox>(ID_NOSEL);
        FillList(l, 3);
        ui::test::ClickAt(RowPoint(l, 1));
        ui::test::PressKey(VK_DOWN);
        Pump();
        EXPECT_EQ(l->GetCurSel(), -1);
        EXPECT_EQ(l->SetCurSel(1), LB_ERR);
        EXPECT_EQ(d.Count(ID_NOSEL, LBN_SELCHANGE), 0);
    });
}

// ---- Combo boxes ---------------------------------------------------------------------------

void FillCombo(CComboBox* c) {
    // Added out of order on purpose of the tests: the sorted rows are " ", "Line A", "Line B" and
    // "line C", so index 2 is "Line B" although it was added first.
    for (const char* s : {"Line B", " ", "Line A", "line C"}) c->AddString(s);
}

// Starts on row 0 so that choosing row 2 is a real change. The row's position is asked for only
// once the list is open, which the ASSERT guards. Choosing gives exactly one selection change and
// one close-up.
TEST(Combo, APressOpensTheListOverTheDialogAndAChosenRowIsSelected) {
    WithDialog([](CControlsDlg& d) {
        auto* c = d.GetDlgItemAs<CComboBox>(ID_COMBO);
        FillCombo(c);
        c->SetCurSel(0);
        ui::test::ClickAt(Centre(c));
        Pump();
        ASSERT_TRUE(c->GetDroppedState());
        EXPECT_EQ(d.Count(ID_COMBO, CBN_DROPDOWN), 1);
        // The list lies over the "After" button, and a press there chooses the row, not the button.
        const gdi::Point row2 = ui::test::CentreOf(c->GetDroppedItemRect(2));
        EXPECT_TRUE(ui::test::SaveScreen("ui-combo-open.png"));
        ui::test::ClickAt(row2);
        Pump();
        EXPECT_FALSE(c->GetDroppedState());
        EXPECT_EQ(c->GetCurSel(), 2);
        EXPECT_EQ(c->WindowText(), "Line B");
        EXPECT_EQ(d.Count(ID_COMBO, CBN_SELCHANGE), 1);
        EXPECT_EQ(d.Count(ID_COMBO, CBN_CLOSEUP), 1);
        EXPECT_EQ(d.Count(ID_AFTER, BN_CLICKED), 0);
    });
}

// Covers two ways out with row 1 selected throughout. The press outside is used up by closing the
// list, so the button under it gets no click.
TEST(Combo, APressOutsideOrEscapeClosesWithoutChoosing) {
    WithDialog([](CControlsDlg& d) {
        auto* c = d.GetDlgItemAs<CComboBox>(ID_COMBO);
        FillCombo(c);
        c->SetCurSel(1);
        ui::test::ClickAt(Centre(c));
        Pump();
        ui::test::ClickAt(Centre(d.GetDlgItem(ID_PUSH)));
        Pump();
        EXPECT_FALSE(c->GetDroppedState());
        EXPECT_EQ(d.Count(ID_PUSH, BN_CLICKED), 0);  // the press only closed the list
        ui::test::ClickAt(Centre(c));
        // Moving through the open list is provisional: Escape follows, so the selection has to
        // remain 1 and no CBN_SELCHANGE may be sent.
        ui::test::PressKey(VK_DOWN);
        ui::test::PressKey(VK_ESCAPE);
        Pump();
        EXPECT_FALSE(c->GetDroppedState());
        EXPECT_TRUE(d.IsWindowVisible());  // Escape went to the list, not to the dialog
        EXPECT_EQ(c->GetCurSel(), 1);
        EXPECT_EQ(d.Count(ID_COMBO, CBN_SELCHANGE), 0);
    });
}

// With the list closed, Down selects at once, from 0 to 1, with a notification. With it open, Down
// only moves within the list and Enter makes the choice, from 1 to 2, so the total is 2.
TEST(Combo, KeysChooseWhetherTheListIsOpenOrNot) {
    WithDialog([](CControlsDlg& d) {
        auto* c = d.GetDlgItemAs<CComboBox>(ID_COMBO);
        FillCombo(c);
        c->SetCurSel(0);
        c->SetFocus();
        ui::test::PressKey(VK_DOWN);
        Pump();
        EXPECT_EQ(c->GetCurSel(), 1);
        ui::test::PressKey(VK_F4);
        ui::test::PressKey(VK_DOWN);
        ui::test::PressKey(VK_RETURN);
        Pump();
        EXPECT_FALSE(c->GetDroppedState());
        EXPECT_EQ(c->GetCurSel(), 2);
        EXPECT_EQ(d.Count(ID_COMBO, CBN_SELCHANGE), 2);
        EXPECT_TRUE(d.IsWindowVisible());  // Enter chose the row and did not end the dialog
    });
}

}  // namespace
