// The review window in the offscreen window system: its place and buttons, its ways out, Open
// through the database's open path, Setup redrawing it, and the hooks of Signature and Print.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/process_records.h"
#include "database/measurement_file.h"
#include "database/open_save.h"
#include "display/charts.h"
#include "layout/screen_layout.h"
#include "platform/os/numeric.h"
#include "platform/ui/app.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/ui.h"
#include "resources/resources.h"
#include "review/review_window.h"
#include "tests/display/display_fixture.h"
#include "tests/review/review_fixture.h"
#include "tests/support/driving.h"
#include "tests/support/scratch_root.h"

namespace review_test {
namespace {

namespace fs = std::filesystem;
using display_test::CountInRect;
using testsupport::ActiveDialog;
using display_test::ScreenSize;
using ui::test::Script;

// The records as the open path leaves them before it shows the review. The layout is the main
// window's: its client area on this screen.
void PrepareOpenedMeasurement() {
    // The settings go back to their defaults before anything is computed from them:
    // ComputeZeroOffset reads graphRangeMax, so it would work from the previous test's range if it
    // ran earlier. Open then loads 400 strokes, the count the tests later compare the history
    // with.
    RegisterResources();
    ResetProcessRecords();
    settings = Settings::Defaults();
    // The width gives up one dialog frame on each side. The size test holds the review's client
    // area against the layout's screenWidth and screenHeight, so a change here must stay in step
    // with the window's real frame.
    ComputeScreenLayout(GetSystemMetrics(SM_CXFULLSCREEN) - 2 * GetSystemMetrics(SM_CXDLGFRAME),
                        GetSystemMetrics(SM_CYFULLSCREEN));
    ComputeZeroOffset(settings.graphRangeMax);
    Open(SimulatedMeasurement(400));
    // No hook is left installed, so a test that needs one must set it itself, as the test that
    // opens a second measurement does.
    SetReviewWindow(nullptr);
    SetReviewSignatureWindow(nullptr);
    SetReviewPrint(nullptr);
}

// The hooks and reviewMode are globals that outlive a test. Clearing them in TearDown keeps a
// later test from calling into one that has ended.
void ForgetHooks() {
    SetReviewWindow(nullptr);
    SetReviewSignatureWindow(nullptr);
    SetReviewPrint(nullptr);
    reviewMode = false;
}

// Binary mode keeps line-end translation away from the bytes. The stream is a temporary, so it is
// flushed and closed by the end of the statement and the file is complete on return.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The rectangle takes in caption and frame and is in screen coordinates. To compare it with layout
// positions, pass it through ScreenToClient first.
CRect ScreenRect(const CWnd& w) {
    CRect r;
    w.GetWindowRect(&r);
    return r;
}

// ---- Place and picture, at two screen sizes -------------------------------------------------

// The main window as the monitor places it: captioned, over the whole screen, its client area
// the layout's. It is painted in a colour the review never uses, so any of it left showing is
// found on the screen.
class StandInMain : public CWnd {
public:
    static constexpr gdi::Color kColour{255, 0, 255};
    void Create() {
        CreateEx(WS_POPUP | WS_CAPTION | WS_VISIBLE, "Main",
                 CRect{0, 0, GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYMAXIMIZED)},
                 nullptr);
    }

protected:
    gdi::Color BackgroundColor() const override { return kColour; }
};

// Runs the same checks at each screen size in kScreens. The session is a member, so it exists
// before SetUp, where the screen metrics are read and the main window is created from them.
class SizedReview : public testing::TestWithParam<ScreenSize> {
protected:
    void SetUp() override {
        PrepareOpenedMeasurement();
        main_.Create();
        app_.m_pMainWnd = &main_;
    }
    // The application's pointer is cleared before the window is destroyed, so it never refers to a
    // window that is gone.
    void TearDown() override {
        app_.m_pMainWnd = nullptr;
        main_.DestroyWindow();
        ForgetHooks();
    }

