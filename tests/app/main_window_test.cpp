// The whole monitor in the offscreen backend, on the simulated board in virtual time.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "acquisition/run_state.h"
#include "app/main_dialog.h"
#include "app/process_records.h"
#include "display/palette.h"
#include "display/panels.h"
#include "layout/screen_layout.h"
#include "display/tiles.h"
#include "platform/daq/device.h"
#include "platform/ui/app.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/system.h"
#include "platform/ui/test_driver.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "tests/app/monitor_fixture.h"
#include "tests/support/driving.h"
#include "tests/support/scratch_root.h"

namespace {

// The client-area pixel at (x, y) of the main window as the screen shows it.
gdi::Color At(CWnd& w, int x, int y) {
    CPoint p{x, y};
    w.ClientToScreen(&p);
    return ui::CaptureScreen().Pixel(p.x, p.y);
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        daq::ResetBoardZero();
        ResetProcessRecords();
        RegisterResources();
    }
    void TearDown() override {
        daq::ResetBoardZero();
    }
    // The output writes since the last call, as "bit=value" words.
    static std::vector<std::string> Writes() { return testsupport::TakeWrites(); }

    testsupport::ScratchRoot root_;  // no setup.stp: the defaults; the demo board
    ui::test::Session session_{{1024, 768}};
    CWinApp app_{"main-window-test"};
};

// Slot A's tile as the screen shows it: the middle of the slot.
gdi::Point SlotMiddle(StatusSlot slot) {
    const gdi::Point corner = StatusSlotCorner(slot);
    const gdi::Size size = StatusTileSize();
    return {corner.x + 4, corner.y + size.cy / 2};
}

TEST_F(MainWindowTest, ScreenAgreesWithTheEngineAndCloseNeedsTwoPressesWithProtection) {
    Settings s = Settings::Defaults();
    s.protectionEnabled = 1;
    CMainDlg dlg;
    dlg.settingsOverride = s;
    struct Seen { bool inSpec, overSpec, bandPanel; gdi::Color slotA, value; float last; };
    std::vector<Seen> seen;
    auto look = [&](const char* name) {
        EXPECT_TRUE(ui::test::SaveScreen(name));
        const gdi::Point a = SlotMiddle(StatusSlot::A);
        const ChartRect& v = screenLayout.valueBox;
        seen.push_back({alarmState.inSpecShown, alarmState.overSpecShown, false, At(dlg, a.x, a.y),
                        At(dlg, v.left + 2, v.Top() + 4), runState.lastOvertravel});
    };
    std::vector<std::string> afterFirstPress;
    ui::test::Script()
        .Wait(15'000).Do([&] { look("monitor-15s.png"); })    // steady, in spec
        .Wait(25'000).Do([&] { look("monitor-40s.png"); })    // overtravel over the limit
        .Do([&] { Writes(); })
        .Click(IDC_CLOSE)
        .Do([&] {
            afterFirstPress = Writes();
            EXPECT_TRUE(ui::test::SaveScreen("monitor-press-again.png"));
        })
        .Wait(1000).Do([&] { Writes(); }).Click(IDC_CLOSE)
        .Wait(500).Do([&] { EXPECT_TRUE(ui::test::SaveScreen("monitor-close-dialog.png")); })
        .Click(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].inSpec);
    EXPECT_EQ(seen[0].slotA, colGood) << "the In Spec tile";
    EXPECT_TRUE(seen[1].overSpec);
    EXPECT_EQ(seen[1].slotA, colAlarm) << "the Over Spec tile";
    for (const Seen& x : seen) EXPECT_EQ(x.value, colPanel) << "the value box";
    EXPECT_GT(seen[1].last, settings.specTopLimit);
    EXPECT_TRUE(afterFirstPress.empty()) << "the first press only asks to press again";
    // The second press suspends protection and releases the held alarm; CLOSE stops and
    // disarms; measuring then ends with protection off and the alarm output released.
    const std::vector<std::string> tail = Writes();
    ASSERT_GE(tail.size(), 4u);
    EXPECT_EQ(tail[0], "1=0");
    EXPECT_EQ(tail[tail.size() - 2], "1=0");
    EXPECT_EQ(tail.back(), "0=1");
    EXPECT_EQ(daq::BoardZero().OutputBit(1), 0);
    EXPECT_EQ(daq::BoardZero().OutputBit(0), 1);
}

// Every way out, without the lock and with it. In lock mode no single key or click ends the
// monitor: the close box, the window manager's close (Alt+F4) and the system menu take the
// Close button's way, press-again and confirmation included.
TEST_F(MainWindowTest, EveryWayOutLeavesTheOutputsSafe) {
    constexpr int kStillOpen = -2;
    const auto closeBox = [](CMainDlg& d) { ui::test::ClickAt(ui::test::CloseBoxOf(d)); };
    const auto windowManagerClose = [](CMainDlg&) {
        ui::test::Inject({backend::InputEvent::Kind::Quit, {}, 0, 0, 0, {}});
    };
    const auto systemMenuClose = [](CMainDlg& d) { d.PostMessage(WM_SYSCOMMAND, SC_CLOSE); };
    // Twice (protection asks to press again), then OK in "Warning: unsaved data will be lost".
    const auto confirmed = [](std::function<void(CMainDlg&)> close) {
        return [close](CMainDlg& d) {
            close(d);
            ui::test::Script().Wait(500).Do([&d, close] { close(d); }).Wait(500).Click(IDOK);
        };
    };
    struct Way {
        const char* name;
        std::function<void(CMainDlg&)> act;
        int unlocked;
        int locked;
    };
    const Way ways[] = {
        {"Enter", [](CMainDlg&) { ui::test::PressKey(VK_RETURN); }, IDOK, kStillOpen},
        {"Enter after a button", [](CMainDlg&) {
             ui::test::Click(IDC_SIGNATURE);  // protection on: it only asks to press again
             ui::test::PressKey(VK_RETURN);
         }, IDOK, kStillOpen},
        {"close box", closeBox, IDCANCEL, kStillOpen},
        {"Alt+F4", windowManagerClose, IDCANCEL, kStillOpen},
        {"system menu Close", systemMenuClose, IDCANCEL, kStillOpen},
        {"close box confirmed", confirmed(closeBox), IDCANCEL, IDCANCEL},
        {"Alt+F4 confirmed", confirmed(windowManagerClose), IDCANCEL, IDCANCEL},
        {"Close confirmed", confirmed([](CMainDlg&) { ui::test::Click(IDC_CLOSE); }), IDCANCEL,
         IDCANCEL},
        // Not a way out: a monitor must not stop on a stray key. The fallback below ends it.
        {"Escape", [](CMainDlg&) { ui::test::PressKey(VK_ESCAPE); }, kStillOpen, kStillOpen},
        {"quit", [](CMainDlg&) { PostQuitMessage(0); }, -1, -1},
    };
    for (const Way& way : ways) {
        for (const bool lock : {false, true}) {
            const int expected = lock ? way.locked : way.unlocked;
            const std::string name = std::string(way.name) + (lock ? ", locked" : "");
            daq::ResetBoardZero();
            ResetProcessRecords();
            Settings s = Settings::Defaults();
            s.protectionEnabled = 1;
            CMainDlg dlg;
            dlg.settingsOverride = s;
            dlg.lockOverride = lock;
            // The way out was lost: end, and fail, not hang.
            ui::test::Script().Wait(5'000).Do([&] { way.act(dlg); }).Wait(10'000).Do([&] {
                apptest::EndMonitor(dlg, kStillOpen);
            });
            EXPECT_EQ(dlg.DoModal(), expected) << name;
            ui::ClearSchedule();  // this way's fallback must not reach the next dialog
            MSG quit;
            PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);  // it stays posted
            EXPECT_EQ(daq::BoardZero().OutputBit(1), 0) << name << ": protection disarmed";
            EXPECT_EQ(daq::BoardZero().OutputBit(0), 1) << name << ": alarm output released";
            EXPECT_EQ(runState.closeRequested, expected == IDOK || expected == IDCANCEL) << name;
        }
    }
}

