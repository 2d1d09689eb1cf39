// The signature window and its information box in the offscreen window system: size and
// buttons, the zoom buttons' states and redraw, the empty plot, the INFO texts, and the window
// over strokes that the engine measured from the simulated board.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "acquisition/engine.h"
#include "acquisition/run_loop.h"
#include "acquisition/run_state.h"
#include "acquisition/screen_log.h"
#include "app/process_records.h"
#include "display/palette.h"
#include "layout/screen_layout.h"
#include "platform/daq/device.h"
#include "platform/daq/simulator.h"
#include "platform/ui/app.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/ui.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "signature/signature_window.h"
#include "tests/display/display_fixture.h"
#include "tests/signature/signature_fixture.h"
#include "tests/support/scratch_root.h"

namespace signature_test {
namespace {

using display_test::AllInRect;
using display_test::TextAt;
using ui::test::Script;

// The window draws with the same plot rectangle in client coordinates, so the pixel positions used
// for the bare picture hold here too.
constexpr ChartRect P = SIGNATURE_PLOT;

// These are compared character for character with the text of the controls, so spelling and
// spacing must stay in step with the resources.
const char* const kZeroText =
    "The signature shows vibration during the stoke that indicates the bodymaker was running, "
    "but with zero overtravel.";
const char* const kSpikeText =
    "The signature should show the overtravel as a sharp spike at zero on the crank angle axis, "
    "approximately 2 to15 degrees wide depending on the size of the overtravel.";
const char* const kNoiseText =
    "As well as the overtravel spike, the signature may show vibration or electrical noise. Any "
    "abnormal movement may indicate wear or a fault with the dome station.";

class SignatureWindow : public testing::Test {
protected:
    // The run state, the signature buffer, the settings and the board are globals shared by all
    // tests in the program; they are put back to a known state here so that no test depends on the
    // one before. The layout is computed for the same 1024 x 768 as the session below.
    void SetUp() override {
        RegisterResources();
        ResetProcessRecords();
        daq::ResetBoardZero();
        settings = Settings::Defaults();
        ComputeScreenLayout(1024, 768);
    }
    void TearDown() override {
        // The screen and the observer may still point at log_, which is destroyed with the fixture
        // after this function. They are cleared first, so that no global is left with a dangling
        // pointer.
        SetScreen(nullptr);
        SetObserver(nullptr);
        daq::ResetBoardZero();
    }

    // A captured stroke as the engine or a loaded file leaves it.
    static void HoldSignature(const Samples& s, int32_t speed, float overtravel) {
        std::copy(s.begin(), s.end(), signatureBuffer.samples);
        runState.signatureAvailable = true;
        runState.lastBaseline = kTwoVolts;
        // The peak is taken from index 500, the centre of every zoom range, so the picture has its
        // top on the peak line.
        runState.lastPeak = s[500];
        // Two separate records: the first is the number written beside the peak, the second
        // decides which INFO texts appear. Tests that need them to differ change lastOvertravel
        // afterwards.
        runState.signatureOvertravel = overtravel;
        runState.lastOvertravel = overtravel;
        runState.lastSpeed = speed;
    }

    // Measures `ms` of a simulator scenario on board 0, as the main window's run loop does.
    void Measure(const char* scenario, int64_t ms) {
        RunLoopState loop;
        std::string error;
        auto sim = daq::Simulator::Create({scenario, 3, 2.6}, &error);
        // A failed ASSERT leaves only this helper, not the test that called it. The tests
        // therefore check the run state again before they rely on it.
        ASSERT_TRUE(sim) << error;
        // Board 0 takes ownership of the simulator; SetUp and TearDown both reset the board, so it
        // does not reach the next test.
        daq::BoardZero().Reset(std::move(sim));
        ComputeZeroOffset(settings.graphRangeMax);
        SetScreen(&log_);
        SetObserver(&log_);
        ShowPanels();
        runState.repaintOvertravel = static_cast<float>(settings.specLowLimit) + 0.01f;
        EnterNoStrokeState(false);
        // The stop has to be scheduled before the run begins, because RunAcquisition returns only
        // when the run ends. The check below makes sure that it ended through this request and not
        // for another reason.
        ui::test::At(ms, [] { runState.stopRequested = true; });
        ASSERT_EQ(RunAcquisition(nullptr, loop), RunEnd::Stopped);
    }

    static std::vector<std::string> VisibleTexts() {
        std::vector<std::string> texts;
        // The order of the ids fixes the order of the result, so expected lists name the zero text
        // first, then spike, then noise. A control that is missing or hidden is left out.
        for (int id : {IDC_INFO_ZERO_OVERTRAVEL, IDC_INFO_SPIKE, IDC_INFO_NOISE}) {
            const CWnd* c = ui::test::Control(id);
            if (c && c->IsWindowVisible()) texts.push_back(c->WindowText());
        }
        return texts;
    }

