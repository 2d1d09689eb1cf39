// The way the monitor's main window uses the framework: a full-screen modal dialog whose first
// paint runs a loop that pumps the messages itself, with buttons, a system menu entry of its
// own, a hidden default button for Enter and closing by the close box.
#include <gtest/gtest.h>

#include <vector>

#include "platform/os/clock.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/ui.h"

namespace {

using ui::test::Script;

// IDM_ABOUT has its low four bits clear (16 is 0x10), which OnSysCommand needs in order to
// recognise it after masking.
constexpr int IDC_SETUP = 1004, IDC_CLOSE = 1017, IDC_START = 1000, IDM_ABOUT = 16;
constexpr gdi::Color kYellow{255, 255, 80};

ui::DialogTemplate MainTemplate() {
    using ui::Kind;
    ui::DialogTemplate t;
    t.caption = "Main";
    t.cx = 200;
    t.cy = 100;
    t.font = "Arial";
    t.pointSize = 12;
    // The OK button is hidden yet is the default, so it can be reached through Enter but not by a
    // click.
    t.controls = {
        {IDC_CLOSE, Kind::PushButton, "Close", 10, 10, 40, 14, ui::kNoTabStop},
        {IDC_SETUP, Kind::PushButton, "Setup", 60, 10, 40, 14, ui::kNoTabStop},
        {IDOK, Kind::DefPushButton, "OK", 110, 10, 40, 14, ui::kHidden},
        {IDC_START, Kind::PushButton, "START", 150, 10, 40, 14, ui::kHidden},
    };
    return t;
}

ui::DialogTemplate AboutTemplate() {
    using ui::Kind;
    ui::DialogTemplate t;
    t.caption = "About";
    t.cx = 160;
    t.cy = 60;
    t.controls = {{IDC_STATIC, Kind::Icon, "", 8, 8, 0, 0, 0, 128},
                  {IDC_STATIC, Kind::Label, "Version 2.08", 40, 12, 100, 8, 0},
                  {IDOK, Kind::DefPushButton, "OK", 55, 40, 50, 14, 0}};
    return t;
}

// Keeps its flags and counters public so that a test can read them after DoModal has returned. The
// handlers only set flags to ask for the end; RunLoop, which is still on the stack inside the
// first paint, has to notice them and return.
class CMainLikeDlg : public CDialog {
public:
    CMainLikeDlg() : CDialog(MainTemplate()) {}

