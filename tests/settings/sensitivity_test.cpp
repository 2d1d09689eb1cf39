// The sensor sensitivity dialogs: the manual steps, the calibration's distance, band check,
// reading and arithmetic, and what reaches the settings through Setup.
#include <cmath>

#include "acquisition/constants.h"
#include "display/palette.h"
#include "platform/daq/cbw.h"
#include "setup/sensitivity_dialogs.h"
#include "setup/setup_apply.h"
#include "tests/settings/setup_fixture.h"

namespace setuptest {
namespace {

using ui::test::Script;

// The dialogs are driven by a Script: its steps are queued first and run while DoModal or
// RunCalibration is open, so locals captured by reference must outlive that call and are checked
// after it. A calibration compares two voltages. The starting one is runState.lastSensorVolts,
// which a test sets by hand; the other is read from the ring that StartScan fills. Setting 2 V and
// playing 5 V therefore looks like a sensor moved by 3 V.
class Sensitivity : public SettingsDialogTest {
protected:
    // Board 0 plays a constant code into the ring, as a sensor held still would.
    void StartScan(uint16_t code) {
        const auto recording = root_.path() / "still.u16";
        std::string bytes;
        // Each sample goes out low byte first. Two rings' worth, played in a loop, keeps the scan
        // supplied however long a test runs.
        for (int i = 0; i < 2 * RING_SIZE; ++i) {
            bytes += static_cast<char>(code & 0xff);
            bytes += static_cast<char>(code >> 8);
        }
        root_.Write(recording, bytes);
        root_.Write(root_.BoardConfigFile(),
                    "board = replay\nfile = " + recording.string() + "\nloop = yes\n");
        // The recording and the board configuration are written before this reset, so that the
        // scan started below plays them.
        daq::ResetBoardZero();
        int32_t rate = SAMPLE_RATE;
        // A failed ASSERT in a helper leaves the helper alone: the calling test carries on with
        // the failure recorded.
        ASSERT_EQ(cbAInScan(0, 0, 0, RING_SIZE, &rate, BIP10VOLTS, sampleRing.codes,
                            BACKGROUND | CONTINUOUS),
                  NOERRORS);
        // The scan runs in the background on virtual time, so the clock has to move before codes
        // reach the ring.
        ui::test::AdvanceMs(100);
    }
    // On the 16-bit range of plus or minus 10 V, a code stands for code x 20 / 65536 - 10 volts:
    // 32768 is 0 V and 49152 is 5 V.
    static constexpr uint16_t kFiveVolts = 32768 + 16384;
};

// ---- Arithmetic ---------------------------------------------------------------------------

TEST_F(Sensitivity, CalibrationArithmeticForMillimetresAndForThouOrInches) {
    // The distance is held in counts, and the unit decides what a count is worth: 1/40 mm in
    // millimetres, 0.0254 mm in thou or inches. So 80 counts are 2.00 mm or 2.032 mm, and the same
    // 3.2 V gives 1.60 or 1.57 V/mm. The result is in V/mm for each unit.
    struct Case { double reading; float start; int32_t counts; int unit; const char* shows; };
    const Case cases[] = {
        {5.20, 2.00f, 80, UNITS_MM, "1.60 V/mm"},    // 3.2 x 40 / 80
        {5.20, 2.00f, 80, UNITS_THOU, "1.57 V/mm"},  // 3.2 / (80 x 0.0254)
        {5.20, 2.00f, 80, UNITS_INCH, "1.57 V/mm"},
        {4.00, 3.00f, 40, UNITS_MM, "1.00 V/mm"},
        {1.00, 2.00f, 80, UNITS_MM, "-0.50 V/mm"},   // moved the wrong way
    };
    for (const Case& c : cases) {
        const float s = CalibratedSensitivity(c.reading, c.start, c.counts, c.unit);
        EXPECT_EQ(FormatVoltsPerMm(s), c.shows) << c.reading << " " << c.unit;
    }
}

TEST_F(Sensitivity, TheReadingIsTheMeanOfTwentySamplesGoingBackRoundTheRing) {
    std::vector<uint16_t> ring(RING_SIZE, kFiveVolts);
    // Positions 5..0 and 15871..15858 are read: fifteen codes of 5 V and five of 0 V give
    // 3.75 V. The 0 V codes lie at the far end, so reading one position too few or too many
    // would show.
    for (int32_t p = RING_SIZE - 14; p < RING_SIZE - 9; ++p) ring[static_cast<size_t>(p)] = 32768;
    // The position just past the twentieth sample holds code 0, which is -10 V. One sample too
    // many would bring the mean down from 3.75 V to about 3.10 V.
    ring[static_cast<size_t>(RING_SIZE - 15)] = 0;
    EXPECT_DOUBLE_EQ(RingReadingVolts(ring.data(), 5), 3.75);
    EXPECT_DOUBLE_EQ(RingReadingVolts(ring.data(), 5 + RING_SIZE), 3.75) << "modulo the ring";
    // The integer mean truncates: codes summing to 19 over 20 give a mean of 0.
    std::vector<uint16_t> low(RING_SIZE, 0);
    // The mean is taken on the codes, before the change to volts. A mean kept as 0.95 would read
    // about 0.0003 V above -10, which this comparison would catch.
    low[100] = 19;
    EXPECT_DOUBLE_EQ(RingReadingVolts(low.data(), 100), -10.0);
}

// ---- Manual setting -----------------------------------------------------------------------

TEST_F(Sensitivity, ManualStepsAccelerateAndStopAtTheFloor) {
    // One expected text for each press. Nine presses move by 0.01, from 2.60 to 2.69; the tenth
    // moves by 0.1. Changing direction drops the step back to 0.01, hence 2.89 to 2.88. Going
    // down, the value stays at 0.10 once it gets there.
    struct Case { float start; std::vector<int> presses; std::vector<std::string> shows; };
    const int P = IDC_MANUAL_PLUS, M = IDC_MANUAL_MINUS;
    const Case cases[] = {
        {2.6f, {P, P, P, P, P, P, P, P, P, P, P, M},
         {"2.61", "2.62", "2.63", "2.64", "2.65", "2.66", "2.67", "2.68", "2.69", "2.79", "2.89",
          "2.88"}},
        {0.12f, {M, M, M}, {"0.11", "0.10", "0.10"}},
    };
    for (const Case& c : cases) {
        CManualSensitivityDlg dlg(c.start);
        std::vector<std::string> shown;
        Script s;
        s.Do([] { EXPECT_TRUE(ui::test::SaveScreen("sensitivity-manual.png")); });
        // The text is recorded after each click, so a wrong step shows at the press where it
        // happens and not just in the final value.
        for (int id : c.presses)
            s.Click(id).Do([&] { shown.push_back(Text(IDC_SENSITIVITY_VALUE)); });
        s.Click(IDOK);
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(shown, c.shows);
        // Compared as formatted text, because repeated float steps need not land exactly on the
        // decimal value.
        EXPECT_EQ(FormatVoltsPerMm(dlg.sensitivity), CString(c.shows.back() + " V/mm"));
    }
}

// ---- Calibration --------------------------------------------------------------------------

TEST_F(Sensitivity, DistanceStepsByTwoCountsAndStopsAtTen) {
    // The texts follow from the counts: 80 at the start, 10 at the floor and 12 after one press
    // up. In millimetres that is 80 / 40, 10 / 40 and 12 / 40.
    struct Case { int unit; const char* start; const char* floor; const char* up; };
    const Case cases[] = {
        {UNITS_MM, "2.00 mm", "0.25 mm", "0.30 mm"},
        {UNITS_THOU, "0.080 inch", "0.010 inch", "0.012 inch"},
        {UNITS_INCH, "0.080 inch", "0.010 inch", "0.012 inch"},
    };
    for (const Case& c : cases) {
        CCalibrateDlg dlg(2.6f, c.unit);
        std::string start, floor, up;
        Script s;
        s.Do([&] {
            start = Text(IDC_DISTANCE);
            if (c.unit == UNITS_MM) {
                EXPECT_TRUE(ui::test::SaveScreen("sensitivity-calibrate.png"));
            }
        });
        // From 80 counts, 35 presses of two reach the floor of 10. The thirty-sixth checks that it
        // holds there.
        for (int i = 0; i < 36; ++i) s.Click(IDC_DISTANCE_MINUS);
        s.Do([&] { floor = Text(IDC_DISTANCE); }).Click(IDC_DISTANCE_PLUS);
        s.Do([&] { up = Text(IDC_DISTANCE); }).Click(IDCANCEL);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(floor, c.floor);
        EXPECT_EQ(up, c.up);
        EXPECT_EQ(dlg.sensitivity, 2.6f);
    }
}

TEST_F(Sensitivity, CalibrationStartsOnlyInsideTheOneToThreeVoltBand) {
    // Both ends of the band belong to it: 1.0 V and 3.0 V open the calibration, while 0.99 V and
    // 3.01 V bring up the check box instead.
    struct Case { float volts; int opens; };
    const Case cases[] = {{0.99f, IDD_CALIBRATION_CHECK}, {3.01f, IDD_CALIBRATION_CHECK},
                          {-1.0f, IDD_CALIBRATION_CHECK}, {1.0f, IDD_CALIBRATE},
                          {3.0f, IDD_CALIBRATE}};
    for (const Case& c : cases) {
        runState.lastSensorVolts = c.volts;
        CSensitivityDlg dlg(2.6f, UNITS_MM);
        int opened = 0;
        Script().Click(IDC_CALIBRATE).Wait(20).Do([&] {
            opened = ActiveDialog();
            if (c.volts == 0.99f) {
                EXPECT_TRUE(ui::test::SaveScreen("sensitivity-check.png"));
            }
            // Whichever dialog came up has to be closed by a button that leaves the value alone,
            // otherwise the sensitivity dialog below it would not get the final Cancel.
            ui::test::Click(opened == IDD_CALIBRATE ? IDCANCEL : IDOK);
        }).Wait(20).Do([&] { EXPECT_EQ(ActiveDialog(), IDD_SENSITIVITY); }).Click(IDCANCEL);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(opened, c.opens) << c.volts;
    }
}

TEST_F(Sensitivity, AReadingIsShownAgainstTheSettingsValueAndResetStoresIt) {
    StartScan(kFiveVolts);
    runState.lastSensorVolts = 2.0f;
    CSensitivityDlg dlg(2.6f, UNITS_MM);
    std::string afterChange, distance, existing, newValue, afterReset;
    Script()
        .Do([] { EXPECT_TRUE(ui::test::SaveScreen("sensitivity.png")); })
        .Click(IDC_CHANGE).Wait(20).Click(IDC_MANUAL_PLUS).Click(IDOK).Wait(20)
        .Do([&] { afterChange = Text(IDC_SENSITIVITY_VALUE); })
        .Click(IDC_CALIBRATE).Wait(20)
        .Do([&] { distance = Text(IDC_DISTANCE); })
        .Click(IDOK).Wait(20)
        .Do([&] {
            // Both texts belong to the result dialog, so they are read before the next OK stores
            // the new value and closes it.
            existing = Text(IDC_EXISTING_VALUE);
            newValue = Text(IDC_NEW_VALUE);
            EXPECT_TRUE(ui::test::SaveScreen("sensitivity-result.png"));
        })
        .Click(IDOK).Wait(20)
        .Do([&] { afterReset = Text(IDC_SENSITIVITY_VALUE); })
        .Click(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(afterChange, "2.61 V/mm");
    EXPECT_EQ(distance, "2.00 mm");
    EXPECT_EQ(existing, "2.60 V/mm") << "the value in force, not the one changed above";
    EXPECT_EQ(newValue, "1.50 V/mm");  // (5 - 2) x 40 / 80
    EXPECT_EQ(afterReset, "1.50 V/mm");
    EXPECT_FLOAT_EQ(dlg.sensitivity, 1.5f);
}

TEST_F(Sensitivity, ResultCancelKeepsTheValue) {
    StartScan(kFiveVolts);
    runState.lastSensorVolts = 2.0f;
    float s = 2.6f;
    std::string newValue;
    Script().Wait(20).Click(IDOK).Wait(20).Do([&] { newValue = Text(IDC_NEW_VALUE); })
        .Click(IDCANCEL);
    // True although the result was cancelled: the return value tells that a reading was taken and
    // offered, not that the sensitivity changed. A caller has to look at the value itself.
    EXPECT_TRUE(RunCalibration(nullptr, s, UNITS_THOU));
    EXPECT_EQ(newValue, "1.48 V/mm");  // 3 / (80 x 0.0254)
    EXPECT_EQ(s, 2.6f);
}

TEST_F(Sensitivity, OnlyAResultFromHalfAVoltToTenVoltsPerMillimetreIsPlausible) {
    // Both limits are inclusive. NaN needs its own row because each ordered comparison with it is
    // false, so a test written as "below the minimum or above the maximum" would let it through.
    struct Case { float s; bool plausible; };
    const Case cases[] = {
        {0.49f, false}, {0.5f, true}, {2.6f, true}, {10.0f, true}, {10.01f, false},
        {0.0f, false}, {-0.98f, false}, {std::nanf(""), false}, {INFINITY, false},
    };
    for (const Case& c : cases) EXPECT_EQ(CalibrationResultPlausible(c.s), c.plausible) << c.s;
}

// A sensor that did not move gives 0.00 V/mm, one moved the wrong way a negative value: both are
// refused with the reason and the range, the result is never offered, and Cancel keeps the
// value in force.
TEST_F(Sensitivity, AnImplausibleResultIsRefusedAndCancelKeepsTheValue) {
    // Code 39322 is 2.0001 V, so the movement is not exactly zero but still rounds to 0.00 V/mm.
    struct Case { uint16_t code; const char* result; };
    const Case cases[] = {{32768 + 6554, "0.00 V/mm"},  // 2.00 V, where it started
                          {32768, "-0.98 V/mm"}};       // 0 V: -2 / (80 x 0.0254)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        StartScan(c.code);
        runState.lastSensorVolts = 2.0f;
        float s = 2.6f;
        std::string message;
        int afterMessage = 0;
        Script()
            .Wait(20).Click(IDOK).Wait(20)
            .Do([&] {
                // The message is read while its box is up; the Return that follows closes it and
                // gives the calibration dialog back.
                message = ui::test::ActiveMessage();
                if (c.code == 32768) {
                    EXPECT_TRUE(ui::test::SaveScreen("sensitivity-refused.png"));
                }
            })
            .PressKey(VK_RETURN).Wait(20)
            .Do([&] { afterMessage = ActiveDialog(); })
            .Click(IDCANCEL);
        // False here, since no result was offered before the calibration was cancelled.
        EXPECT_FALSE(RunCalibration(nullptr, s, UNITS_THOU));
        EXPECT_NE(message.find(std::string("sensitivity of ") + c.result), std::string::npos)
            << message;
        EXPECT_NE(message.find("between 0.50 and 10.00 V/mm"), std::string::npos) << message;
        EXPECT_EQ(afterMessage, IDD_CALIBRATE) << "the calibration stays open";
        EXPECT_EQ(s, 2.6f);
    }
}

// The distance entered was too small, so the result came out too large: once the distance is
// put right, the next reading is taken, at the top of the range.
TEST_F(Sensitivity, AfterARefusalAnotherReadingCanBeTaken) {
    StartScan(kFiveVolts);
    runState.lastSensorVolts = 2.0f;
    // The dialog is opened directly, not through RunCalibration, so that the distance can be
    // preset before it shows.
    CCalibrateDlg dlg(2.6f, UNITS_MM);
    dlg.counts = CALIBRATION_MIN_COUNTS;  // 0.25 mm: 3 V x 40 / 10 = 12 V/mm
    std::string message, newValue;
    Script()
        .Wait(20).Click(IDOK).Wait(20)
        .Do([&] { message = ui::test::ActiveMessage(); })
        .PressKey(VK_RETURN).Wait(20)
        .Click(IDC_DISTANCE_PLUS)  // 0.30 mm: 3 V x 40 / 12 = 10 V/mm
        .Click(IDOK).Wait(20)
        .Do([&] { newValue = Text(IDC_NEW_VALUE); })
        .Click(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_NE(message.find("sensitivity of 12.00 V/mm"), std::string::npos) << message;
    EXPECT_EQ(newValue, "10.00 V/mm");
    EXPECT_EQ(dlg.sensitivity, 10.0f);
}

TEST_F(Sensitivity, NoRunningScanGivesTheRefusalInsteadOfAReading) {
    StartScan(kFiveVolts);
    // The starting voltage is inside the band and the calibration opens normally; the stopped scan
    // is what turns the reading down. This refusal also ends the calibration, unlike an
    // implausible result, which leaves it open.
    cbStopIOBackground(0, AIFUNCTION);
    runState.lastSensorVolts = 2.0f;
    float s = 2.6f;
    int shown = 0;
    Script().Wait(20).Click(IDOK).Wait(20).Do([&] { shown = ActiveDialog(); }).Click(IDOK);
    EXPECT_FALSE(RunCalibration(nullptr, s, UNITS_MM));
    EXPECT_EQ(shown, IDD_CALIBRATION_CHECK);
    EXPECT_EQ(s, 2.6f);
}

TEST_F(Sensitivity, OnlySavingSetupKeepsACalibratedValue) {
    StartScan(kFiveVolts);
    runState.lastSensorVolts = 2.0f;
    gdi::Surface screen(1024, 768, colBackground);
    gdi::DC dc(screen);
    // Cancel comes first because it expects no setup file, and the round that saves leaves one in
    // the same scratch folder.
    for (int setupButton : {IDCANCEL, IDOK}) {
        settings = Settings::Defaults();
        Script()
            .Click(IDC_SENSOR_SENSITIVITY).Wait(20)
            .Click(IDC_CALIBRATE).Wait(20)
            .Click(IDOK).Wait(20)   // take the reading
            .Click(IDOK).Wait(20)   // Reset
            .Click(IDOK).Wait(20)   // Save the sensitivity into Setup
            .Click(setupButton);
        RunMainSetup(nullptr, dc);
        if (setupButton == IDCANCEL) {
            EXPECT_EQ(settings.sensitivity, 2.6f) << "Cancel in Setup discards it";
            EXPECT_FALSE(std::filesystem::exists(SetupFile()));
        } else {
            // The default unit is thou, so the 3 V over 80 counts give about 1.476 V/mm.
            EXPECT_NEAR(settings.sensitivity, 3.0 / (80 * 0.0254), 1e-6);
            EXPECT_EQ(DecodeSettings(Bytes(SetupFile())).sensitivity, settings.sensitivity);
        }
    }
}

}  // namespace
}  // namespace setuptest