// At 800 x 600 the Setup dialog reaches over the status strip; once it is gone, the banner
// shown is whole again, not only after its state next changes.
class SmallScreen : public apptest::MonitorTestAt<800, 600> {};

TEST_F(SmallScreen, BannerIsWholeAgainAfterADialogOverIt) {
    CMainDlg dlg;
    bool covered = false;
    std::vector<int> rowsNotGreen;
    ui::test::Script()
        .Wait(10'000).Click(IDC_SETUP)  // protection off: it opens at once
        .Wait(300).Do([&] {
            CRect dialog;
            ui::test::ActiveWindow()->GetWindowRect(&dialog);
            CPoint tileBottom{0, StatusSlotCorner(StatusSlot::A).y + StatusTileSize().cy};
            dlg.ClientToScreen(&tileBottom);
            covered = dialog.top < tileBottom.y;
        })
        .Click(IDCANCEL)
        .Wait(300).Do([&] {
            EXPECT_TRUE(ui::test::SaveScreen("monitor-800x600-after-setup.png"));
            EXPECT_TRUE(alarmState.inSpecShown);
            // The tile's left column inside its outline, clear of the word.
            const gdi::Point corner = StatusSlotCorner(StatusSlot::A);
            for (int y = corner.y + 1; y < corner.y + StatusTileSize().cy - 1; ++y)
                if (At(dlg, corner.x + 3, y) != colGood) rowsNotGreen.push_back(y);
            runState.stopRequested = true;
            dlg.EndDialog(IDOK);
        });
    dlg.DoModal();
    EXPECT_TRUE(covered) << "the dialog reached over the strip";
    EXPECT_TRUE(rowsNotGreen.empty()) << rowsNotGreen.size() << " rows of In Spec are not green";
}

TEST_F(MainWindowTest, AboutBoxFromTheSystemMenuTakesItsOwnEnter) {
    CMainDlg dlg;
    std::string caption;
    bool mainOpenAfterAbout = false;
    ui::test::Script()
        .Wait(2'000).ClickAt(ui::test::SystemMenuOf(dlg))
        .Wait(200).Do([&] {
            // The appended entry is the last row, after the separator.
            CMenu* menu = dlg.GetSystemMenu(FALSE);
            ui::test::ClickAt(ui::test::SystemMenuRow(menu->GetMenuItemCount() - 1));
        })
        .Wait(200).Do([&] {
            if (CWnd* w = ui::test::ActiveWindow()) caption = w->WindowText();
            EXPECT_TRUE(ui::test::SaveScreen("monitor-about.png"));
        })
        .PressKey(VK_RETURN)  // closes the About box only
        .Wait(200).Do([&] { mainOpenAfterAbout = !dlg.IsEnded(); })
        .PressKey(VK_RETURN);  // now the main window's own Enter
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(caption, "About Overtravel");
    EXPECT_TRUE(mainOpenAfterAbout) << "Enter in a dialog over the main window is the dialog's";
}

}  // namespace
