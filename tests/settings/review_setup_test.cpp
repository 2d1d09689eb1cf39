// Setup opened from the review of a saved measurement: the live-only controls disabled, the
// six display settings written into the measurement file's last 24 bytes, setup.stp untouched.
#include "database/measurement_io.h"
#include "setup/setup_apply.h"
#include "tests/settings/setup_fixture.h"

namespace setuptest {
namespace {

using ui::test::Script;

// Runs Setup as the review does: a writer puts the display settings into a measurement file and a
// callback redraws the page. Each test changes controls by script and then checks the file, the
// settings in memory, or both.
class ReviewSetup : public SettingsDialogTest {
protected:
    void SetUp() override {
        SettingsDialogTest::SetUp();
        review_.CreateEx(WS_VISIBLE, "Review", CRect{0, 0, 1024, 700}, nullptr);
    }
    // Stands for the review window the dialog is opened over.
    CWnd review_;

    // A measurement file of 100 bytes counting 0, 1, 2, ...
    ReviewedFile MakeMeasurement() {
        std::string bytes;
        // Each byte equals its own index, so a test can tell an untouched byte by comparing it
        // with its position.
        for (int i = 0; i < 100; ++i) bytes += static_cast<char>(i);
        const auto path = root_.path() / "Data Files" / "P" / "L" / "BM1" / "run.otr";
        root_.Write(path, bytes);
        path_ = path;
        // The second value is the size the file is taken to have had when loaded. Tests alter it
        // to make the write fail.
        return {path.string(), 100};
    }
    // Gives four bytes per value, lowest first. The cast to unsigned makes the shift well defined
    // for negative values: -2 becomes FE FF FF FF.
    static std::vector<uint8_t> LittleEndian(std::initializer_list<int32_t> values) {
        std::vector<uint8_t> out;
        for (int32_t v : values)
            for (int b = 0; b < 4; ++b)
                out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b)));
        return out;
    }
    // The lambda holds its own copy of the file record, so a test must change loadedSize before it
    // calls this.
    static ChartSettingsWriter WriterOf(const ReviewedFile& file) {
        return [file](const ChartSettings& c) { return WriteReviewDisplaySettings(file, c); };
    }
    std::filesystem::path path_;
};

TEST_F(ReviewSetup, LiveOnlyControlsAreDisabled) {
    reviewMode = true;
    CSetupDlg dlg;
    // The dialog is filled and run directly, without RunReviewSetup, so no measurement file is
    // needed.
    dlg.Fill(settings, SetupCaller::Review);
    std::vector<int> enabled, disabled;
    // Starts at 1 so that the final check for unticked cannot pass unless the callback has run.
    UINT showZero = 1;
    Script().Do([&] {
        for (CWnd* c : dlg.Children()) {
            // Plain labels share IDC_STATIC and cannot be told apart by id, and hidden controls do
            // not matter to the user; both are skipped.
            if (c->GetDlgCtrlID() == IDC_STATIC || !c->IsWindowVisible()) continue;
            (c->IsWindowEnabled() ? enabled : disabled).push_back(c->GetDlgCtrlID());
        }
        showZero = dlg.IsDlgButtonChecked(IDC_SHOW_ZERO);
        EXPECT_TRUE(ui::test::SaveScreen("setup-review.png"));
    }).Click(IDCANCEL);
    dlg.DoModal();
    // Children come in their own order, so the ids are sorted; the expected list must therefore
    // stay in ascending order of id value.
    std::sort(disabled.begin(), disabled.end());
    EXPECT_EQ(disabled, (std::vector<int>{IDC_DOUBLE_DOME, IDC_SENSOR_SENSITIVITY,
                                          IDC_DOUBLE_DOME_PLUS, IDC_DOUBLE_DOME_MINUS, IDC_STROKES,
                                          IDC_STROKES_PLUS, IDC_STROKES_MINUS, IDC_PROTECTION,
                                          IDC_STROKES_LABEL, IDC_DOUBLE_DOME_LABEL, IDC_SHOW_ZERO,
                                          IDC_SHOW_ZERO_GROUP}));
    // This check is looser than the one above: these controls must be among the enabled ones, but
    // others may be too. The disabled list has to match exactly.
    for (int id : {IDC_UNIT_THOU, IDC_UNIT_MM, IDC_UNIT_INCH, IDC_RANGE_MAX, IDC_SPEED_MAX,
                   IDC_SPEED_MIN, IDC_SPEC_TOP, IDC_SPEC_LOW, IDC_ABOUT_CORVANE, IDOK, IDCANCEL})
        EXPECT_NE(std::find(enabled.begin(), enabled.end(), id), enabled.end()) << id;
    EXPECT_EQ(showZero, BST_UNCHECKED) << "left unticked from the review";
}