    bool firstPaint = true;
    bool closeRequested = false;
    bool stopRequested = false;
    int setupPresses = 0;
    int abouts = 0;
    int redraws = 0;
    int loopRuns = 0;
    std::vector<LONG> idleCounts;

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        CString about;
        // The separator and the About entry are appended only if string 101 loads and is not
        // empty, so a test that wants the entry must register the string before DoModal.
        if (about.LoadString(101) && !about.IsEmpty()) {
            CMenu* menu = GetSystemMenu(FALSE);
            menu->AppendMenu(MF_SEPARATOR);
            menu->AppendMenu(MF_STRING, IDM_ABOUT, about);
        }
        SetIcon(AfxGetApp()->LoadIcon(128), TRUE);
        SetIcon(AfxGetApp()->LoadIcon(128), FALSE);
        const int w = GetSystemMetrics(SM_CXFULLSCREEN), h = GetSystemMetrics(SM_CYMAXIMIZED);
        SetWindowPos(&wndTopMost, 0, 0, w, h, SWP_SHOWWINDOW);
        GetDlgItem(IDC_CLOSE)->MoveWindow(w / 10, h * 84 / 100, w * 12 / 100, h * 6 / 100);
        GetDlgItem(IDC_SETUP)->MoveWindow(w * 52 / 100, h * 84 / 100, w * 12 / 100, h * 6 / 100);
        return TRUE;
    }
    // Reached by Enter through the hidden default button. The flag tells RunLoop to stop; the base
    // class ends the dialog with IDOK.
    void OnOK() override {
        closeRequested = true;
        CDialog::OnOK();
    }
    const ui::MessageMap* GetMessageMap() const override {
        static const ui::MessageMap map{
            ui::OnSysCommand(&CMainLikeDlg::OnSysCommand),
            ui::OnMessage(WM_PAINT, &CMainLikeDlg::OnPaint),
            ui::OnQueryDragIcon(&CMainLikeDlg::OnQueryDragIcon),
            ui::OnMessage(WM_CLOSE, &CMainLikeDlg::OnClose),
            ui::OnCommand(IDC_SETUP, &CMainLikeDlg::OnSetup),
        };
        return &map;
    }

private:
    void OnSysCommand(UINT id, LPARAM lParam) {
        // Windows uses the low four bits of a system command internally, so they are masked off
        // before comparing: 0x12 would still match 0x10. Other commands must go on to the base
        // class, or the standard menu entries would stop working.
        if ((id & 0xFFF0) == IDM_ABOUT) {
            CDialog about(AboutTemplate());
            about.DoModal();
            ++abouts;
        } else {
            CDialog::OnSysCommand(id, lParam);
        }
    }
    HICON OnQueryDragIcon() { return LoadIcon(128); }
    void OnClose() {
        stopRequested = true;
        // The framework's own handling of the close still has to run, since it is what ends the
        // dialog with IDCANCEL. The flag alone would only stop the loop.
        Default();
    }
    void OnSetup() {
        ++setupPresses;
        // The box is modal, so this call returns only after it is closed. Meanwhile RunLoop waits
        // inside its PumpMessage call, and its own turns stand still.
        MessageBox("Setup would open here.", "Corvane", MB_OK);
    }
    void OnPaint() {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillRect(r, gdi::Brush::Solid(kYellow));
        if (!firstPaint) return;
        // Cleared before the loop starts, because paints dispatched by the loop come back into
        // OnPaint and must not start another loop.
        firstPaint = false;
        RunLoop();
    }
    // The run loop: pump what waits, note paints, idle, sleep 10 ms.
    void RunLoop() {
        ++loopRuns;
        CClientDC dc(this);
        bool redrawPending = false;
        // The bound keeps a broken test from hanging: 100000 turns of 10 ms are 1000 s on the
        // clock that Sleep uses.
        for (int turn = 0; turn < 100000; ++turn) {
            MSG msg;
            // Peeking without removing lets the loop see that a paint is coming and still leave
            // its dispatch to PumpMessage. Paints handled by a nested dialog's pump are not
            // noticed here.
            while (PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
                if (msg.message == WM_PAINT) redrawPending = true;
                if (!AfxGetApp()->PumpMessage()) return;
            }
            // Tested once the queue is empty and before drawing or idling, so no work is done for
            // a dialog that has been asked to close.
            if (closeRequested || stopRequested) return;
            if (redrawPending) {
                ++redraws;
                dc.FillRect({0, 0, 50, 50}, gdi::Brush::Solid({0, 0, 180}));
                redrawPending = false;
            }
            // The count starts at 0 in each turn. Values for which OnIdle asks for more are
            // recorded in the loop, and the last one, for which it declines, is recorded after it.
            // If it accepts 0 and declines 1, the turn adds 0 and 1.
            LONG count = 0;
            while (AfxGetApp()->OnIdle(count)) idleCounts.push_back(count++);
            idleCounts.push_back(count);
            Sleep(10);
        }
    }
};

