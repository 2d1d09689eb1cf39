// Dialogs built from a template, run modally and driven as a person would drive them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/os/clock.h"
#include "platform/ui/test_driver.h"
#include "tests/support/driving.h"
#include "tests/ui/dialog_fixture.h"
#include "tests/support/param_name.h"

namespace {

using namespace uitest;
using testsupport::Retype;
using ui::test::Script;

// Call this from inside a script step: the window and its rows do not exist while the script is
// being written. Without a dialog it looks in the active window, so pass one when a different
// window is on top. The id must belong to a list box, since the cast result is used unchecked.
gdi::Point ListRow(int listId, int row, CWnd* dialog = nullptr) {
    CWnd* w = dialog ? dialog : ui::test::ActiveWindow();
    auto* list = dynamic_cast<CListBox*>(w->GetDlgItem(listId));
    CRect r;
    list->GetItemRect(row, &r);
    list->ClientToScreen(&r);
    return ui::test::CentreOf(r);
}

// The row rectangle is meaningful only while the list is dropped, so a step that opens the combo
// has to come first.
gdi::Point DroppedRow(int comboId, int row) {
    auto* combo = dynamic_cast<CComboBox*>(ui::test::Control(comboId));
    return ui::test::CentreOf(combo->GetDroppedItemRect(row));
}

// Recomputes the expected pixels from the font's own metrics, so the test holds whatever size the
// font really has. The checks run as a script step because the windows exist only during DoModal.
TEST(Dialog, TemplateIsLaidOutInDialogUnitsOfItsFont) {
    ui::test::Session session;
    CTestDlg dlg;
    Script()
        .Do([&] {
            const gdi::Size base = ui::DialogBaseUnits(ui::DialogFont("MS Sans Serif", 14));
            // A one-pixel surface is enough: it is there only to give a device context in which
            // the font can be measured.
            gdi::Surface probe(1, 1);
            gdi::DC dc(probe);
            dc.SelectFont(ui::DialogFont("MS Sans Serif", 14));
            EXPECT_EQ(base.cx, dc.GetTextMetrics().aveCharWidth);
            EXPECT_EQ(base.cy, dc.GetTextMetrics().height);
            CRect client;
            // The template size describes the client area, without caption and frame, so the
            // client rectangle is compared and not the window's.
            dlg.GetClientRect(&client);
            EXPECT_EQ(client, ui::DialogUnitsToPixels({0, 0, 300, 168}, base));
            CRect name;
            dlg.GetDlgItem(IDC_NAME)->GetWindowRect(&name);
            dlg.ScreenToClient(&name);
            EXPECT_EQ(name, ui::DialogUnitsToPixels({56, 12, 56 + 84, 12 + 12}, base));
            // The dialog is centred on the screen.
            CRect w;
            dlg.GetWindowRect(&w);
            // Compares the left margin with the right one on a screen 1024 wide. They may differ
            // by 1 when the spare width is odd.
            EXPECT_LE(std::abs(w.left - (1024 - w.right)), 1);
            // Hidden and disabled controls are made as flagged.
            EXPECT_FALSE(dlg.GetDlgItem(IDC_HIDDEN)->IsWindowVisible());
            EXPECT_FALSE(dlg.GetDlgItem(IDC_DISABLED)->IsWindowEnabled());
            EXPECT_TRUE(dlg.GetDlgItem(IDC_ZERO)->IsWindowEnabled());
        })
        .Click(IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// Changes each kind of value and checks it after OK. The unit goes from 0 to 1, protect from 1 to
// 0 and showZero from 0 to 1, so none of them could pass by keeping its default.
TEST(Dialog, ClicksAndTypingReachTheHeldValuesOnOk) {
    ui::test::Session session;
    CTestDlg dlg;
    Script s;
    Retype(s, IDC_NAME, "North");
    Retype(s, IDC_COUNT, "7");
    Retype(s, IDC_SIZE, "250");
    Retype(s, IDC_GAIN, "3.25");
    s.Click(IDC_MM).Click(IDC_PROTECT).Click(IDC_ZERO);
    // Wrapped in a lambda so that the row's position is worked out when the step runs, not while
    // the script is built.
    s.Do([] { ui::test::ClickAt(ListRow(IDC_PLANTS, 3)); });  // sorted: Alpha beta BM10 BM2 ...
    s.Click(IDC_LINE).Do(
        [] { ui::test::ClickAt(DroppedRow(IDC_LINE, 2)); });  // " " "Line A" "Line B"
    s.Do([] { EXPECT_TRUE(ui::test::SaveScreen("ui-test-dialog-filled.png")); });
    s.Click(IDOK);
    // An ASSERT, since the members are only worth reading if the dialog ended with OK.
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.name, "North");
    EXPECT_EQ(dlg.count, 7);
    EXPECT_EQ(dlg.size, 250u);
    EXPECT_FLOAT_EQ(dlg.gain, 3.25f);
    EXPECT_EQ(dlg.unit, 1);
    EXPECT_EQ(dlg.protect, 0);
    EXPECT_EQ(dlg.showZero, 1);
    EXPECT_EQ(dlg.plant, "BM2");
    EXPECT_EQ(dlg.line, "Line B");
    EXPECT_EQ(dlg.plantChanges, 1);
    EXPECT_EQ(dlg.lineChanges, 1);
    // Only a lower bound, because retyping a name can send several change notifications.
    EXPECT_GE(dlg.changes, 1);
}

// One rejected entry: the box that receives it, the text typed, and the exact message expected.
struct Invalid {
    int box;
    const char* text;
    const char* message;
};

class DialogValidation : public ::testing::TestWithParam<Invalid> {};

// OK with a bad value opens a message box on top of the dialog, and the script carries on inside
// that box's own loop. The short waits give the box time to appear and to go away again. Findings
// are stored in locals and checked after DoModal, when the windows are gone.
TEST_P(DialogValidation, ShowsTheStandardMessageAndKeepsTheBoxSelected) {
    const Invalid c = GetParam();
    ui::test::Session session;
    CTestDlg dlg;
    std::string shown;
    bool stillOpen = false, focused = false, selected = false;
    Script s;
    Retype(s, c.box, c.text).Click(IDOK).Wait(20).Do([&] {
        shown = ui::test::ActiveMessage();
        ui::test::PressKey(VK_RETURN);
    });
    s.Wait(20).Do([&] {
        stillOpen = ui::test::ActiveWindow() == &dlg;
        auto* edit = dlg.GetDlgItemAs<CEdit>(c.box);
        focused = CWnd::GetFocus() == edit;
        int a = 0, b = 0;
        edit->GetSel(a, b);
        // The last condition matters: in an empty box 0 to 0 would also count as everything
        // selected.
        selected = a == 0 && b == edit->GetWindowTextLength() && b > 0;
    });
    // Cancel skips validation, so the dialog can close although the bad text is still in the box.
    s.Click(IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(shown, c.message);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(focused);
    EXPECT_TRUE(selected);
}

// "51", "0" and "100001" are one step outside their ranges and get the range message. "7x" shows
// that trailing characters spoil a number, "-3" that an unsigned box rejects the sign before any
// range check, and "2,5" that a comma is no decimal point. Names use box and text together because
// boxes repeat.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogValidation,
    ::testing::Values(Invalid{IDC_COUNT, "7x", "Please enter an integer."},
                      Invalid{IDC_COUNT, "x", "Please enter an integer."},
                      Invalid{IDC_COUNT, "51", "Please enter an integer between 1 and 50."},
                      Invalid{IDC_COUNT, "0", "Please enter an integer between 1 and 50."},
                      Invalid{IDC_SIZE, "-3", "Please enter a positive integer."},
                      Invalid{IDC_SIZE, "100001", "Please enter an integer between 0 and 100000."},
                      Invalid{IDC_GAIN, "2,5", "Please enter a number."}),
    [](const auto& row) { return testsupport::Name(row.param.box, row.param.text); });

// Takes the upper bound of one range and the lower bound of the other, which are both inclusive.
// The blanks around "50" are ignored.
TEST(Dialog, ValidValuesAtTheBoundsPass) {
    ui::test::Session session;
    CTestDlg dlg;
    Script s;
    Retype(s, IDC_COUNT, " 50 ");
    Retype(s, IDC_SIZE, "0").Click(IDOK);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.count, 50);
    EXPECT_EQ(dlg.size, 0u);
}

enum class CancelBy { Button, Escape, CloseBox };

// Gives the parameter a readable form wherever the test framework prints it.
std::ostream& operator<<(std::ostream& out, CancelBy by) {
    switch (by) {
        case CancelBy::Button: return out << "Button";
        case CancelBy::Escape: return out << "Escape";
        case CancelBy::CloseBox: return out << "CloseBox";
    }
    // Reached only for a value outside the enumerators; it keeps the function returning on all
    // paths.
    return out;
}

class DialogCancel : public ::testing::TestWithParam<CancelBy> {};

// Edits four values and leaves in one of three ways. The members must still hold their defaults,
// because only OK copies the controls back into them.
TEST_P(DialogCancel, ChangesNothing) {
    ui::test::Session session;
    CTestDlg dlg;
    Script s;
    Retype(s, IDC_NAME, "Changed");
    Retype(s, IDC_COUNT, "9");
    s.Click(IDC_INCH).Click(IDC_PROTECT);
    switch (GetParam()) {
        case CancelBy::Button: s.Click(IDCANCEL); break;
        case CancelBy::Escape: s.PressKey(VK_ESCAPE); break;
        // The position of the close box is known only once the dialog is on the screen, so it is
        // asked for within the step.
        case CancelBy::CloseBox: s.Do([&] { ui::test::ClickAt(ui::test::CloseBoxOf(dlg)); }); break;
    }
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.name, "Line 3");
    EXPECT_EQ(dlg.count, 5);
    EXPECT_EQ(dlg.unit, 0);
    EXPECT_EQ(dlg.protect, 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, DialogCancel,
                         ::testing::Values(CancelBy::Button, CancelBy::Escape, CancelBy::CloseBox),
                         testsupport::PrintedName());

// Each step notes the focus first and then presses Tab, so the list starts with the initial focus.
// There are 14 stops, and the fifteenth entry shows the wrap back to the name box. The radio group
// is one stop, at its checked button, the read-only box counts as a stop, and the hidden and
// disabled controls are passed over.
TEST(Dialog, TabVisitsTheUsableTabStopsInOrderAndEnterPressesTheDefault) {
    ui::test::Session session;
    CTestDlg dlg;
    std::vector<int> visited;
    Script s;
    for (int i = 0; i < 15; ++i) {
        s.Do([&] { visited.push_back(CWnd::GetFocus()->GetDlgCtrlID()); }).PressKey(VK_TAB);
    }
    // Focus is put in an edit box first, because on a push button Enter would press that button
    // instead of the default one.
    s.Click(IDC_COUNT).PressKey(VK_RETURN);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    const std::vector<int> expected{IDC_NAME, IDC_COUNT,   IDC_SIZE, IDC_GAIN,   IDC_READONLY,
                                    IDC_THOU, IDC_PROTECT, IDC_ZERO, IDC_PLANTS, IDC_MACHINES,
                                    IDC_LINE, IDC_APPLY,   IDOK,     IDCANCEL,   IDC_NAME};
    EXPECT_EQ(visited, expected);
}

// The counterpart to the test above: OK is the default button, yet the focused Cancel has to win.
TEST(Dialog, EnterOnAFocusedPushButtonPressesThatButton) {
    ui::test::Session session;
    CTestDlg dlg;
    Script().Do([&] { dlg.GetDlgItem(IDCANCEL)->SetFocus(); }).PressKey(VK_RETURN);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// From thou, index 0, two Down keys lead over mm to inches, so the held unit is 2.
TEST(Dialog, ArrowKeysMoveThroughARadioGroupAndCheckIt) {
    ui::test::Session session;
    CTestDlg dlg;
    Script().Click(IDC_THOU).PressKey(VK_DOWN).PressKey(VK_DOWN).Click(IDOK);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.unit, 2);
}

// The first click falls on a button that is still disabled and must do nothing. Apply then enables
// it. Text and state are copied within the step because the controls no longer exist after
// DoModal.
TEST(Dialog, HandlersChangeTextsAndEnableButtonsAtRunTime) {
    ui::test::Session session;
    CTestDlg dlg;
    std::string status;
    bool enabled = false;
    Script()
        .Click(IDC_DISABLED)
        .Click(IDC_APPLY)
        .Do([&] {
            status = dlg.GetDlgItem(IDC_STATUS)->WindowText();
            enabled = dlg.GetDlgItem(IDC_DISABLED)->IsWindowEnabled();
        })
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_EQ(dlg.applied, 1);
    EXPECT_EQ(status, "Applied");
    EXPECT_TRUE(enabled);
}

// UpdateData(FALSE) writes the held values into the controls again. The name box already shows the
// same text, so its counter must not move.
TEST(Dialog, LoadingUnchangedValuesSendsNoChangeNotification) {
    ui::test::Session session;
    CTestDlg dlg;
    int before = -1, after = -1;
    Script()
        .Do([&] {
            before = dlg.changes;
            dlg.UpdateData(FALSE);
            after = dlg.changes;
        })
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_EQ(before, after);
}

// ---- Modal runs ---------------------------------------------------------------------------

class CNestingDlg : public CTestDlg {
public:
    int inner = 0;
    bool ownerDisabled = false;

