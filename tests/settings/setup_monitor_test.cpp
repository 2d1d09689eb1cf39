// Setup on the running monitor: the whole program in the offscreen backend, the simulated
// board in virtual time.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "acquisition/run_state.h"
#include "app/main_dialog.h"
#include "app/process_records.h"
#include "display/palette.h"
#include "layout/screen_layout.h"
#include "display/tiles.h"
#include "platform/daq/device.h"
#include "platform/ui/app.h"
#include "platform/ui/test_driver.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "tests/display/display_fixture.h"
#include "tests/support/driving.h"
#include "tests/support/scratch_root.h"

namespace {

using testsupport::Has;

// Takes the board's output writes since the last call, as texts such as "1=0" for output 1 set to
// 0. Taking them empties the record, so a call whose result is dropped marks the point from which
// the next one counts.
std::vector<std::string> Writes() { return testsupport::TakeWrites(); }

// Starts from a reset board and fresh process records. The settings are not set here, since the
// program under test loads its own; a test passes its starting values through settingsOverride.
class SetupOnTheMonitor : public ::testing::Test {
protected:
    void SetUp() override {
        daq::ResetBoardZero();
        ResetProcessRecords();
        RegisterResources();
    }
    void TearDown() override { daq::ResetBoardZero(); }

    testsupport::ScratchRoot root_;
    ui::test::Session session_{{1024, 768}};
    CWinApp app_{"setup-monitor-test"};
};

// One run through the whole path: strokes are judged against 30 thou, Setup is opened with two
// presses, the unit and limit are changed, and Save must act on the stroke already on screen. The
// script steps collect what they see into locals, which are checked after the main dialog has
// closed.
TEST_F(SetupOnTheMonitor, MillimetresAndANewSpecTopLimitTakeEffectAtOnce) {
    Settings start = Settings::Defaults();
    start.protectionEnabled = 1;
    CMainDlg dlg;
    dlg.settingsOverride = start;

    bool inSpecBefore = false;
    bool dialogAfterFirstPress = true;
    int dialogAfterSecondPress = 0;
    std::vector<std::string> firstPressWrites, openWrites, whileOpen, afterSave;
    bool overSpecAfter = false;
    float shownValue = -1;
    testing::AssertionResult valueInMm = testing::AssertionFailure() << "not looked at";
    gdi::Color slotA{};

    ui::test::Script s;
    // Fifteen seconds of virtual time give the simulated press strokes to judge before Setup is
    // tried.
    s.Wait(15'000).Do([&] {
        inSpecBefore = alarmState.inSpecShown;
        Writes();
    });
    // Each press is looked at at once: between turns every sensor reading writes the armed bit.
    s.Do([&] { Writes(); }).Click(IDC_SETUP).Do([&] {
        dialogAfterFirstPress = ui::test::ActiveWindow() != &dlg;
        firstPressWrites = Writes();
    });
    // The second press follows one second after the first and still counts as its confirmation.
    s.Wait(1000).Do([&] { Writes(); }).Click(IDC_SETUP).Do([&] {
        auto* d = dynamic_cast<CDialog*>(ui::test::ActiveWindow());
        // Zero stands for an active window that is not a dialog, so the later comparison fails
        // instead of dereferencing null.
        dialogAfterSecondPress = d ? d->Template().id : 0;
        openWrites = Writes();
        EXPECT_TRUE(ui::test::SaveScreen("monitor-setup.png"));
    });
    // The unit goes first because its button refills the boxes. Ctrl+A selects the old text so
    // that typing replaces it; 0.25 mm is then 0.25 x 40 = 10 counts.
    s.Click(IDC_UNIT_MM).Click(IDC_SPEC_TOP).PressKey('A', backend::kCtrl).Type("0.25");
    s.Wait(2000).Do([&] { whileOpen = Writes(); }).Click(IDOK);
    // A short wait, enough for the next sensor reading to arm protection.
    s.Wait(30).Do([&] {
        afterSave = Writes();
        overSpecAfter = alarmState.overSpecShown;
        shownValue = runState.lastOvertravel;
        // The value is shown from tiles of 0.01 mm, so the expected text is built from the tile
        // index and not from the raw overtravel.
        const int tile = ValueTileIndex(shownValue, UNITS_MM);
        char text[32];
        std::snprintf(text, sizeof text, "%.2f mm", double{static_cast<float>(tile) * 0.01f});
        const ChartRect& box = screenLayout.valueBox;
        const int x = box.left - 1 + box.width / 2 + 2;
        const int y = box.Top() + 1 + box.height / 2 - screenLayout.screenHeight / 37 - 3;
        valueInMm = display_test::TextAt(dlg.ClientSurface(), x, y, gdi::TextAlign::Center,
                                         valueFont, colValueText, colPanel, text);
        const gdi::Point a = StatusSlotCorner(StatusSlot::A);
        slotA = dlg.ClientSurface().Pixel(a.x + 4, a.y + StatusTileSize().cy / 2);
        EXPECT_TRUE(ui::test::SaveScreen("monitor-after-setup.png"));
    });
    // Enter would press the focused Setup button again: the close box ends the run.
    s.Wait(500).Do([&] { ui::test::ClickAt(ui::test::CloseBoxOf(dlg)); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);

    EXPECT_TRUE(inSpecBefore);
    EXPECT_FALSE(dialogAfterFirstPress) << "the first press only asks to press again";
    EXPECT_TRUE(firstPressWrites.empty());
    EXPECT_EQ(dialogAfterSecondPress, IDD_SETUP);
    EXPECT_EQ(openWrites, std::vector<std::string>{"1=0"})
        << "protection suspended while the dialog is open; no alarm was held";
    EXPECT_TRUE(whileOpen.empty()) << "the run loop is paused";

    EXPECT_EQ(settings.units, UNITS_MM);
    EXPECT_EQ(settings.specTopLimit, 10);
    std::ifstream file(root_.path() / "Corvane" / "setup.stp", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                     std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes.size(), SETTINGS_FILE_SIZE);
    const Settings saved = DecodeSettings(bytes);
    EXPECT_EQ(saved.units, UNITS_MM);
    EXPECT_EQ(saved.specTopLimit, 10);
    // Protection was suspended on the board while the dialog was open; the saved setting must not
    // pick that up.
    EXPECT_EQ(saved.protectionEnabled, 1);

    // The last stroke, in spec against 30 thou, is judged again against 10.
    ASSERT_GT(shownValue, 10.0f);
    EXPECT_TRUE(overSpecAfter);
    EXPECT_EQ(slotA, colAlarm) << "the Over Spec tile";
    EXPECT_TRUE(valueInMm);
    EXPECT_TRUE(Has(afterSave, "0=0")) << "the alarm output drops on the re-judged stroke";
    EXPECT_TRUE(Has(afterSave, "1=1")) << "the next sensor reading arms protection again";
}

}  // namespace