TEST(MainWindow, RunsItsOwnLoopInsideTheFirstPaintWithDialogsNestedInIt) {
    ui::test::Session session({1024, 768});
    ui::RegisterString(101, "&About Overtravel...");
    CWinApp app("Corvane");
    CMainLikeDlg dlg;
    app.m_pMainWnd = &dlg;
    int redrawsBeforeBoxes = -1;
    // The steps are only queued here and play while DoModal runs. Row 2 of the system menu is the
    // About entry, behind the separator that was appended before it.
    Script()
        .Wait(50)
        .Do([&] { redrawsBeforeBoxes = dlg.redraws; })
        .Do([&] { ui::test::ClickAt(ui::test::SystemMenuOf(dlg)); })
        .Wait(20)
        .Do([] { ui::test::ClickAt(ui::test::SystemMenuRow(2)); })
        .Wait(50)
        .Do([] { EXPECT_TRUE(ui::test::SaveScreen("ui-main-window-about.png")); })
        .PressKey(VK_RETURN)  // closes the About box
        .Wait(50)
        .Do([] { ui::test::TapControl(IDC_SETUP); })
        .Wait(50)
        .PressKey(VK_RETURN)  // closes the message box
        .Wait(50)
        .Do([&] { ui::test::ClickAt(ui::test::CloseBoxOf(dlg)); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(dlg.stopRequested);
    EXPECT_EQ(dlg.loopRuns, 1);  // later paints did not start a second loop
    EXPECT_EQ(dlg.setupPresses, 1);
    EXPECT_EQ(dlg.abouts, 1);
    EXPECT_GE(dlg.redraws, redrawsBeforeBoxes + 2);  // each closed box left a paint behind
    ASSERT_GE(dlg.idleCounts.size(), 2u);
    // The first turn must have offered idle time twice, with 0 and then 1, which shows that OnIdle
    // was asked again after it wanted more.
    EXPECT_EQ(dlg.idleCounts[0], 0);
    EXPECT_EQ(dlg.idleCounts[1], 1);
    // The script waits 50 + 20 + 50 + 50 + 50 + 50 = 270 ms in all, so the session's clock must
    // have moved at least that far.
    EXPECT_GE(os::Clock::NowMs(), 270);
}

TEST(MainWindow, EnterPressesTheHiddenDefaultButtonWhenNoButtonHasTheFocus) {
    ui::test::Session session({1024, 768});
    CWinApp app("Corvane");
    CMainLikeDlg dlg;
    // Nothing is clicked first, so no button has taken the focus and Enter goes to the default
    // button, although it is hidden.
    Script().Wait(30).PressKey(VK_RETURN);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(dlg.closeRequested);
    EXPECT_FALSE(dlg.stopRequested);
}

TEST(MainWindow, AButtonPressedLastTakesEnterAsInWindows) {
    ui::test::Session session({1024, 768});
    CWinApp app("Corvane");
    CMainLikeDlg dlg;
    Script()
        .Wait(30)
        .Do([] { ui::test::TapControl(IDC_SETUP); })
        .Wait(30)
        .PressKey(VK_RETURN)  // closes the message box
        .Wait(30)
        .PressKey(VK_RETURN)  // Setup has the focus now
        .Wait(30)
        .PressKey(VK_RETURN)
        .Wait(30)
        .Do([&] { dlg.PostMessage(WM_CLOSE); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // The tap is the first press. The next Enter only closes the box, the one after it presses
    // Setup again, and the last closes the second box, which makes two presses.
    EXPECT_EQ(dlg.setupPresses, 2);
}

TEST(MainWindow, TheCloseBoxEndsItWithCancel) {
    ui::test::Session session({1920, 1080});
    CWinApp app("Corvane");
    CMainLikeDlg dlg;
    gdi::Color shown{};
    CRect window;
    Script()
        .Wait(30)
        .Do([&] {
            // The point lies in the client area above the buttons, which start at 1080 * 84 / 100
            // = 907. Colour and rectangle are taken while the dialog is open and compared after it
            // has closed.
            shown = ui::CaptureScreen().Pixel(960, 400);
            dlg.GetWindowRect(&window);
        })
        .Do([&] { ui::test::ClickAt(ui::test::CloseBoxOf(dlg)); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(dlg.stopRequested);
    // The two flags tell the ways out apart: the close box goes through OnClose and must not pass
    // through OnOK.
    EXPECT_FALSE(dlg.closeRequested);
    EXPECT_EQ(shown, kYellow);
    EXPECT_EQ(window, (CRect{0, 0, 1920, 1080}));
}

}  // namespace