    const ui::MessageMap* GetMessageMap() const override {
        // Chains to the parent's map, so the inherited counters keep working, while the entry here
        // takes Apply in place of the parent's handler. The parent's map is static too, so the
        // pointer kept here stays valid.
        static const ui::MessageMap map{CTestDlg::GetMessageMap(),
                                        {ui::OnCommand(IDC_APPLY, &CNestingDlg::OnNest)}};
        return &map;
    }

private:
    // Runs a message box from within a handler, so a second modal loop sits inside the dialog's.
    // The steps have to be queued before MessageBox, which blocks until the last of them presses
    // OK; that also keeps the captured this valid.
    void OnNest() {
        Script()
            .Do([&] { ownerDisabled = !IsWindowEnabled(); })
            .Do([&] {
                // The dialog is passed explicitly, since the active window is now the message box
                // and has no such list.
                ui::test::ClickAt(ListRow(IDC_PLANTS, 0, this));
            })  // the owner, beside the box
            .Do([] {
                ui::test::ClickAt(ui::test::CentreOf(*GetActiveWindow()->GetDlgItem(IDOK)));
            });
        inner = MessageBox("Nested", "Corvane", MB_OKCANCEL);
    }
};

TEST(Dialog, ANestedModalDialogDisablesItsOwnerUntilItEnds) {
    ui::test::Session session;
    CNestingDlg dlg;
    bool enabledAgain = false;
    // The wait stands between opening the box and the check, so that the nested steps can close it
    // before the owner's state is read.
    Script()
        .Click(IDC_APPLY)
        .Wait(50)
        .Do([&] { enabledAgain = dlg.IsWindowEnabled(); })
        .Click(IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(dlg.ownerDisabled);
    EXPECT_EQ(dlg.inner, IDOK);
    EXPECT_EQ(dlg.plantChanges, 0);  // the click on the disabled owner went nowhere
    EXPECT_TRUE(enabledAgain);
}

// Quitting makes DoModal return -1 without any EndDialog. The quit message has to be there again
// afterwards, with its exit code 3, so that an enclosing loop would see it and stop as well.
TEST(Dialog, QuitEndsEveryModalLoopAndStaysPosted) {
    ui::test::Session session;
    CTestDlg dlg;
    Script().Do([] { PostQuitMessage(3); });
    EXPECT_EQ(dlg.DoModal(), -1);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
}

class CEndsAtOnceDlg : public CTestDlg {
public:
    BOOL OnInitDialog() override {
        // The base fills the controls first, so the dialog is complete when it is ended.
        CTestDlg::OnInitDialog();
        EndDialog(42);
        return TRUE;
    }
};

// No script is queued, so if the modal loop waited for input the test would never finish. The
// value given to EndDialog still comes back, and the window is already destroyed.
TEST(Dialog, EndDialogDuringInitialisationReturnsWithoutWaiting) {
    ui::test::Session session;
    CEndsAtOnceDlg dlg;
    EXPECT_EQ(dlg.DoModal(), 42);
    EXPECT_FALSE(dlg.IsCreated());
}

// No template is registered under this id, so no dialog can be made, and the failure is reported
// through the result alone.
TEST(Dialog, AnUnknownTemplateIdFailsWithMinusOne) {
    ui::test::Session session;
    CDialog dlg(31999);
    EXPECT_EQ(dlg.DoModal(), -1);
}

// ---- Message boxes ------------------------------------------------------------------------

struct BoxCase {
    // The button set, optionally combined with flags for the default button and the icon.
    UINT type;
    std::vector<int> keys;  // keys pressed in order, each after a short wait
    int clickId;            // then clicked, unless 0
    int expected;
};

class MessageBoxes : public ::testing::TestWithParam<BoxCase> {};

// The whole answer is queued up front because MessageBox blocks until a button is chosen. Each
// step waits briefly so that the box is up before it gets input.
TEST_P(MessageBoxes, AnswerWithTheButtonPressed) {
    const BoxCase c = GetParam();
    ui::test::Session session;
    Script s;
    for (int k : c.keys) s.Wait(10).PressKey(k);
    if (c.clickId) s.Wait(10).Click(c.clickId);
    EXPECT_EQ(MessageBox(nullptr, "Save the changes?", "Corvane", c.type), c.expected);
}

// Escape means OK in a box with only that button, and Cancel where there is one. A Yes/No box has
// neither, so Escape must leave it open and the click on No gives the answer. MB_DEFBUTTON2 makes
// Enter choose the second button, No, and two Tabs lead from Abort over Retry to Ignore.
INSTANTIATE_TEST_SUITE_P(
    Types, MessageBoxes,
    ::testing::Values(
        BoxCase{MB_OK, {VK_RETURN}, 0, IDOK}, BoxCase{MB_OK, {VK_ESCAPE}, 0, IDOK},
        BoxCase{MB_OKCANCEL, {VK_ESCAPE}, 0, IDCANCEL}, BoxCase{MB_YESNO, {VK_ESCAPE}, IDNO, IDNO},
        BoxCase{MB_YESNOCANCEL | MB_DEFBUTTON2, {VK_RETURN}, 0, IDNO},
        BoxCase{MB_RETRYCANCEL | MB_ICONQUESTION, {}, IDRETRY, IDRETRY},
        BoxCase{MB_ABORTRETRYIGNORE | MB_ICONSTOP, {VK_TAB, VK_TAB, VK_RETURN}, 0, IDIGNORE}),
    [](const auto& row) {
        // The keys go into the name because the two MB_OK rows differ in nothing else, and test
        // names must be unique.
        std::ostringstream keys;
        for (int k : row.param.keys) keys << k << ' ';
        return testsupport::Name(row.param.type, keys.str(), row.param.clickId);
    });

TEST(MessageBox, ShowsItsTextWithTheApplicationNameAsCaption) {
    ui::test::Session session;
    // AfxMessageBox takes no caption and uses the application's name, so the application object
    // has to exist before the call.
    CWinApp app("Corvane");
    std::string text, caption;
    Script()
        .Do([&] {
            text = ui::test::ActiveMessage();
            caption = ui::test::ActiveWindow()->WindowText();
            EXPECT_TRUE(ui::test::SaveScreen("ui-message-box.png"));
        })
        .PressKey(VK_RETURN);
    EXPECT_EQ(AfxMessageBox("Please enter an integer between 100 and 999.", MB_ICONEXCLAMATION),
              IDOK);
    EXPECT_EQ(text, "Please enter an integer between 100 and 999.");
    EXPECT_EQ(caption, "Corvane");
}

}  // namespace
