// The monitor in a real SDL window on an X display (Xvfb in the test run), in real time on the
// simulated board, closed through its own "Close" button with xdotool.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "acquisition/run_state.h"
#include "app/main_dialog.h"
#include "platform/daq/device.h"
#include "platform/os/clock.h"
#include "platform/ui/app.h"
#include "platform/ui/system.h"
#include "platform/ui/test_driver.h"
#include "resources/resources.h"
#include "tests/support/scratch_root.h"

namespace {


bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

bool ClickWithXdotool(CWnd* control) {
    if (!control) return false;
    const gdi::Point p = ui::test::CentreOf(*control);
    return Shell("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) +
                 " click 1");
}

TEST(LiveWindow, MeasuresInARealWindowAndClosesThroughItsCloseButton) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (the test command runs this under xvfb-run)";
    if (!Shell("command -v xdotool >/dev/null")) GTEST_SKIP() << "xdotool is not installed";
    const testsupport::ScratchRoot root;  // defaults; the simulator's demo
    ASSERT_FALSE(root.path().empty());
    ::setenv("OVERTRAVEL_BACKEND", "sdl2", 1);
    ::setenv("OVERTRAVEL_FULLSCREEN", "1", 1);  // screen and X coordinates agree
    os::Clock::Use(os::ClockMode::Real);
    daq::ResetBoardZero();
    const std::string error = ui::StartFromEnvironment();
    ASSERT_TRUE(error.empty()) << error;
    RegisterResources();

    CWinApp app("live-window-test");
    CMainDlg dlg;
    int32_t strokes = -1;
    bool clickedClose = false, clickedConfirm = false;
    ui::test::Script()
        .Wait(5000)
        .Do([&] {
            strokes = static_cast<int32_t>(strokeHistory.writeIndex);
            EXPECT_TRUE(ui::test::SaveScreen("monitor-live-window.png"));
            clickedClose = ClickWithXdotool(dlg.GetDlgItem(IDC_CLOSE));
        })
        .Wait(1500)
        .Do([&] {
            CWnd* confirm = ui::test::ActiveWindow();
            clickedConfirm = confirm && confirm != &dlg && ClickWithXdotool(confirm->GetDlgItem(IDOK));
        })
        .Wait(10000)
        .Do([&] { dlg.EndDialog(-2); });  // a last resort, so that a lost click cannot hang
    const INT_PTR result = dlg.DoModal();
    ui::Stop();
    daq::ResetBoardZero();

    EXPECT_GT(strokes, 5) << "strokes were measured in real time";
    EXPECT_TRUE(clickedClose);
    EXPECT_TRUE(clickedConfirm);
    EXPECT_EQ(result, IDCANCEL) << "closed by its Close button and CLOSE";
}

}  // namespace
