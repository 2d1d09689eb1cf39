// The signature window and Delete Data on the running monitor: the whole program in the
// offscreen backend, the simulated board in virtual time, bodymaker protection on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "acquisition/run_state.h"
#include "app/main_dialog.h"
#include "database/records.h"
#include "display/palette.h"
#include "layout/screen_layout.h"
#include "platform/daq/device.h"
#include "platform/ui/app.h"
#include "platform/ui/test_driver.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "signature/signature_window.h"
#include "tests/app/monitor_fixture.h"
#include "tests/support/driving.h"
#include "tests/support/scratch_root.h"

namespace {

using testsupport::ActiveDialog;
using testsupport::Has;
using ui::test::Script;

// Runs the signature window and both deletions in one session of the monitor, with protection on.
// A single script presses the buttons, and its steps record the dialog on top, the writes to the
// board, the zoom range and the stroke count, which are checked after DoModal returns. The board
// writes are read in intervals: each reading takes what has gathered since the last, so some steps
// read and discard them just to begin a new interval.
std::vector<std::string> Writes() { return testsupport::TakeWrites(); }

bool Enabled(int id) {
    CWnd* c = ui::test::Control(id);
    return c && c->IsWindowEnabled();
}

class SignatureAndDelete : public apptest::MonitorTest {};

TEST_F(SignatureAndDelete, ProtectedPressesZoomAndBothDeletions) {
    Settings start = Settings::Defaults();
    start.protectionEnabled = 1;
    CMainDlg dlg;
    dlg.settingsOverride = start;

    std::vector<int> dialogs;
    std::vector<std::string> firstPress, opened, whileOpen, afterClose;
    std::vector<std::pair<int32_t, int32_t>> zooms;
    std::vector<std::pair<bool, bool>> buttons;  // Zoom In, Zoom Out enabled
    bool signatureShown = false;
    uint32_t beforeDelete = 0, afterLast = 0, afterAll = 99;
    bool chartEmptyAfterAll = false;

    auto zoomState = [&] {
        // The cast fails if another window is on top. The ASSERT then leaves only the lambda, and
        // the missing entry shows up when the lists are compared.
        auto* sig = dynamic_cast<CSignatureDlg*>(ui::test::ActiveWindow());
        ASSERT_NE(sig, nullptr);
        zooms.emplace_back(sig->zoomFirst, sig->zoomLast);
        buttons.emplace_back(Enabled(IDC_ZOOM_IN), Enabled(IDC_ZOOM_OUT));
    };

    Script s;
    // The writes of the first 15 s are thrown away, so firstPress holds only what the press itself
    // caused.
    s.Wait(15'000).Do([&] { Writes(); }).Click(IDC_SIGNATURE).Do([&] {
        dialogs.push_back(ActiveDialog());
        firstPress = Writes();
    });
    s.Wait(1000).Do([&] { Writes(); }).Click(IDC_SIGNATURE).Do([&] {
        dialogs.push_back(ActiveDialog());
        opened = Writes();
        signatureShown = runState.signatureAvailable;
    });
    s.Do(zoomState);
    // Together with the reading on opening and the one after Zoom Out this gives six entries, as
    // many as the expected lists have.
    for (int i = 0; i < 4; ++i) s.Click(IDC_ZOOM_IN).Do(zoomState);
    s.Click(IDC_ZOOM_OUT).Do(zoomState).Do(
        [] { EXPECT_TRUE(ui::test::SaveScreen("monitor-signature.png")); });
    // Two seconds pass with the window open. Any write by the run loop in that time would show up
    // here.
    s.Wait(2000).Do([&] { whileOpen = Writes(); }).Click(IDOK);
    s.Wait(1000).Do([&] {
        afterClose = Writes();
        dialogs.push_back(ActiveDialog());
    });

    // Delete Data: two presses open the dialog; the last stroke, then everything.
    s.Wait(3000).Click(IDC_DELETE_DATA).Wait(200).Click(IDC_DELETE_DATA).Do([&] {
        dialogs.push_back(ActiveDialog());
        beforeDelete = strokeHistory.writeIndex;
    });
    s.Click(IDC_DELETE_LAST).Do([&] { afterLast = strokeHistory.writeIndex; });
    s.Wait(1000).Click(IDC_DELETE_DATA).Wait(200).Click(IDC_DELETE_DATA);
    // Return presses the dialog's default button, which here deletes everything.
    s.PressKey(VK_RETURN).Do([&] {
        afterAll = strokeHistory.writeIndex;
        // The charts are cleared for the full redraw: no trace left in the overtravel chart.
        const ChartRect& oc = screenLayout.overtravelChart;
        const gdi::Surface& screen = dlg.ClientSurface();
        chartEmptyAfterAll = true;
        // Every third pixel in each direction is looked at, leaving out the chart's outermost
        // pixels. One pixel in the trace colour is enough to fail.
        for (int x = oc.left + 1; x < oc.left + oc.width - 1; x += 3) {
            for (int y = oc.Top() + 1; y < oc.bottom - 1; y += 3) {
                if (screen.Pixel(x, y) == colTrace) chartEmptyAfterAll = false;
            }
        }
        EXPECT_TRUE(ui::test::SaveScreen("monitor-after-delete-all.png"));
    });
    s.Wait(500).Do([&] { ui::test::ClickAt(ui::test::CloseBoxOf(dlg)); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);

    EXPECT_EQ(dialogs, (std::vector<int>{IDD_MAIN, IDD_SIGNATURE, IDD_MAIN, IDD_DELETE}));
    EXPECT_TRUE(firstPress.empty()) << "the first press only asks to press again";
    EXPECT_EQ(opened, std::vector<std::string>{"1=0"}) << "protection suspended";
    EXPECT_TRUE(signatureShown) << "the pending signature was captured";
    EXPECT_TRUE(whileOpen.empty()) << "the run loop is paused";
    // Only the presence of this write is checked, because measuring has resumed and other writes
    // may surround it.
    EXPECT_TRUE(Has(afterClose, "1=1")) << "measuring again arms protection";

    // Each Zoom In halves the range about its middle: 375 to 625 is 250 wide, so a quarter, 62.5,
    // comes off each end, rounded to 438 and 562. At 469 to 531 Zoom In is disabled, and Zoom Out
    // leads back to 438 and 562.
    const std::vector<std::pair<int32_t, int32_t>> expectedZooms = {
        {0, 1000}, {250, 750}, {375, 625}, {438, 562}, {469, 531}, {438, 562}};
    EXPECT_EQ(zooms, expectedZooms);
    const std::vector<std::pair<bool, bool>> expectedButtons = {
        {true, true}, {true, true}, {true, true}, {true, true}, {false, true}, {true, true}};
    EXPECT_EQ(buttons, expectedButtons);

    // The count is unsigned, so it must not be 0 before 1 is taken from it below.
    ASSERT_GT(beforeDelete, 10u);
    EXPECT_EQ(afterLast, beforeDelete - 1);
    EXPECT_EQ(afterAll, 0u);
    EXPECT_TRUE(chartEmptyAfterAll);
}

}  // namespace
