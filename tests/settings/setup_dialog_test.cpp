// The Setup dialog driven through the window system: its +/- rows, unit switching, validation
// on "Save", and what the main window's Setup applies and writes.
#include <functional>
#include <ostream>

#include "acquisition/constants.h"
#include "display/palette.h"
#include "display/panels.h"
#include "display/tiles.h"
#include "setup/setup_apply.h"
#include "tests/settings/setup_fixture.h"
#include "tests/support/param_name.h"

namespace setuptest {
namespace {

using ui::test::Script;

// Adds nothing to the shared fixture, but gives these tests their own suite name and a base for
// the parameterised and main window suites below. Tests that build CSetupDlg themselves call Fill
// before DoModal and look at the dialog alone; those built on MainSetup go through RunMainSetup
// and look at what was applied and written.
class SetupDialog : public SettingsDialogTest {};

// ---- +/- rows -----------------------------------------------------------------------------

struct PressCase {
    // Also becomes the test's name once its punctuation is replaced by underscores, so two rows
    // must differ in more than punctuation.
    const char* name;
    // Changes the default settings before the dialog is filled; null leaves the defaults as they
    // are.
    std::function<void(Settings&)> prepare;
    // Control ids, clicked in this order within one opening of the dialog, so the step growth
    // carries from one press to the next.
    std::vector<int> presses;
    int box;
    const char* shows;
};

// Found by googletest through the argument's namespace. Without it a failing row would be printed
// as raw bytes.
void PrintTo(const PressCase& c, std::ostream* out) { *out << c.name; }

// Appends n presses of id to those in before, so the earlier presses are the last argument:
// Times(1, minus, Times(10, plus)) is ten plus presses and then one minus.
std::vector<int> Times(int n, int id, std::vector<int> before = {}) {
    before.insert(before.end(), static_cast<size_t>(n), id);
    return before;
}

class PressSequences : public SetupDialog, public ::testing::WithParamInterface<PressCase> {};

TEST_P(PressSequences, ShowTheHeldValue) {
    const PressCase& c = GetParam();
    // Calling an empty std::function throws, hence the test. The change must also come before
    // Fill, which hands the settings to the dialog.
    if (c.prepare) c.prepare(settings);
    CSetupDlg dlg;
    dlg.Fill(settings, SetupCaller::MainWindow);
    std::string shown;
    Script s;
    for (int id : c.presses) s.Click(id);
    s.Do([&] { shown = Text(c.box); }).Click(IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(shown, c.shows) << c.name;
}

// The stored count is one more than the box shows: 55 in the box is 56 in maxStrokes.
void Strokes(Settings& s, int shown) { s.maxStrokes = shown + 1; }

// The step grows with repeated presses. From 499, nine presses reach 508 by ones and the tenth
// lands on 510, not 509 or 518. The step is shared between rows: after twenty presses on strokes,
// one on speed adds 100, 360 to 460. Pressed by itself the speed row stays at ten: 300 goes to
// 309, 310 and then by tens to 420. Speed max stops one above speed min and speed min one below
// speed max, here 241 and 359. A length moves by one count, so 60 counts become 61, or 1.525 mm.
INSTANTIATE_TEST_SUITE_P(
    Setup, PressSequences,
    ::testing::Values(
        PressCase{"strokes + nine times from 499", nullptr, Times(9, IDC_STROKES_PLUS),
                  IDC_STROKES, "508"},
        PressCase{"the tenth + rounds to tens", nullptr, Times(10, IDC_STROKES_PLUS),
                  IDC_STROKES, "510"},
        PressCase{"the twentieth + rounds to hundreds", nullptr, Times(20, IDC_STROKES_PLUS),
                  IDC_STROKES, "700"},
        PressCase{"strokes - from 55", [](Settings& s) { Strokes(s, 55); },
                  Times(1, IDC_STROKES_MINUS), IDC_STROKES, "54"},
        PressCase{"strokes - stops at 50", [](Settings& s) { Strokes(s, 55); },
                  Times(8, IDC_STROKES_MINUS), IDC_STROKES, "50"},
        PressCase{"the eleventh - rounds to the nearest ten",
                  [](Settings& s) { Strokes(s, 1006); }, Times(11, IDC_STROKES_MINUS),
                  IDC_STROKES, "990"},
        PressCase{"a - after + starts again at step 1", nullptr,
                  Times(1, IDC_STROKES_MINUS, Times(10, IDC_STROKES_PLUS)), IDC_STROKES, "509"},
        PressCase{"speed + takes the step the strokes row grew", nullptr,
                  Times(1, IDC_SPEED_MAX_PLUS, Times(20, IDC_STROKES_PLUS)), IDC_SPEED_MAX,
                  "460"},
        PressCase{"speed max - stops above speed min",
                  [](Settings& s) { s.speedMax = 245; }, Times(8, IDC_SPEED_MAX_MINUS),
                  IDC_SPEED_MAX, "241"},
        PressCase{"speed min + stops below speed max",
                  [](Settings& s) { s.speedMin = 355; }, Times(8, IDC_SPEED_MIN_PLUS),
                  IDC_SPEED_MIN, "359"},
        PressCase{"speed max + goes past 999 in the box",
                  [](Settings& s) { s.speedMax = 998; }, Times(2, IDC_SPEED_MAX_PLUS),
                  IDC_SPEED_MAX, "1000"},
        PressCase{"speed step grows to ten only", [](Settings& s) { s.speedMax = 300; },
                  Times(21, IDC_SPEED_MAX_PLUS), IDC_SPEED_MAX, "420"},
        PressCase{"double dome - from 3", [](Settings& s) { s.doubleDomeSensitivity = 3; },
                  Times(1, IDC_DOUBLE_DOME_MINUS), IDC_DOUBLE_DOME, "2"},
        PressCase{"double dome - from 2", nullptr, Times(1, IDC_DOUBLE_DOME_MINUS),
                  IDC_DOUBLE_DOME, "1"},
        PressCase{"double dome - from 1", [](Settings& s) { s.doubleDomeSensitivity = 1; },
                  Times(1, IDC_DOUBLE_DOME_MINUS), IDC_DOUBLE_DOME, "1"},
        PressCase{"spec low - from 0", [](Settings& s) { s.specLowLimit = 0; },
                  Times(1, IDC_SPEC_LOW_MINUS), IDC_SPEC_LOW, "0"},
        PressCase{"spec top - has no floor", [](Settings& s) { s.specTopLimit = 0; },
                  Times(2, IDC_SPEC_TOP_MINUS), IDC_SPEC_TOP, "-2"},
        PressCase{"a length press steps one thou in mm", [](Settings& s) { s.units = 1; },
                  Times(1, IDC_RANGE_MAX_PLUS), IDC_RANGE_MAX, "1.525"}),
    [](const ::testing::TestParamInfo<PressCase>& row) {
        // Googletest accepts letters, digits and underscores in a parameter name, so each other
        // character of the row's name becomes an underscore.
        std::string name;
        // The cast matters because isalnum is undefined for a negative char.
        for (const char* p = row.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(SetupDialog, APressRestoresEveryBoxAndCheckBoxToTheHeldValues) {
    CSetupDlg dlg;
    dlg.Fill(settings, SetupCaller::MainWindow);
    std::string top, speed, low;
    // Neither BST_CHECKED nor BST_UNCHECKED, so a script step that did not run cannot pass for an
    // unchecked box.
    UINT protection = 99;
    Script s;
    Retype(s, IDC_SPEC_TOP, "31");
    Retype(s, IDC_SPEED_MAX, "500");
    // One press on the spec low row rewrites the whole dialog from the values it holds. The typed
    // 31 and 500 and the clicked check box were not yet held, so they go back to 30, 360 and
    // unchecked, while spec low itself moves from 5 to 6.
    s.Click(IDC_PROTECTION).Click(IDC_SPEC_LOW_PLUS).Do([&] {
        top = Text(IDC_SPEC_TOP);
        speed = Text(IDC_SPEED_MAX);
        low = Text(IDC_SPEC_LOW);
        protection = dlg.IsDlgButtonChecked(IDC_PROTECTION);
    });
    s.Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_EQ(top, "30");
    EXPECT_EQ(speed, "360");
    EXPECT_EQ(low, "6");
    EXPECT_EQ(protection, BST_UNCHECKED);
}

// ---- Units --------------------------------------------------------------------------------

TEST_F(SetupDialog, UnitButtonsShowTheStoredLengthsInTheirUnit) {
    CSetupDlg dlg;
    dlg.Fill(settings, SetupCaller::MainWindow);
    const int boxes[] = {IDC_RANGE_MAX, IDC_SPEC_TOP, IDC_SPEC_LOW, IDC_DOUBLE_DOME, IDC_RANGE_MIN};
    // Reads the boxes from the live dialog, so it has to be called from script steps while the
    // dialog is open.
    auto all = [&] {
        std::vector<std::string> v;
        for (int id : boxes) v.push_back(dlg.GetDlgItem(id)->WindowText());
        return v;
    };
    std::vector<std::string> mm, thou, inch, typedThenMm;
    Script s;
    s.Click(IDC_UNIT_MM).Do([&] { mm = all(); EXPECT_TRUE(ui::test::SaveScreen("setup-mm.png")); });
    s.Click(IDC_UNIT_THOU).Do([&] {
        thou = all();
        EXPECT_TRUE(ui::test::SaveScreen("setup-thou.png"));
    });
    s.Click(IDC_UNIT_INCH).Do([&] { inch = all(); });
    Retype(s, IDC_SPEC_TOP, "31");
    s.Click(IDC_UNIT_MM).Do([&] { typedThenMm = all(); });
    s.Click(IDCANCEL);
    dlg.DoModal();
    // Switching units keeps the stored counts and changes how they are shown. A spec top of 30
    // counts reads 0.750 mm (30 / 40), 30 thou or 0.030 inch; it is not converted from one length
    // to another.
    EXPECT_EQ(mm, (std::vector<std::string>{"1.500", "0.750", "0.125", "0.050", "-0.050"}));
    EXPECT_EQ(thou, (std::vector<std::string>{"60", "30", "5", "2", "-2"}));
    EXPECT_EQ(inch, (std::vector<std::string>{"0.060", "0.030", "0.005", "0.002", "-0.002"}));
    EXPECT_EQ(typedThenMm, mm) << "a unit button drops the typed 31";
}

TEST_F(SetupDialog, AStrayUnitCodeShowsAsInches) {
    settings.units = 7;
    CSetupDlg dlg;
    dlg.Fill(settings, SetupCaller::MainWindow);
    // Each starts at the opposite of what is expected, so the test fails if the script step does
    // not run.
    UINT inch = 0, thou = 1, mm = 1;
    Script().Do([&] {
        inch = dlg.IsDlgButtonChecked(IDC_UNIT_INCH);
        thou = dlg.IsDlgButtonChecked(IDC_UNIT_THOU);
        mm = dlg.IsDlgButtonChecked(IDC_UNIT_MM);
    }).Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_EQ(inch, BST_CHECKED);
    // Adding the two states checks both buttons at once: the sum is zero just when neither is
    // checked.
    EXPECT_EQ(thou + mm, 0u);
    EXPECT_EQ(dlg.text[ROW_SPEC_TOP], "0.030");
}

// ---- Validation ---------------------------------------------------------------------------

struct Invalid {
    // The box typed into, which must also have the focus again after the message is closed.
    int box;
    const char* text;
    const char* message;
};

void PrintTo(const Invalid& c, std::ostream* out) { *out << c.box << " \"" << c.text << "\""; }

class SetupValidation : public SetupDialog, public ::testing::WithParamInterface<Invalid> {};

// Types a bad value, presses Save and reads the message box, then checks that the dialog is active
// again with the refused box focused. The Cancel at the end closes a dialog that is still open,
// which is why DoModal must return IDCANCEL.
TEST_P(SetupValidation, RefusesWithTheStandardMessageAndStaysOpen) {
    const Invalid c = GetParam();
    CSetupDlg dlg;
    dlg.Fill(settings, SetupCaller::MainWindow);
    std::string message;
    bool stillOpen = false, focused = false;
    Script s;
    Retype(s, c.box, c.text).Click(IDOK).Wait(20).Do([&] {
        message = ui::test::ActiveMessage();
        if (c.box == IDC_SPEED_MAX) {
            EXPECT_TRUE(ui::test::SaveScreen("setup-refused.png"));
        }
        // The message has to be read before Return closes its box, and the wait that follows lets
        // the dialog become active again.
        ui::test::PressKey(VK_RETURN);
    });
    s.Wait(20).Do([&] {
        stillOpen = ui::test::ActiveWindow() == &dlg;
        focused = CWnd::GetFocus() == dlg.GetDlgItem(c.box);
    });
    s.Click(IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(message, c.message);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(focused);
}

// Text that cannot be read as a number gets the parse message; a number outside the limits gets
// the range message. Strokes are read as unsigned, so -1 fails in parsing there, while in speed
// min it parses and then fails the range. The numeric rows sit one step outside their limits:
// 100001, 1000, 99, 999 and -1.
INSTANTIATE_TEST_SUITE_P(
    Setup, SetupValidation,
    ::testing::Values(
        Invalid{IDC_STROKES, "many", "Please enter a positive integer."},
        Invalid{IDC_STROKES, "-1", "Please enter a positive integer."},
        Invalid{IDC_STROKES, "100001", "Please enter an integer between 0 and 100000."},
        Invalid{IDC_SPEED_MAX, "1000", "Please enter an integer between 100 and 999."},
        Invalid{IDC_SPEED_MAX, "99", "Please enter an integer between 100 and 999."},
        Invalid{IDC_SPEED_MAX, "fast", "Please enter an integer."},
        Invalid{IDC_SPEED_MIN, "999", "Please enter an integer between 0 and 998."},
        Invalid{IDC_SPEED_MIN, "-1", "Please enter an integer between 0 and 998."}),
                         [](const auto& row) { return testsupport::Name(row.param.box, row.param.text); });

TEST_F(SetupDialog, SpeedMaxPressedPast999IsRefusedOnSave) {
    // The plus button is not held at 999, so one press puts 1000 in the box. The upper limit is
    // applied on Save, to pressed values as well as typed ones.
    settings.speedMax = 999;
    CSetupDlg dlg;
    dlg.Fill(settings, SetupCaller::MainWindow);
    std::string message;
    Script().Click(IDC_SPEED_MAX_PLUS).Click(IDOK).Wait(20).Do([&] {
        message = ui::test::ActiveMessage();
        ui::test::PressKey(VK_RETURN);
    }).Wait(20).Click(IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(message, "Please enter an integer between 100 and 999.");
}

// ---- Applying from the main window ---------------------------------------------------------

class MainSetup : public SetupDialog {
protected:
    // Runs Setup as the main window does, with no parent window. What applying the settings draws
    // goes to dc_, so a test can read the pixels from screen_ afterwards.
    INT_PTR Run() { return RunMainSetup(nullptr, dc_); }
    // Declared before dc_, which is built on it: members are constructed in order of declaration.
    gdi::Surface screen_{1024, 768, colBackground};
    gdi::DC dc_{screen_};
};

TEST_F(MainSetup, SavingTheDefaultsUnchangedWritesTheirFortyTwoBytes) {
    std::string strokes;
    Script().Do([&] {
        strokes = Text(IDC_STROKES);
        EXPECT_TRUE(ui::test::SaveScreen("setup-dialog.png"));
    }).Click(IDOK);
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(strokes, "499");
    const auto expected = EncodeSettings(Settings::Defaults());
    EXPECT_EQ(Bytes(SetupFile()), std::vector<uint8_t>(expected.begin(), expected.end()));
    // Saving without a change still writes the file and asks for a redraw; settingsChanged stays
    // false because the values are the same.
    EXPECT_FALSE(runState.settingsChanged);
    EXPECT_TRUE(runState.redrawPending);
    EXPECT_TRUE(chartFullRedraw);
}

TEST_F(MainSetup, TypedValuesAreConvertedInTheChosenUnit) {
    Script s;
    // The unit is chosen before the typing, since a unit button refills the boxes and would drop
    // what was typed.
    s.Click(IDC_UNIT_MM);
    Retype(s, IDC_SPEC_TOP, "0.77");
    Retype(s, IDC_RANGE_MAX, "2");
    Retype(s, IDC_SPEC_LOW, "junk");
    Retype(s, IDC_STROKES, "500");
    s.Click(IDOK);
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(settings.units, UNITS_MM);
    // Typed millimetres become counts at 40 to the millimetre: 0.77 x 40 = 30.8 is cut to 30, and
    // 2 x 40 is 80.
    EXPECT_EQ(settings.specTopLimit, 30) << "30.8 truncated";
    EXPECT_EQ(settings.graphRangeMax, 80);
    // Text that is no number counts as 0 in a length box, where the strokes and speed boxes would
    // refuse it.
    EXPECT_EQ(settings.specLowLimit, 0);
    // This box was not typed into: its -0.050 mm has to come back as -2 counts, so showing and
    // saving a length does not shift it.
    EXPECT_EQ(settings.graphRangeMin, -2);
    EXPECT_EQ(settings.maxStrokes, 501);
    EXPECT_TRUE(runState.settingsChanged);
    // Built from the defaults plus the expected changes, so the byte comparison also shows that no
    // other field was touched.
    Settings expected = Settings::Defaults();
    expected.units = UNITS_MM;
    expected.specTopLimit = 30;
    expected.graphRangeMax = 80;
    expected.specLowLimit = 0;
    expected.maxStrokes = 501;
    const auto bytes = EncodeSettings(expected);
    EXPECT_EQ(Bytes(SetupFile()), std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

TEST_F(MainSetup, ANewStrokeCountRecomputesTheChartWindow) {
    // The window holds maxStrokes strokes, one more than typed, or as many as were recorded if
    // fewer, but at least 51. Its start lies that far behind writeIndex: 300 - 100 = 200, and 300
    // - 51 = 249 for a typed 0. With 30 strokes and no wrap it starts at 0.
    struct Case {
        uint32_t writeIndex;
        bool wrapped;
        const char* typed;
        int32_t size;
        uint32_t start;
    };
    const Case cases[] = {
        {300, false, "99", 100, 200},       // full window behind the newest stroke
        {30, false, "99", 51, 0},           // fewer strokes than the window: at least 51
        {30, true, "99", 100, 30 - 100 + HISTORY_CAPACITY},  // wrapped: the start goes round
        {300, false, "0", 51, 249},         // a typed 0 counts as 51 strokes
    };
    for (const Case& c : cases) {
        settings = Settings::Defaults();
        strokeHistory.writeIndex = c.writeIndex;
        strokeHistory.wrapped = c.wrapped;
        // A stale size and start that match none of the rows, so a window that was not recomputed
        // shows up.
        strokeHistory.windowSize = 7;
        strokeHistory.windowStart = 7;
        Script s;
        Retype(s, IDC_STROKES, c.typed).Click(IDOK);
        EXPECT_EQ(Run(), IDOK);
        EXPECT_EQ(strokeHistory.windowSize, c.size) << c.typed << " " << c.writeIndex;
        EXPECT_EQ(strokeHistory.windowStart, c.start) << c.typed << " " << c.writeIndex;
    }
}

TEST_F(MainSetup, ProtectionSwitchDrawsOrErasesTheBanner) {
    // The banner sits above the overtravel chart and ends at its right edge, so the pixels are
    // located from R and T.
    const ChartRect& ot = screenLayout.overtravelChart;
    const int R = ot.left + ot.width, T = ot.Top();
    settings.protectionEnabled = 1;
    Script().Click(IDC_PROTECTION).Click(IDOK);
    ASSERT_EQ(Run(), IDOK);
    EXPECT_EQ(screen_.Pixel(R, T - 20), colAlarm) << "turned off: the banner";
    EXPECT_EQ(screen_.Pixel(R + 1, T - 4), colFrame);
    // The second run depends on the first having left protection off: the same click now switches
    // it on and must clear what was drawn.
    Script().Click(IDC_PROTECTION).Click(IDOK);
    ASSERT_EQ(Run(), IDOK);
    EXPECT_EQ(settings.protectionEnabled, 1);
    // Points spread over the banner's width, its frame included, so that a partial erase is
    // noticed.
    for (gdi::Point p : {gdi::Point{R - 218, T - 23}, gdi::Point{R + 1, T - 4},
                         gdi::Point{R, T - 20}, gdi::Point{R - 108, T - 14}})
        EXPECT_EQ(screen_.Pixel(p.x, p.y), colBackground) << p.x << "," << p.y;
}

TEST_F(MainSetup, CancelAppliesNothing) {
    Script s;
    s.Click(IDC_UNIT_MM).Click(IDC_SPEC_TOP_PLUS).Click(IDC_PROTECTION);
    s.Click(IDCANCEL);
    EXPECT_EQ(Run(), IDCANCEL);
    // A length, the unit and the protection switch were changed inside the dialog; the changes
    // stay there and no file is made.
    EXPECT_EQ(settings.units, UNITS_THOU);
    EXPECT_EQ(settings.specTopLimit, 30);
    EXPECT_FALSE(std::filesystem::exists(SetupFile()));
}

TEST_F(MainSetup, AnUnwritableSettingsFolderIsToldAndTheValuesStay) {
    // A file where the folder should be: setup.stp cannot be made.
    root_.Write(root_.path() / "Corvane", "not a folder");
    std::string message;
    Script s;
    s.Click(IDC_SPEC_TOP_PLUS).Click(IDOK).Wait(20).Do([&] {
        message = ui::test::ActiveMessage();
        EXPECT_TRUE(ui::test::SaveScreen("setup-write-failed.png"));
        ui::test::PressKey(VK_RETURN);
    });
    // The result is IDOK even though the file could not be written: the settings are applied in
    // memory, and the message tells that they were not stored.
    EXPECT_EQ(Run(), IDOK);
    EXPECT_NE(message.find("could not be written"), std::string::npos) << message;
    EXPECT_EQ(settings.specTopLimit, 31);
}

TEST_F(SetupDialog, AboutCorvaneShowsTheAboutBox) {
    CSetupDlg dlg;
    dlg.Fill(settings, SetupCaller::MainWindow);
    std::string caption, version;
    Script().Click(IDC_ABOUT_CORVANE).Wait(20).Do([&] {
        // The About box opens on top of Setup, so it is the active window here. The OK after this
        // step closes it and the Cancel closes Setup.
        caption = ui::test::ActiveWindow()->WindowText();
        version = ui::test::ActiveMessage();
        EXPECT_TRUE(ui::test::SaveScreen("setup-about.png"));
    }).Click(IDOK).Wait(20).Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_EQ(caption, "About");
    EXPECT_EQ(version, "Corvane Overtravel Monitor, version 2.08");
}

}  // namespace
}  // namespace setuptest