TEST_F(ReviewSetup, SavingWritesTheLastTwentyFourBytesAndNotSetupStp) {
    const ReviewedFile file = MakeMeasurement();
    int redrawn = 0;
    Script s;
    s.Click(IDC_SPEC_TOP_PLUS).Click(IDC_SPEED_MIN_MINUS).Click(IDC_UNIT_MM);
    // The range is typed after the switch to millimetres, so 2.5 is read in that unit and is
    // stored as 100.
    Retype(s, IDC_RANGE_MAX, "2.5");
    s.Click(IDOK);
    EXPECT_TRUE(RunReviewSetup(&review_, WriterOf(file), [&] { ++redrawn; }));
    const std::vector<uint8_t> bytes = Bytes(path_);
    ASSERT_EQ(bytes.size(), 100u);
    // The settings take 6 * 4 = 24 bytes, so in a file of 100 the first 76 must keep their index
    // values.
    for (int i = 0; i < 76; ++i) EXPECT_EQ(bytes[static_cast<size_t>(i)], i) << i;
    // The unit button took the spec top press back: 30, not 31.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 76, bytes.end()),
              LittleEndian({100, -2, 360, 239, 30, 5}));
    EXPECT_EQ(settings.graphRangeMax, 100);
    EXPECT_EQ(settings.speedMin, 239);
    EXPECT_EQ(settings.units, UNITS_MM);
    // The control was disabled and shown unticked, yet the stored setting must not be overwritten
    // with that state.
    EXPECT_EQ(settings.showZeroOvertravel, 1) << "not touched from the review";
    EXPECT_EQ(settings.maxStrokes, 500);
    EXPECT_EQ(redrawn, 1);
    EXPECT_FALSE(std::filesystem::exists(SetupFile()));
}

TEST_F(ReviewSetup, UnchangedDisplaySettingsLeaveTheFileAlone) {
    ReviewedFile file = MakeMeasurement();
    file.loadedSize = 0;  // a write would fail and say so
    // A placeholder that survives only if no message box appears.
    std::string message = "none";
    // The unit is not among the six values in the file, so changing it alone gives the writer
    // nothing new to store.
    Script().Click(IDC_UNIT_INCH).Click(IDOK).Wait(20).Do([&] {
        // With no message box there is no active window at this point, so the callback leaves
        // before it asks for a message or presses a key.
        if (ui::test::ActiveWindow() == nullptr) return;
        message = ui::test::ActiveMessage();
        ui::test::PressKey(VK_RETURN);
    });
    EXPECT_TRUE(RunReviewSetup(&review_, WriterOf(file), nullptr));
    EXPECT_EQ(message, "none");
    EXPECT_EQ(settings.units, UNITS_INCH);
}

TEST_F(ReviewSetup, AFileThatChangedSizeIsNotWrittenAndTheUserIsTold) {
    ReviewedFile file = MakeMeasurement();
    // The file really holds 100 bytes, so it no longer matches the size noted at loading.
    file.loadedSize = 90;
    std::string message;
    Script().Click(IDC_SPEC_LOW_PLUS).Click(IDOK).Wait(20).Do([&] {
        message = ui::test::ActiveMessage();
        // The message box is modal; without this key press RunReviewSetup would not return.
        ui::test::PressKey(VK_RETURN);
    });
    // The result is true although the write failed: it tells that the user pressed OK, not that
    // the file was saved.
    EXPECT_TRUE(RunReviewSetup(&review_, WriterOf(file), nullptr));
    EXPECT_EQ(message, "Error. The settings could not be written to the measurement file.");
    EXPECT_EQ(settings.specLowLimit, 6) << "the review keeps the new values";
    const std::vector<uint8_t> bytes = Bytes(path_);
    // All 100 bytes are compared, the last 24 included, so a partly finished write would be
    // noticed too.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(bytes[static_cast<size_t>(i)], i);
}

TEST_F(ReviewSetup, CancelChangesNothing) {
    const ReviewedFile file = MakeMeasurement();
    Script().Click(IDC_SPEC_LOW_PLUS).Click(IDCANCEL);
    // The redraw callback itself reports a failure, so a redraw after Cancel is caught even though
    // nothing else would show it.
    EXPECT_FALSE(RunReviewSetup(&review_, WriterOf(file), [] { ADD_FAILURE() << "no redraw on Cancel"; }));
    EXPECT_EQ(settings.specLowLimit, 5);
}

}  // namespace
}  // namespace setuptest