    // Members are built in this order and destroyed in reverse: the scratch root is there before
    // the session starts and goes only after window, application and session.
    testsupport::ScratchRoot root_;
    ui::test::Session session_{{GetParam().width, GetParam().height}};
    CWinApp app_{"Corvane"};
    StandInMain main_;
};

// The streamed screen size becomes the test's name suffix and, further down, part of the picture's
// file name. Googletest wants these suffixes unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Screens, SizedReview, testing::ValuesIn(display_test::kScreens),
                         [](const auto& row) {
                             std::ostringstream name;
                             name << row.param;
                             return name.str();
                         });

TEST_P(SizedReview, CoversTheMainWindowWithTheButtonsInARow) {
    const int W = screenLayout.screenWidth, H = screenLayout.screenHeight;
    CReviewDlg dlg(&main_);
    // The left edge is a fraction of the client width. Edges lie 0.14 apart and each button is
    // 0.12 wide, so a gap of 0.02 remains: on a width of 1000, Open spans about 100 to 220 and
    // Signature starts at about 240.
    struct Button { int id; double left; const char* text; };
    const Button kButtons[] = {{IDOK, 0.10, "Open"},
                               {IDC_REVIEW_SIGNATURE, 0.24, "Signature"},
                               {IDC_REVIEW_SETUP, 0.38, "Setup"},
                               {IDC_REVIEW_PRINT, 0.52, "Print"},
                               {IDCANCEL, 0.66, "Close"}};
    // The checks run in a callback while DoModal is active. Without this flag the test would also
    // pass if the callback were never reached.
    bool looked = false;
    Script().Wait(50).Do([&] {
        looked = true;
        // A failed ASSERT returns from the lambda only. The script goes on to its click on Close,
        // so the modal loop still ends.
        ASSERT_EQ(ui::test::ActiveWindow(), &dlg);
        EXPECT_EQ(dlg.WindowText(), "Corvane Overtravel Monitor");
        EXPECT_EQ(ScreenRect(dlg), ScreenRect(main_)) << "caption and frame included";
        CRect client;
        dlg.GetClientRect(&client);
        EXPECT_EQ(client, (CRect{0, 0, W, H})) << "the size the page is laid out for";
        for (const Button& b : kButtons) {
            SCOPED_TRACE(b.text);
            CWnd* button = dlg.GetDlgItem(b.id);
            ASSERT_NE(button, nullptr);
            CRect r = ScreenRect(*button);
            // Button places are fractions of the client area, so the screen rectangle is moved
            // into client coordinates before the comparison.
            dlg.ScreenToClient(&r);
            const int left = Frac(b.left, W), top = Frac(0.84, H);
            EXPECT_EQ(r, (CRect{left, top, left + Frac(0.12, W), top + Frac(0.06, H)}));
            EXPECT_TRUE(button->IsWindowVisible());
            EXPECT_EQ(button->WindowText(), b.text);
        }
        std::ostringstream name;
        name << "review-" << GetParam() << ".png";
        EXPECT_TRUE(ui::test::SaveScreen(name.str()));  // always, to look at

        // Nothing of the main window shows beside the review.
        const gdi::Surface screen = ui::CaptureScreen();
        // The count covers the entire screen, not just the review's rectangle, so a single
        // uncovered pixel along an edge fails the test.
        EXPECT_EQ(CountInRect(screen, {0, 0, screen.Width(), screen.Height()},
                              StandInMain::kColour),
                  0);
        // The screen shows the page on the background, down to the client area's last row.
        gdi::Surface page(client.Width(), client.Height());
        // The client area is copied out of the screen capture pixel by pixel, so that layout
        // coordinates can index the copy directly. Reading the capture rather than the dialog
        // checks what really reached the screen.
        for (int y = 0; y < client.Height(); ++y) {
            for (int x = 0; x < client.Width(); ++x) {
                CPoint p{x, y};
                dlg.ClientToScreen(&p);
                page.SetPixel(x, y, screen.Pixel(p.x, p.y));
            }
        }
        EXPECT_EQ(page.Pixel(2, client.Height() - 2), colBackground);
        EXPECT_EQ(page.Pixel(client.Width() - 2, client.Height() - 2), colBackground);
        const ChartRect& oc = screenLayout.overtravelChart;
        // Looks at three rows, two columns left of the chart, starting one row above its top. The
        // pattern has to change exactly at Top(), so a shift by one row is caught.
        EXPECT_EQ(Column(page, oc.left - 2, oc.Top() - 1, oc.Top() + 2), ".##");
        // More trace pixels than the chart has columns means a curve across the chart rather than
        // a few stray dots. The chart's top row is left out of the count.
        EXPECT_GT(CountInRect(page, {oc.left, oc.Top() + 1, oc.left + oc.width + 1, oc.bottom - 1},
                              colTrace), oc.width);
        const ChartRect& sc = screenLayout.speedChart;
        // The speed trace has a lower bar, half a pixel per column on average.
        EXPECT_GT(CountInRect(page, {sc.left, sc.Top() + 1, sc.left + sc.width + 1, sc.bottom - 1},
                              colTrace), sc.width / 2);
    }).Click(IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(looked);
}

// ---- Buttons --------------------------------------------------------------------------------

class ReviewWindow : public testing::Test {
protected:
    void SetUp() override { PrepareOpenedMeasurement(); }
    void TearDown() override { ForgetHooks(); }

    fs::path Data() const { return root_.path() / "Corvane" / "Data Files"; }

    testsupport::ScratchRoot root_;
    // Keeps the picture last presented to the screen. It is declared before the session because
    // the session is constructed with it.
    std::shared_ptr<backend::PresentLog> presented_ = std::make_shared<backend::PresentLog>();
    ui::test::Session session_{{1024, 768}, presented_};
    CWinApp app_{"Corvane"};
};

TEST_F(ReviewWindow, CloseEscapeAndTheCloseBoxAskForTheLiveRedraw) {
    const struct {
        const char* name;
        void (*act)();
    } kWays[] = {
        {"Close", [] { ui::test::Click(IDCANCEL); }},
        {"Escape", [] { ui::test::PressKey(VK_ESCAPE); }},
        {"close box", [] { ui::test::ClickAt(ui::test::CloseBoxOf(*ui::test::ActiveWindow())); }},
    };
    for (const auto& way : kWays) {
        SCOPED_TRACE(way.name);
        // Reset on each pass; otherwise the flag set by the first way out would satisfy the check
        // for the others.
        runState.redrawPending = false;
        CReviewDlg dlg;
        Script().Wait(20).Do(way.act);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(runState.redrawPending);
    }
}

TEST_F(ReviewWindow, ShownModallyOverItsOwner) {
    CWnd owner;
    owner.CreateEx(WS_VISIBLE, "Main", CRect{0, 0, 1024, 768}, nullptr);
    // Starts as true, the opposite of what is expected, so the test fails if the callback never
    // runs. The value has to be taken while the review is up, because the owner is enabled again
    // once it closes.
    bool ownerEnabled = true;
    CWnd* shownOver = nullptr;
    Script().Wait(20).Do([&] {
        ownerEnabled = owner.IsWindowEnabled();
        auto* review = dynamic_cast<CReviewDlg*>(ui::test::ActiveWindow());
        ASSERT_NE(review, nullptr);
        shownOver = review->GetParent();
    }).PressKey(VK_ESCAPE);
    ShowReviewWindow(&owner);
    EXPECT_FALSE(ownerEnabled);
    EXPECT_EQ(shownOver, &owner);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_TRUE(runState.redrawPending);
    owner.DestroyWindow();
}

// Enter presses "Open": the database's Open chooser comes up, and when it is cancelled the
// review closes all the same.
TEST_F(ReviewWindow, EnterOpensTheChooserAndTheReviewClosesAfterIt) {
    backupOnOpen = true;
    int chooser = 0;
    // Also starts at the value that fails. It is read while the chooser is still open, which shows
    // that the flag is cleared before a file is picked.
    bool backupDuringOpen = true;
    CReviewDlg dlg;
    Script().Wait(20).PressKey(VK_RETURN).Wait(20).Do([&] {
        chooser = ActiveDialog();
        backupDuringOpen = backupOnOpen;
    }).PressKey(VK_ESCAPE);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(chooser, IDD_OPEN);
    EXPECT_FALSE(backupDuringOpen) << "the live settings were kept when the first file opened";
    // 400 is the stroke count loaded in SetUp; cancelling the chooser must leave that history in
    // place.
    EXPECT_EQ(strokeHistory.writeIndex, 400u) << "nothing was loaded";
}

// Another measurement opened from the review is shown in a review of its own; both close with
// that one.
TEST_F(ReviewWindow, OpeningAnotherMeasurementReviewsItThenClosesBoth) {
    // Plant and stroke count both differ from the measurement already open, 120 strokes against
    // 400, so the values seen later can only come from this file.
    MeasurementFile other = SimulatedMeasurement(120);
    other.plant = "South";
    const fs::path folder = Data() / "South" / "Line 1" / "BM7";
    fs::create_directories(folder);
    WriteFile(folder / "BM7 06 Mar 2004 101500.otr", EncodeMeasurement(other));
    // Names the same three folders the file was written under, so the chooser can be confirmed
    // with OK without selecting anything first.
    lastSelection = {"South", "Line 1", "BM7"};
    // The open path reaches the review through this hook, which SetUp left empty.
    SetReviewWindow(&ShowReviewWindow);

    CReviewDlg first;
    bool nestedReview = false;
    std::string plantShown;
    uint32_t strokesShown = 0;
    Script()
        .Wait(20).Click(IDOK)   // "Open" on the review
        .Wait(20).Click(IDOK)   // OK on the chooser: the newest file
        .Wait(20).Do([&] {
            CWnd* active = ui::test::ActiveWindow();
            // Being a review is not enough: comparing with the first dialog's address rules out
            // that it is merely still on top.
            nestedReview = dynamic_cast<CReviewDlg*>(active) != nullptr && active != &first;
            plantShown = openedMeasurement.plant;
            strokesShown = openedMeasurement.strokeCount;
            EXPECT_TRUE(ui::test::SaveScreen("review-opened-from-review.png"));
        })
        .Click(IDCANCEL);
    // The script clicks Close once, on the nested review. The first one returns IDOK because its
    // own Open button ended it.
    EXPECT_EQ(first.DoModal(), IDOK);
    EXPECT_TRUE(nestedReview);
    EXPECT_EQ(plantShown, "South");
    EXPECT_EQ(strokesShown, 120u);
    EXPECT_EQ(strokeHistory.writeIndex, 0u) << "the open path starts a fresh history after it";
}

TEST_F(ReviewWindow, SignatureAndPrintCallTheirHooksWithTheReviewAsOwner) {
    // Static, so that the lambda installed as the hook can reach them without a capture.
    static CWnd* owner;
    static int calls;
    const struct {
        int id;
        void (*set)(ReviewActionFn);
    } kButtons[] = {{IDC_REVIEW_SIGNATURE, &SetReviewSignatureWindow},
                    {IDC_REVIEW_PRINT, &SetReviewPrint}};
    for (const auto& b : kButtons) {
        SCOPED_TRACE(b.id);
        // Without a hook the button is a programmer's error: the program stops and says which.
        b.set(nullptr);
        // The statement runs in a child process, so the parent's state is untouched. The click on
        // Close lets the dialog end if the program does not stop, which turns a missing stop into
        // a failure instead of a hang.
        EXPECT_DEATH(
            {
                CReviewDlg dlg;
                Script().Wait(20).Click(b.id).Wait(20).Click(IDCANCEL);
                dlg.DoModal();
            },
            "programmer error: the review has no ");
        owner = nullptr;
        calls = 0;
        b.set([](CWnd* o) {
            owner = o;
            ++calls;
        });
        CReviewDlg dlg;
        // The hook does not close the review, so a separate click on Close is needed, and the
        // result is IDCANCEL.
        Script().Wait(20).Click(b.id).Wait(20).Click(IDCANCEL);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(owner, &dlg);
        b.set(nullptr);
    }
}

// Setup from the review writes the file it was loaded from and redraws the page, which the
// screen then shows also where the Setup dialog never was.
TEST_F(ReviewWindow, SetupRewritesTheFileAndTheScreenShowsTheNewBand) {
    const std::vector<uint8_t> bytes = EncodeMeasurement(SimulatedMeasurement(400));
    const fs::path file = root_.path() / "review.otr";
    WriteFile(file, bytes);
    // Points the opened measurement at the file just written, with its exact length. Setup needs
    // both to know what it rewrites.
    openedMeasurement.fileName = file.string();
    openedMeasurement.fileSize = static_cast<int64_t>(bytes.size());

    const ChartRect& oc = screenLayout.overtravelChart;
    // The chart's bottom stands for the zero offset and its full height for r. With an offset of
    // 0, a range of 100 and a height of 200, 25 thou would lie 50 rows above the bottom.
    const double zero = screenLayout.zeroOffset, r = settings.graphRangeMax - zero;
    // The row of 25 thou: in the band up to 30 thou, above the band up to 15.
    const int row = oc.bottom - num::TruncToInt(oc.height * (25 - zero) / r);
    CReviewDlg dlg;
    CRect setupRect;
    gdi::Color before{}, after{};
    // Reads the presented picture, not the dialog's own drawing, so a page that was redrawn but
    // never brought to the screen still shows its old colour here.
    auto shownAt = [&](int x, int y) {
        CPoint p{x, y};
        dlg.ClientToScreen(&p);
        return presented_->shown.Pixel(p.x, p.y);
    };
    Script s;
    // The probe sits one column left of the chart, in the strip that shows the band. The first
    // sample has to be taken before Setup opens.
    s.Wait(50).Do([&] { before = shownAt(oc.left - 1, row); }).Click(IDC_REVIEW_SETUP);
    s.Wait(20).Do([&] { setupRect = ScreenRect(*ui::test::ActiveWindow()); });
    // Ctrl+A selects the old limit so that the typed 15 replaces it. That puts the top of the band
    // below the probe's 25 thou, and its colour must change.
    s.Click(IDC_SPEC_TOP).PressKey('A', backend::kCtrl).Type("15").Click(IDOK);
    s.Wait(50).Do([&] { after = shownAt(oc.left - 1, row); }).Click(IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);

    CPoint probe{oc.left - 1, row};
    dlg.ClientToScreen(&probe);
    EXPECT_FALSE(setupRect.Contains(probe)) << "the probe must lie outside the Setup dialog";
    EXPECT_EQ(before, colGood);
    EXPECT_EQ(after, colPanel);
    EXPECT_EQ(settings.specTopLimit, 15);
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> written{std::istreambuf_iterator<char>(in), {}};
    // An equal length shows that the settings were overwritten in place and not appended.
    ASSERT_EQ(written.size(), bytes.size());
    // The six settings are four bytes each in the last 24. The fifth starts 16 bytes into them, at
    // size - 24 + 16 = size - 8, and its low byte comes first, so 15 fits in this one byte.
    EXPECT_EQ(written[written.size() - 8], 15) << "spec top limit, fifth of the six settings";
}

}  // namespace
}  // namespace review_test
