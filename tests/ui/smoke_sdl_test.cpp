// The test dialog in a real SDL window on an X display (Xvfb in the test run), clicked and
// typed into through the X server with xdotool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/os/clock.h"
#include "platform/ui/system.h"
#include "platform/ui/test_driver.h"
#include "tests/ui/dialog_fixture.h"
#include "tests/ui/x_display.h"

namespace {

using namespace uitest;

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string At(gdi::Point p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

// Whether the X display shows exactly the composed screen: the picture reached the window,
// through its own pixels when they have the screen's format.
bool DisplayShowsTheScreen() { return uitest::DisplayShows(ui::CaptureScreen()); }

int Threads() {
    int n = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// The kiosk's full-screen window and the desktop's maximised one (without a window manager on
// the virtual display, both cover it from (0, 0)).
class SmokeSdl : public ::testing::TestWithParam<const char*> {};

TEST_P(SmokeSdl, TheTestDialogOpensInARealWindowIsClickedAndClosesWithOk) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (the test command runs this under xvfb-run)";
    if (!Shell("command -v xdotool >/dev/null")) GTEST_SKIP() << "xdotool is not installed";
    setenv("OVERTRAVEL_BACKEND", "sdl2", 1);
    setenv("OVERTRAVEL_FULLSCREEN", GetParam(), 1);
    os::Clock::Use(os::ClockMode::Real);
    const int threadsBefore = Threads();
    const std::string error = ui::StartFromEnvironment();
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(ui::CurrentBackend().Name(), "sdl2");

    CTestDlg dlg;
    bool typed = false, clicked = false, shown = false;
    ui::test::Script()
        .Wait(800)
        .Do([&] {
            const gdi::Point name = ui::test::CentreOf(*dlg.GetDlgItem(IDC_NAME));
            typed = Shell("xdotool mousemove " + At(name) + " click 1 key ctrl+a type Smoke");
        })
        .Wait(500)
        // A caret's blink may fall between a change and its frame: one of three looks suffices.
        .Do([&] { shown = shown || DisplayShowsTheScreen(); })
        .Wait(150)
        .Do([&] { shown = shown || DisplayShowsTheScreen(); })
        .Wait(150)
        .Do([&] {
            shown = shown || DisplayShowsTheScreen();
            // The screen reaches the window without a renderer: no rasteriser's threads.
            EXPECT_EQ(Threads(), threadsBefore);
            EXPECT_TRUE(ui::test::SaveScreen(std::string("ui-smoke-sdl-") +
                                 (*GetParam() == '1' ? "kiosk" : "desktop") + ".png"));
            clicked = Shell("xdotool mousemove " + At(ui::test::CentreOf(*dlg.GetDlgItem(IDOK))) +
                            " click 1");
        })
        .Wait(10000)
        .Do([&] { dlg.EndDialog(-2); });  // a last resort, so that a lost click cannot hang the run
    const INT_PTR result = dlg.DoModal();
    ui::Stop();
    EXPECT_TRUE(typed);
    EXPECT_TRUE(shown) << "the X display does not show the composed screen";
    EXPECT_TRUE(clicked);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.name, "Smoke");
}

INSTANTIATE_TEST_SUITE_P(Windows, SmokeSdl, ::testing::Values("1", "0"),
                         [](const auto& row) {
                             return std::string(*row.param == '1' ? "Kiosk" : "Desktop");
                         });

}  // namespace