    // Opens INFO from the signature window and returns the texts it shows; with a name, saves
    // the screen as "<name>.png" before INFO and "<name>-info.png" with it.
    static std::vector<std::string> InfoTexts(const std::string& shots = "") {
        std::vector<std::string> texts;
        std::string caption;
        CSignatureDlg dlg;
        // The steps are only queued here and run inside DoModal below, so the captured locals are
        // still alive when they are used. The first IDOK closes the information box and the second
        // the signature window, with a wait after opening and closing the box.
        Script()
            .Do([&] {
                EXPECT_TRUE(shots.empty() || ui::test::SaveScreen(shots + ".png"));
            })
            .Click(IDC_SIGNATURE_INFO)
            .Wait(20)
            .Do([&] {
                // While the box is open it is the active window, so the caption is read from it
                // and not from the signature window.
                caption = ui::test::ActiveWindow()->WindowText();
                texts = VisibleTexts();
                EXPECT_TRUE(shots.empty() || ui::test::SaveScreen(shots + "-info.png"));
            })
            .Click(IDOK)
            .Wait(20)
            .Click(IDOK);
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(caption, "Information about the signature");
        return texts;
    }

    // Members are built from the top down and destroyed in reverse, so the scratch folder outlasts
    // the session and the session outlasts the application object.
    testsupport::ScratchRoot root_;
    ui::test::Session session_{{1024, 768}};
    CWinApp app_{"Corvane"};
    ScreenLog log_;
};

// The zoom range and whether Zoom In and Zoom Out are enabled.
struct ZoomState {
    int32_t first, last;
    bool in, out;
    // The comparison lets whole sequences be checked at once, and PrintTo, which GoogleTest finds
    // by itself, prints an entry as {250-750 in out} when they differ.
    friend bool operator==(const ZoomState&, const ZoomState&) = default;
    friend void PrintTo(const ZoomState& z, std::ostream* out) {
        *out << "{" << z.first << "-" << z.last << (z.in ? " in" : " -")
             << (z.out ? " out}" : " -}");
    }
};

// ---- Window and buttons -------------------------------------------------------------------

TEST_F(SignatureWindow, AboutSevenSixtyByFourSeventyWithTheButtonsRightOfThePlot) {
    HoldSignature(RunningStroke(kTwoVolts, 3000), 300, 15.0f);
    CSignatureDlg dlg;
    CRect client;
    std::vector<std::pair<int, CRect>> buttons;
    std::vector<std::string> captions;
    Script()
        .Do([&] {
            dlg.GetClientRect(&client);
            for (int id : {IDC_ZOOM_IN, IDC_ZOOM_OUT, IDC_SIGNATURE_INFO, IDOK}) {
                CWnd* b = dlg.GetDlgItem(id);
                // Inside the lambda a failed ASSERT leaves only this step. The script goes on to
                // CLOSE, so the dialog still ends, and the short caption list fails the test
                // below.
                ASSERT_NE(b, nullptr) << id;
                CRect r;
                // The window rectangle is in screen coordinates; it is converted so that it can be
                // compared with the plot, which is in client coordinates.
                b->GetWindowRect(&r);
                dlg.ScreenToClient(&r);
                buttons.push_back({id, r});
                captions.push_back(b->WindowText());
                EXPECT_TRUE(b->IsWindowVisible()) << id;
            }
        })
        .Click(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.WindowText(), "Overtravel Profile of Last Stroke");
    EXPECT_NEAR(client.Width(), 760, 10);
    EXPECT_NEAR(client.Height(), 470, 10);
    // The axis caption starts 25 rows below the plot and is given 16 rows: 400 + 25 + 16 = 441.
    EXPECT_GE(client.Height(), P.bottom + 25 + 16) << "room for the axis caption";
    const std::vector<std::string> expected{"Zoom In", "Zoom Out", "INFO", "CLOSE"};
    EXPECT_EQ(captions, expected);
    int previousBottom = 0;
    // Each button must start below the end of the one before, which proves both the order from top
    // to bottom and that none overlap. The left limit is 70 + 580 + 3 = 653.
    for (const auto& [id, r] : buttons) {
        // Right of what a zoom erases (up to x0 + w + 3), inside the client area, one column.
        EXPECT_GE(r.left, P.left + P.width + 3) << id;
        EXPECT_LE(r.right, client.Width()) << id;
        EXPECT_EQ(r.left, buttons.front().second.left) << id;
        EXPECT_GT(r.top, previousBottom) << id;
        previousBottom = r.bottom;
    }
    EXPECT_LE(previousBottom, client.Height());
}

TEST_F(SignatureWindow, ZoomButtonsStepThroughTheLevels) {
    HoldSignature(RunningStroke(kTwoVolts, 3000), 300, 15.0f);
    CSignatureDlg dlg;
    std::vector<ZoomState> seen;
    // One entry is recorded at the opening and one after each action, twelve in all, so an entry
    // in the expected list can be matched to its click by position.
    auto look = [&] {
        seen.push_back({dlg.zoomFirst, dlg.zoomLast,
                        ui::test::Control(IDC_ZOOM_IN)->IsWindowEnabled() != FALSE,
                        ui::test::Control(IDC_ZOOM_OUT)->IsWindowEnabled() != FALSE});
    };
    const int I = IDC_ZOOM_IN, O = IDC_ZOOM_OUT;
    Script s;
    s.Do(look);
    for (int id : {O, I, I, I, I}) s.Click(id).Do(look);
    // A disabled button takes no click; its command at level 4 still changes nothing.
    s.Do([&] {
        // The message goes straight to the dialog and so passes by the disabled button; the
        // command handler itself has to hold the level at 4.
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ZOOM_IN, BN_CLICKED));
        look();
    });
    // Four steps lead back to level 0, where Zoom Out is now disabled although it was enabled
    // there at the opening. The last Zoom In shows that leaving level 0 enables it again.
    for (int id : {O, O, O, O, I}) s.Click(id).Do(look);
    s.Click(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    const std::vector<ZoomState> expected{
        {0, 1000, true, true},    // opening: both enabled
        {0, 1000, true, true},    // Zoom Out at level 0 changes nothing
        {250, 750, true, true},  {375, 625, true, true}, {438, 562, true, true},
        {469, 531, false, true},  // the fourth Zoom In disables itself
        {469, 531, false, true},
        {438, 562, true, true},  {375, 625, true, true}, {250, 750, true, true},
        {0, 1000, true, false},   // back at level 0 Zoom Out is disabled
        {250, 750, true, true},
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(SignatureWindow, ZoomingErasesTheOldAxisAndDrawsTheNewOne) {
    // Without a speed the axis shows time, whose outer ticks move from columns 128 and 592 to 172
    // and 547, so old and new ones cannot be confused.
    HoldSignature(CleanSpike(kTwoVolts, 3000), NO_SPEED, 15.0f);
    CSignatureDlg dlg;
    const gdi::Font font = SystemFont();
    Script s;
    s.Do([&] {
        const gdi::Surface& c = dlg.ClientSurface();
        // This proves that the old label was there, without which its absence after zooming would
        // mean nothing.
        EXPECT_TRUE(TextAt(c, 128, 407, gdi::TextAlign::Center, font, colAxis, colDialogFace,
                           "-40"));
    });
    for (int i = 0; i < 4; ++i) s.Click(IDC_ZOOM_IN);
    s.Do([&] {
        const gdi::Surface& c = dlg.ClientSurface();
        EXPECT_TRUE(TextAt(c, 172, 407, gdi::TextAlign::Center, font, colAxis, colDialogFace,
                           "-2"));
        EXPECT_TRUE(TextAt(c, 547, 407, gdi::TextAlign::Center, font, colAxis, colDialogFace,
                           "2"));
        // Row 404 is the last row of a tick, below the plot box, so this fails if the erase covers
        // the box alone.
        EXPECT_EQ(c.Pixel(128, 404), colDialogFace) << "the level-0 tick is gone";
        EXPECT_EQ(c.Pixel(592, 404), colDialogFace);
        EXPECT_TRUE(TextAt(c, 360, 425, gdi::TextAlign::Center, font, colAxis, colDialogFace,
                           "Time ( ms )"))
            << "the caption below the erase stays";
        EXPECT_TRUE(TextAt(c, 70, 11, gdi::TextAlign::Left, font, colAxis, colDialogFace,
                           "Units:  0.001 inch"));
    });
    s.Click(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

TEST_F(SignatureWindow, WithoutASignatureThePlotAreaIsEmpty) {
    HoldSignature(CleanSpike(kTwoVolts, 3000), 300, 15.0f);
    // The buffer still holds a full spike; only the flag says that there is nothing to show.
    runState.signatureAvailable = false;
    CSignatureDlg dlg;
    Script()
        .Do([&] {
            // The area runs to column 653 and row 459, which takes in the labels and both captions
            // but not the buttons.
            EXPECT_TRUE(AllInRect(dlg.ClientSurface(), gdi::Rect{0, 0, P.left + P.width + 4, 460},
                                  colDialogFace));
        })
        .Click(IDC_ZOOM_IN)
        .Do([&] {
            // Zooming takes the erase and redraw path, which has to respect the flag as well as
            // the first painting does.
            EXPECT_TRUE(AllInRect(dlg.ClientSurface(), gdi::Rect{0, 0, P.left + P.width + 4, 460},
                                  colDialogFace));
        })
        .Click(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

// ---- Information --------------------------------------------------------------------------

TEST_F(SignatureWindow, InfoShowsTheVibrationTextOnlyAfterAZeroOvertravelRecord) {
    struct Case { float lastOvertravel; std::vector<std::string> texts; };
    const Case cases[] = {
        {0.0f, {kZeroText}},
        {15.2f, {kSpikeText, kNoiseText}},
        {-1.0f, {kSpikeText, kNoiseText}},  // nothing recorded yet
    };
    for (const Case& c : cases) {
        HoldSignature(CleanSpike(kTwoVolts, 3000), 300, 15.0f);
        // The signature's own overtravel stays at 15 in all three cases, so the texts can only
        // follow the last record. Exactly zero selects the vibration text; a negative value counts
        // as no zero record.
        runState.lastOvertravel = c.lastOvertravel;
        // The same literal is stored and compared, so the float equality is exact; only this case
        // saves screenshots.
        EXPECT_EQ(InfoTexts(c.lastOvertravel == 15.2f ? "signature-window-clean" : ""), c.texts)
            << c.lastOvertravel;
    }
}

TEST_F(SignatureWindow, TheEnginesZeroOvertravelRecordLeadsToTheVibrationText) {
    // The record comes from the engine here instead of being set by hand, which ties the value it
    // writes to the exact zero that the window looks for.
    Measure("vibration", 6'000);
    ASSERT_EQ(runState.lastOvertravel, 0.0f) << "the vibrating press made a zero record";
    ASSERT_TRUE(runState.signatureAvailable);
    EXPECT_EQ(runState.lastSpeed, NO_SPEED);
    const std::vector<std::string> expected{kZeroText};
    EXPECT_EQ(InfoTexts("signature-window-vibration"), expected);
}

// ---- A measured stroke --------------------------------------------------------------------

TEST_F(SignatureWindow, ScreenshotOfAStrokeFromTheSimulatedBoard) {
    Measure("steady", 3'000);
    CaptureSignature();  // as the Signature button's guard does
    ASSERT_TRUE(runState.signatureAvailable);
    ASSERT_GT(runState.lastSpeed, 250);
    ASSERT_LT(runState.lastSpeed, 350);
    // The capture must be aligned so that the recorded peak sits at index 500, or the peak line
    // and the spike's top would part.
    EXPECT_EQ(signatureBuffer.samples[500], runState.lastPeak);

    // The measured speed is only known to lie near 300 cpm, so the columns are worked out from it
    // instead of being written as numbers; 1000 is the sample range of level 0, at which the
    // window opens.
    const SignatureAxis axis = ComputeSignatureAxis(1000, runState.lastSpeed);
    ASSERT_EQ(axis.ticks, (std::vector<int64_t>{-50, 0, 50}));
    const gdi::Font font = SystemFont();
    // The label is likewise built from the measured overtravel, so the check holds for whatever
    // the simulated stroke gave.
    const std::string label = SignatureOvertravelLabel(runState.signatureOvertravel, UNITS_THOU);
    CSignatureDlg dlg;
    Script()
        .Do([&] {
            EXPECT_TRUE(ui::test::SaveScreen("signature-window.png"));
            const gdi::Surface& c = dlg.ClientSurface();
            for (int64_t t : axis.ticks) {
                const int x = SignatureColumn(axis, static_cast<double>(t));
                EXPECT_TRUE(TextAt(c, x, 407, gdi::TextAlign::Center, font, colAxis,
                                   colDialogFace, std::to_string(t)));
            }
            EXPECT_TRUE(TextAt(c, 360, 425, gdi::TextAlign::Center, font, colAxis,
                               colDialogFace, "Crank Angle (degrees from Bottom Dead Centre)"));
            // The peak is the highest sample: index 500 on the peak line, a twentieth of the
            // span below the top, with the overtravel beside it.
            EXPECT_EQ(c.Pixel(360, 52), colTrace);
            // Labels start seven rows above their line: 52 - 7 = 45.
            EXPECT_TRUE(TextAt(c, P.left - 9, 45, gdi::TextAlign::Right, font, colAxis,
                               colDialogFace, label, gdi::Rect{0, 0, P.left - 2, 470}));
        })
        .Click(IDC_ZOOM_IN)
        .Click(IDC_ZOOM_IN)
        .Do([] { EXPECT_TRUE(ui::test::SaveScreen("signature-window-zoomed.png")); })
        .Click(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

}  // namespace
}  // namespace signature_test
