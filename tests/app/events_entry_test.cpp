// The Events window from the main window: a tap on the alarm strip's caption and the system
// menu's entry open it, and measuring goes on under it.
#include <gtest/gtest.h>

#include "acquisition/run_state.h"
#include "app/main_dialog.h"
#include "events/events_window.h"
#include "layout/screen_layout.h"
#include "tests/app/monitor_fixture.h"

namespace {

using apptest::MonitorTest;

// The middle of the caption's row, on the screen.
gdi::Point CaptionPoint(CWnd& main, int dx) {
    // The place is in the main window's client coordinates and is worked out from the current
    // screenLayout, so call this only once the monitor is running. It aims at half the row's
    // height, dx pixels in from the caption's left edge.
    const ButtonPlace c = AlarmCaptionPlace(screenLayout.screenWidth, screenLayout.screenHeight);
    CPoint p{c.left + dx, c.top + c.height / 2};
    main.ClientToScreen(&p);
    return {p.x, p.y};
}

// The script is queued first and runs inside DoModal, so the flags and counts are filled there and
// checked after it returns.
TEST_F(MonitorTest, TheAlarmCaptionOpensEventsAndMeasuringGoesOn) {
    CMainDlg dlg;
    bool opened = false, over = false;
    uint32_t strokesAtOpen = 0, strokesLater = 0;
    ui::test::Script()
        .Wait(2'000).Do([&] { ui::test::Tap(CaptionPoint(dlg, 10)); })
        .Wait(200).Do([&] {
            // This call only looks up a window that is already open. After Escape the same call
            // has to give null.
            CEventsDlg* w = OpenEventsWindow();
            opened = w != nullptr;
            over = opened && ui::test::ActiveWindow() == w;
            strokesAtOpen = strokeHistory.writeIndex;
        })
        .Wait(3'000).Do([&] {
            strokesLater = strokeHistory.writeIndex;
            EXPECT_TRUE(ui::test::SaveScreen("monitor-events.png"));
            ui::test::PressKey(VK_ESCAPE);
        })
        .Wait(200).Do([&] {
            EXPECT_EQ(OpenEventsWindow(), nullptr);
            EXPECT_EQ(ui::test::ActiveWindow(), &dlg);
            apptest::EndMonitor(dlg);
        });
    dlg.DoModal();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(over) << "it takes the input";
    EXPECT_GT(strokesAtOpen, 0u);
    // The count must grow by at least six in the three seconds: from 12 it has to reach 18.
    EXPECT_GT(strokesLater, strokesAtOpen + 5) << "strokes were measured while it was open";
}

// A tap elsewhere in the strip (on the banners, beside the caption's row) opens nothing.
TEST_F(MonitorTest, ATapBelowTheCaptionRowOpensNothing) {
    CMainDlg dlg;
    // Starts true so that a script that never reached its last step fails the test.
    bool opened = true;
    ui::test::Script()
        .Wait(2'000).Do([&] {
            const ButtonPlace c =
                AlarmCaptionPlace(screenLayout.screenWidth, screenLayout.screenHeight);
            // Two pixels past the row's bottom edge: with top 4 and height 20 the tap lands at y
            // 26.
            CPoint p{c.left + 10, c.top + c.height + 2};
            dlg.ClientToScreen(&p);
            ui::test::Tap({p.x, p.y});
        })
        .Wait(200).Do([&] {
            opened = OpenEventsWindow() != nullptr;
            apptest::EndMonitor(dlg);
        });
    dlg.DoModal();
    EXPECT_FALSE(opened);
}

TEST_F(MonitorTest, TheSystemMenuHasEventsBesideAbout) {
    CMainDlg dlg;
    std::vector<std::string> entries;
    bool opened = false;
    ui::test::Script()
        .Wait(2'000).ClickAt(ui::test::SystemMenuOf(dlg))
        .Wait(200).Do([&] {
            // FALSE gives the window's current menu; TRUE would reset it and lose the appended
            // entries.
            CMenu* menu = dlg.GetSystemMenu(FALSE);
            for (const CMenu::Item& i : menu->Items()) entries.push_back(i.text);
            // Rows count from zero, so with nine items About is row 8 and Events row 7.
            ui::test::ClickAt(ui::test::SystemMenuRow(menu->GetMenuItemCount() - 2));
        })
        .Wait(200).Do([&] {
            opened = OpenEventsWindow() != nullptr;
            if (opened) OpenEventsWindow()->SendMessage(WM_CLOSE);
        })
        .Wait(200).Do([&] { apptest::EndMonitor(dlg); });
    dlg.DoModal();
    // With fewer than two entries the unsigned index below would wrap round, so the test stops
    // here.
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[entries.size() - 2], "&Events...");
    EXPECT_EQ(entries.back(), "&About Overtravel...");
    EXPECT_TRUE(opened);
}

}  // namespace
