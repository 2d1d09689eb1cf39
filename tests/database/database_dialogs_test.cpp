// The folder database and the Save and Open dialogs: the listing rule, typed names, Database
// Setup, the choosers' preselection, the Open list's order and the save and open paths.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "acquisition/engine.h"
#include "acquisition/run_state.h"
#include "app/process_records.h"
#include "database/database_setup.h"
#include "database/folders.h"
#include "database/measurement_io.h"
#include "database/open_save.h"
#include "database/records.h"
#include "layout/screen_layout.h"
#include "platform/os/paths.h"
#include "platform/ui/app.h"
#include "platform/ui/on_screen_keyboard.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/ui.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "tests/support/driving.h"
#include "tests/support/scratch_root.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ActiveDialog;
using testsupport::Choose;
using testsupport::Retype;
using ui::test::Script;

// A global, so that a plain function without captures can count the calls. SetUp puts it back to
// zero for each test.
int reviewsShown = 0;
void CountReview(CWnd*) { ++reviewsShown; }

// Runs the dialogs against a scratch folder tree. Tests queue their steps in a Script first and
// then call the function that shows the dialog; the steps run inside that call, which returns once
// the script has closed the dialog.
class DatabaseDialogs : public ::testing::Test {
protected:
    // Records, settings and the two hooks are global and outlive a test, so each one starts by
    // resetting them.
    void SetUp() override {
        RegisterResources();
        ResetProcessRecords();
        settings = Settings::Defaults();
        ComputeScreenLayout(1024, 768);
        reviewsShown = 0;
        // The counter stands in for the review window, so opening a file does not wait for a
        // window the script would have to close.
        SetReviewWindow(&CountReview);
        SetSaveClock(nullptr);
    }
    void TearDown() override {
        SetReviewWindow(nullptr);
        SetSaveClock(nullptr);
        std::error_code ec;
        // A test may have taken write permission from a folder, which would keep its entries from
        // being deleted. Giving the owner all rights again lets the tree be cleaned up.
        for (const auto& e : fs::recursive_directory_iterator(root_.path(), ec)) {
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
    }

    // The host's path to the folder the program calls kDatabaseRoot. Tests prepare and inspect
    // files here and hand the program its own spelling.
    fs::path Data() const { return root_.path() / "Corvane" / "Data Files"; }
    void Folders(std::initializer_list<const char*> relative) const {
        // Parents are made too, so "North/L1/BM1" creates a plant, a line and a bodymaker.
        for (const char* r : relative) fs::create_directories(Data() / r);
    }
    // Reads a list box or a combo box by trying both casts. A missing control, or one of another
    // type, gives an empty result just as an empty list does. Call it from a script step, while
    // the dialog exists.
    static std::vector<std::string> Items(int id) {
        std::vector<std::string> out;
        CWnd* w = ui::test::Control(id);
        if (auto* list = dynamic_cast<CListBox*>(w)) {
            for (int i = 0; i < list->GetCount(); ++i) {
                CString t;
                list->GetText(i, t);
                out.push_back(t.str());
            }
        } else if (auto* combo = dynamic_cast<CComboBox*>(w)) {
            for (int i = 0; i < combo->GetCount(); ++i) {
                CString t;
                combo->GetLBText(i, t);
                out.push_back(t.str());
            }
        }
        return out;
    }
    static std::string Selected(int id) {
        CWnd* w = ui::test::Control(id);
        CString t;
        if (auto* list = dynamic_cast<CListBox*>(w); list && list->GetCurSel() >= 0) {
            list->GetText(list->GetCurSel(), t);
        } else if (auto* combo = dynamic_cast<CComboBox*>(w); combo && combo->GetCurSel() >= 0) {
            combo->GetLBText(combo->GetCurSel(), t);
        } else {
            return "<none>";
        }
        return t.str();
    }
    static void RecordStrokes(int n) {
        // The overtravels are 10, 11, 12 and so on, so a test can recognise the first stroke by
        // its value of 10.
        for (int i = 0; i < n; ++i) RecordStroke(10.0f + static_cast<float>(i), 300);
    }
    static void SetTime(const fs::path& p, int64_t seconds) {
        // The call takes nanoseconds.
        ASSERT_TRUE(os::SetFileModifiedTime(p.string(), seconds * 1000000000));
    }

    // Members are destroyed in reverse order, so the scratch tree is made before the session and
    // the application and outlives both.
    testsupport::ScratchRoot root_;
    ui::test::Session session_{{1024, 768}};
    CWinApp app_{"Corvane"};
};

// ---- The listing rule and typed names -------------------------------------------------------

TEST_F(DatabaseDialogs, ListingTakesWritableRealFoldersSortedByLettersThenBytes) {
    // The list holds one folder for each rule. Names compare first without regard to case, so BM1
    // and bm1 tie and the byte order puts the capital first; BM10 precedes BM2 because '1' sorts
    // before '2'.
    Folders({"BM10", "BM2", "bm1", "BM1", ".hidden", "Locked"});
    // Mode 0555 has no write permission, so the folder must be left out.
    fs::permissions(Data() / "Locked", fs::perms(0555));
    fs::create_directory_symlink(Data() / "BM2", Data() / "Link");
    std::ofstream(Data() / "notes.otr") << "x";
    EXPECT_EQ(ListDatabaseFolderNames(kDatabaseRoot),
              (std::vector<std::string>{"BM1", "bm1", "BM10", "BM2"}));
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(ListDatabaseFolderNames("C:\\Corvane\\Nowhere").empty());
}

TEST_F(DatabaseDialogs, TypedNamesLoseTrailingBlanksAndDotsAndUnsafeOnesAreRefused) {
    // An empty name means that the typed text is refused.
    struct Case { std::string typed; std::optional<std::string> name; };
    // Trailing blanks and dots go in any mixture, while leading blanks stay. A name with nothing
    // left, a separator or a control character is refused, and 200 characters is the longest
    // accepted.
    const Case cases[] = {
        {"North", "North"},        {"North. . ", "North"}, {"  North", "  North"},
        {"", std::nullopt},        {"...", std::nullopt},  {"..", std::nullopt},
        {" ", std::nullopt},       {"a/b", std::nullopt},  {"a\\b", std::nullopt},
        {"L\t1", std::nullopt},    {std::string(200, 'x'), std::string(200, 'x')},
        {std::string(201, 'x'), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(FolderNameFromTyped(c.typed), c.name) << c.typed;
}

TEST_F(DatabaseDialogs, ChoicesResolveToTheSpellingOnDisk) {
    Folders({"Alpha/L1/BM1"});
    // Each level is matched without regard to case, and the result carries the spelling on disk.
    EXPECT_EQ(ResolveDatabaseFolder({"alpha", "l1", "bm1"}),
              std::string(kDatabaseRoot) + "\\Alpha\\L1\\BM1");
    // The choosers' blank entry, a step up the tree and a line that does not exist must all give
    // no folder.
    EXPECT_FALSE(ResolveDatabaseFolder({"Alpha", " ", "BM1"}));
    EXPECT_FALSE(ResolveDatabaseFolder({"Alpha", "..", "L1"}));
    EXPECT_FALSE(ResolveDatabaseFolder({"Alpha", "L2", "BM1"}));
}

// ---- Database Setup -------------------------------------------------------------------------

TEST_F(DatabaseDialogs, SetupCreatesTheRootWithItsParentsAndAddsAPlantToAnEmptyDatabase) {
    ASSERT_FALSE(fs::exists(root_.path() / "Corvane"));
    std::vector<std::string> plants, lines, bodymakers;
    Script s;
    s.Do([&] { EXPECT_TRUE(Items(IDC_PLANT_LIST).empty()); });
    // No plant exists yet, so this ADD has nowhere to put a line; the typed text must stay in the
    // box.
    Retype(s, IDC_LINE_NAME, "L1").Click(IDC_ADD_LINE);
    // The same for bodymakers, which need a selected line.
    Retype(s, IDC_FROM_NUMBER, "1");
    Retype(s, IDC_TO_NUMBER, "3").Click(IDC_ADD_BODYMAKERS);
    Retype(s, IDC_PLANT_NAME, "North").Click(IDC_ADD_PLANT).Do([&] {
        plants = Items(IDC_PLANT_LIST);
        lines = Items(IDC_LINE_LIST);
        bodymakers = Items(IDC_BODYMAKER_LIST);
        EXPECT_EQ(Selected(IDC_PLANT_LIST), "North");
        EXPECT_EQ(ui::test::Control(IDC_PLANT_NAME)->WindowText(), "");
        EXPECT_EQ(ui::test::Control(IDC_LINE_NAME)->WindowText(), "L1") << "ADD line did nothing";
    });
    // The name differs from the existing one in case alone: no second folder is made, and the
    // existing plant is selected.
    Retype(s, IDC_PLANT_NAME, "NORTH").Click(IDC_ADD_PLANT).Do([&] {
        EXPECT_EQ(Items(IDC_PLANT_LIST), std::vector<std::string>{"North"});
        EXPECT_EQ(Selected(IDC_PLANT_LIST), "North");
    });
    s.Click(IDOK);
    RunDatabaseSetup(nullptr);

    EXPECT_EQ(plants, std::vector<std::string>{"North"});
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(bodymakers.empty());
    std::vector<std::string> onDisk;
    // The walk goes through all levels, so a line or bodymaker made by the earlier ADDs would show
    // up here.
    for (const auto& e : fs::recursive_directory_iterator(Data())) {
        onDisk.push_back(fs::relative(e.path(), Data()).string());
    }
    EXPECT_EQ(onDisk, std::vector<std::string>{"North"});
}

// The finger that taps Keyboard leaves the box it was typing in: the keys still go there.
TEST_F(DatabaseDialogs, TheKeyboardTypesIntoTheBoxThatHadTheFocusBeforeKeyboardWasTapped) {
    // Both boxes are tried, so that keys sent to a fixed box would fail in one of the rounds.
    for (const int box : {IDC_PLANT_NAME, IDC_LINE_NAME}) {
        SCOPED_TRACE(box);
        std::string typed, other;
        Script s;
        s.Click(box).Click(IDC_KEYBOARD).Do([] {
            EXPECT_NE(ui::OnScreenKeyboard::Current(), nullptr);
        });
        // Shift holds for one key: the result is "East", not "EAST".
        s.TapKey("Shift").TapKey("e").TapKey("a").TapKey("s").TapKey("t");
        s.Do([&] {
            // Read inside the script, because the controls are gone once the dialog closes.
            typed = ui::test::Control(box)->WindowText();
            other = ui::test::Control(box == IDC_PLANT_NAME ? IDC_LINE_NAME : IDC_PLANT_NAME)
                        ->WindowText();
            if (box == IDC_PLANT_NAME) {
                EXPECT_TRUE(ui::test::SaveScreen("database-setup-keyboard.png"));
            }
        });
        // Closed, so that the next round opens it afresh over a dialog in its first place.
        s.TapKey("Close").Click(IDOK);
        RunDatabaseSetup(nullptr);
        EXPECT_EQ(typed, "East");
        EXPECT_EQ(other, "");
    }
}

TEST_F(DatabaseDialogs, TheKeyboardStillTypesAfterAnAddAndATapOnAnotherBox) {
    Script s;
    s.Click(IDC_PLANT_NAME).Click(IDC_KEYBOARD).TapKey("n").Click(IDC_ADD_PLANT);
    // The focus has moved to another box since the first tap on Keyboard, so these keys must reach
    // the line name. The line lands under plant n, which the ADD before left selected.
    s.Click(IDC_LINE_NAME).Click(IDC_KEYBOARD).TapKey("l").TapKey("1").Click(IDC_ADD_LINE);
    s.Click(IDOK);
    RunDatabaseSetup(nullptr);
    EXPECT_EQ(ListDatabaseFolderNames(kDatabaseRoot), std::vector<std::string>{"n"});
    EXPECT_EQ(ListDatabaseFolderNames(std::string(kDatabaseRoot) + "\\n"),
              std::vector<std::string>{"l1"});
}

TEST_F(DatabaseDialogs, HelpOpensOverDatabaseSetupAndOkGoesBack) {
    int shown = 0, after = 0;
    Script s;
    s.Click(IDC_DATABASE_HELP).Do([&] {
        shown = testsupport::ActiveDialog();
        EXPECT_TRUE(ui::test::SaveScreen("database-help.png"));
    });
    // The first OK closes the help and the second closes the setup, so the step between them sees
    // the dialog underneath.
    s.Click(IDOK).Do([&] { after = testsupport::ActiveDialog(); }).Click(IDOK);
    RunDatabaseSetup(nullptr);
    EXPECT_EQ(shown, IDD_DATABASE_HELP);
    EXPECT_EQ(after, IDD_DATABASE_SETUP);
}

TEST_F(DatabaseDialogs, BodymakersAreAddedByPrefixAndNumberRange) {
    // North has two lines without bodymakers and South has one with BM7, so a change of plant
    // shows in both lower lists.
    Folders({"North/L1", "North/L2", "South/S1/BM7"});
    std::vector<std::string> afterOneToThree, afterBackwards, afterPrefix;
    std::string toPrefix, fromBox;
    Script s;
    s.Do([&] {
        EXPECT_EQ(Selected(IDC_PLANT_LIST), "North");
        EXPECT_EQ(Selected(IDC_LINE_LIST), "L1");
    });
    Retype(s, IDC_FROM_NUMBER, "1");
    Retype(s, IDC_TO_NUMBER, "3").Click(IDC_ADD_BODYMAKERS).Do([&] {
        afterOneToThree = Items(IDC_BODYMAKER_LIST);
        // A successful ADD sets the numbers back to 0, which is why the steps below type both
        // numbers again.
        fromBox = ui::test::Control(IDC_FROM_NUMBER)->WindowText();
    });
    // Two ranges that must create nothing: one that runs backwards and one that starts at 0.
    Retype(s, IDC_FROM_NUMBER, "3");
    Retype(s, IDC_TO_NUMBER, "1").Click(IDC_ADD_BODYMAKERS);
    Retype(s, IDC_FROM_NUMBER, "0");
    Retype(s, IDC_TO_NUMBER, "5").Click(IDC_ADD_BODYMAKERS).Do([&] {
        afterBackwards = Items(IDC_BODYMAKER_LIST);
    });
    // Typing the first prefix must copy it into the second box, which the script does not touch.
    Retype(s, IDC_FROM_PREFIX, "L").Do([&] {
        toPrefix = ui::test::Control(IDC_TO_PREFIX)->WindowText();
    });
    // 9 to 11 gives L9, L10 and L11. They are listed as L10, L11, L9 because names sort by
    // character and not by number.
    Retype(s, IDC_FROM_NUMBER, "9");
    Retype(s, IDC_TO_NUMBER, "11").Click(IDC_ADD_BODYMAKERS).Do([&] {
        afterPrefix = Items(IDC_BODYMAKER_LIST);
        EXPECT_TRUE(ui::test::SaveScreen("database-setup.png"));
    });
    // Another plant: its first line is selected and its bodymakers listed.
    s.Do([] {
        auto* plants = dynamic_cast<CListBox*>(ui::test::Control(IDC_PLANT_LIST));
        CRect row;
        // Row 1 is South. The row's rectangle is relative to the list, so the list's own position
        // is added to get the point to click.
        plants->GetItemRect(1, &row);
        CRect window;
        plants->GetWindowRect(&window);
        const gdi::Point c = ui::test::CentreOf(row);
        ui::test::ClickAt({window.left + c.x, window.top + c.y});
    });
    // A step of its own, so that the click is handled before the lists are read.
    s.Do([] {
        EXPECT_EQ(Selected(IDC_PLANT_LIST), "South");
        EXPECT_EQ(Selected(IDC_LINE_LIST), "S1");
        EXPECT_EQ(Items(IDC_BODYMAKER_LIST), std::vector<std::string>{"BM7"});
    });
    s.Click(IDOK);
    RunDatabaseSetup(nullptr);

    EXPECT_EQ(afterOneToThree, (std::vector<std::string>{"BM1", "BM2", "BM3"}));
    EXPECT_EQ(fromBox, "0");
    EXPECT_EQ(afterBackwards, afterOneToThree) << "3 to 1 and 0 to 5 create nothing";
    EXPECT_EQ(toPrefix, "L");
    EXPECT_EQ(afterPrefix, (std::vector<std::string>{"BM1", "BM2", "BM3", "L10", "L11", "L9"}));
}

TEST_F(DatabaseDialogs, OneAddCreatesAtMost999BodymakersAndUnsafeNamesNothing) {
    Folders({"North/L1"});
    std::string refused;
    Script s;
    Retype(s, IDC_FROM_NUMBER, "1");
    // The largest 32-bit number. The ADD has to stop at BM999, and a counter that ran on to the
    // end would also wrap round.
    Retype(s, IDC_TO_NUMBER, "4294967295").Click(IDC_ADD_BODYMAKERS);
    // The slash would make a nested folder, so the whole ADD is refused with a message, which the
    // Return below closes.
    Retype(s, IDC_FROM_PREFIX, "a/");
    Retype(s, IDC_FROM_NUMBER, "1");
    Retype(s, IDC_TO_NUMBER, "2").Click(IDC_ADD_BODYMAKERS).Do([&] {
        refused = ui::test::ActiveMessage();
    });
    s.PressKey(VK_RETURN);
    // The plant name ".." is refused in the same way; this Return closes its message before OK
    // closes the dialog.
    Retype(s, IDC_PLANT_NAME, "..").Click(IDC_ADD_PLANT).PressKey(VK_RETURN).Click(IDOK);
    RunDatabaseSetup(nullptr);

    EXPECT_EQ(refused, kRefusedFolderName);
    size_t made = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(Data() / "North" / "L1")) ++made;
    // Exactly 999 also shows that the refused prefix added nothing to the line.
    EXPECT_EQ(made, 999u);
    EXPECT_TRUE(fs::exists(Data() / "North" / "L1" / "BM999"));
    EXPECT_FALSE(fs::exists(Data() / "North" / "L1" / "a"));
    EXPECT_EQ(ListDatabaseFolderNames(kDatabaseRoot), std::vector<std::string>{"North"});
}

TEST_F(DatabaseDialogs, ARefusedNumberIsToldAndTheAddGoesOnWithTheHeldValues) {
    Folders({"North/L1"});
    std::string message;
    Script s;
    Retype(s, IDC_FROM_NUMBER, "2");
    Retype(s, IDC_TO_NUMBER, "2").Click(IDC_ADD_BODYMAKERS);  // BM2, numbers back to 0
    // The text cannot be read as a number, so the ADD goes on with the values held from before.
    // Both are 0 after the previous ADD, and 0 to 0 creates nothing, so the list still shows BM2
    // alone.
    Retype(s, IDC_FROM_NUMBER, "x").Click(IDC_ADD_BODYMAKERS).Do([&] {
        message = ui::test::ActiveMessage();
    });
    s.PressKey(VK_RETURN).Do([] {
        EXPECT_EQ(Items(IDC_BODYMAKER_LIST), std::vector<std::string>{"BM2"});
    });
    // A readable number goes back into the box before OK.
    Retype(s, IDC_FROM_NUMBER, "1").Click(IDOK);
    RunDatabaseSetup(nullptr);
    EXPECT_EQ(message, "Please enter a positive integer.");
}

// ---- The choosers ---------------------------------------------------------------------------

TEST_F(DatabaseDialogs, AFreshChooserPreselectsTheFirstFoldersAfterTheBlankEntry) {
    // Made out of order, so that the preselection has to follow the sorted list: Alpha, then L2,
    // then BM3 before BM4.
    Folders({"Beta/B1/BM1", "Alpha/L2/BM4", "Alpha/L2/BM3", "Alpha/L3"});
    Script().Do([] {
        EXPECT_EQ(Items(IDC_PLANT_COMBO), (std::vector<std::string>{" ", "Alpha", "Beta"}));
        EXPECT_EQ(Selected(IDC_PLANT_COMBO), "Alpha");
        EXPECT_EQ(Selected(IDC_LINE_COMBO), "L2");
        EXPECT_EQ(Selected(IDC_BODYMAKER_COMBO), "BM3");
    }).Click(IDCANCEL);
    CSaveDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // The dialog's choice can still be read after Cancel.
    EXPECT_EQ(dlg.plant, "Alpha");
}

TEST_F(DatabaseDialogs, ARememberedPlantInOtherLetterCaseKeepsItsCaseAndSavesToTheFolder) {
    Folders({"Alpha/L1/BM1"});
    // Saving needs strokes: with an empty history nothing would be written.
    RecordStrokes(5);
    // The remembered plant differs from the folder in case. The box shows the folder's spelling,
    // the remembered value stays as it was, and the file goes to the real folder.
    lastSelection = {"alpha", "L1", "BM1"};
    Script().Do([] { EXPECT_EQ(Selected(IDC_PLANT_COMBO), "Alpha"); }).Click(IDOK);
    EXPECT_TRUE(SaveMeasurement(nullptr));
    EXPECT_EQ(lastSelection.plant, "alpha");
    std::vector<fs::path> saved;
    for (const auto& e : fs::directory_iterator(Data() / "Alpha" / "L1" / "BM1")) {
        saved.push_back(e.path());
    }
    ASSERT_EQ(saved.size(), 1u);
    // The file name starts with the bodymaker's name and a blank.
    EXPECT_EQ(saved[0].filename().string().substr(0, 4), "BM1 ");
}

TEST_F(DatabaseDialogs, AStaleRememberedLineFallsBackToBlanksButAUsersPickKeepsThePlant) {
    Folders({"Alpha/L1/BM1", "Alpha/L2"});
    // L2 exists but has no BM1, so the remembered choice does not fit as a whole and all three
    // boxes fall back to the blank entry.
    lastSelection = {"Alpha", "L2", "BM1"};
    Script s;
    s.Do([] {
        EXPECT_EQ(Selected(IDC_PLANT_COMBO), " ");
        EXPECT_EQ(Selected(IDC_LINE_COMBO), " ");
        EXPECT_EQ(Selected(IDC_BODYMAKER_COMBO), " ");
    });
    // A pick by hand behaves differently from a remembered choice: the first line and the first
    // bodymaker below the plant are filled in.
    Choose(s, IDC_PLANT_COMBO, "Alpha");
    s.Do([] {
        EXPECT_EQ(Selected(IDC_LINE_COMBO), "L1");
        EXPECT_EQ(Selected(IDC_BODYMAKER_COMBO), "BM1");
    });
    // L2 has no bodymakers, so the last box goes blank while the plant and the line stay.
    Choose(s, IDC_LINE_COMBO, "L2");
    s.Do([] {
        EXPECT_EQ(Selected(IDC_PLANT_COMBO), "Alpha");
        EXPECT_EQ(Selected(IDC_BODYMAKER_COMBO), " ");
    }).Click(IDCANCEL);
    CSaveDlg dlg;
    dlg.DoModal();
    EXPECT_EQ(dlg.line, "L2");
    EXPECT_EQ(dlg.bodymaker, " ");
}

TEST_F(DatabaseDialogs, SavingIntoAnEmptyDatabaseShowsTheErrorAndKeepsOpenSaveOpen) {
    // The root exists but holds no plants, so the choosers have nothing but the blank entry.
    fs::create_directories(Data());
    RecordStrokes(3);
    std::vector<int> seen;
    Script s;
    s.Click(IDC_SAVE).Do([&] {
        seen.push_back(ActiveDialog());
        EXPECT_EQ(Items(IDC_PLANT_COMBO), std::vector<std::string>{" "});
    });
    // OK on a blank choice brings up the error, and OK on the error leads back to the first
    // dialog, not to the Save dialog.
    s.Click(IDOK).Do([&] {
        seen.push_back(ActiveDialog());
        EXPECT_TRUE(ui::test::SaveScreen("save-error.png"));
    });
    s.Click(IDOK).Do([&] {
        seen.push_back(ActiveDialog());
        EXPECT_TRUE(ui::test::SaveScreen("open-save.png"));
    });
    s.Click(IDCANCEL);
    RunOpenSave(nullptr);
    EXPECT_EQ(seen, (std::vector<int>{IDD_SAVE, IDD_SAVE_ERROR, IDD_OPEN_SAVE}));
    // The failed save must not have created any folder or file.
    EXPECT_TRUE(fs::is_empty(Data()));
}

TEST_F(DatabaseDialogs, ASaveThatCannotBeWrittenIsToldLeavesNothingAndKeepsOpenSaveOpen) {
    Folders({"North/L1/BM1"});
    RecordStrokes(3);
    // The clock is fixed, so the name the save will use is known beforehand.
    SetSaveClock([] { return std::time_t{1078497022}; });
    const SaveInstant when = SaveInstantNow();
    const fs::path folder = Data() / "North" / "L1" / "BM1";
    // A folder already holds that name, so the file cannot be put there.
    fs::create_directories(folder / MeasurementFileName("BM1", when));  // in the file's way
    std::string message;
    int after = 0;
    Script s;
    s.Click(IDC_SAVE).Click(IDOK).Do([&] { message = ui::test::ActiveMessage(); });
    s.PressKey(VK_RETURN).Do([&] { after = ActiveDialog(); }).Click(IDCANCEL);
    RunOpenSave(nullptr);
    EXPECT_EQ(message, kSaveFailed);
    EXPECT_EQ(after, IDD_OPEN_SAVE);
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++entries;
    // The one entry is the blocking folder itself; a leftover temporary file would make it two.
    EXPECT_EQ(entries, 1u) << "no partial file left beside the blocking folder";
}

TEST_F(DatabaseDialogs, AnEmptyHistorySavesNothingAndClosesOpenSave) {
    Folders({"North/L1/BM1"});
    // No strokes are recorded and the script has no step to close a dialog. That RunOpenSave
    // returns at all shows that it closed by itself.
    Script().Click(IDC_SAVE);
    RunOpenSave(nullptr);
    EXPECT_TRUE(fs::is_empty(Data() / "North" / "L1" / "BM1"));
}

// ---- Open -----------------------------------------------------------------------------------

class OpenList : public DatabaseDialogs {
protected:
    // The base class goes first because it resets the records and the clock that are set here. It
    // leaves four strokes in the history and a valid file, model.otr, holding the same strokes.
    void SetUp() override {
        DatabaseDialogs::SetUp();
        Folders({"North/L1/BM1"});
        lastSelection = {"North", "L1", "BM1"};
        RecordStrokes(4);
        SetSaveClock([] { return std::time_t{1078497022}; });  // 5 Mar 2004 14:30:22 local
        ASSERT_TRUE(WriteMeasurement(File("model.otr"), SaveInstantNow()));
    }
    fs::path Folder() const { return Data() / "North" / "L1" / "BM1"; }
    // The program's spelling of the folder that Folder() gives as a host path.
    std::string File(const std::string& name) const {
        return "C:\\Corvane\\Data Files\\North\\L1\\BM1\\" + name;
    }
    // The copy has valid contents, and its time is set by hand after copying, because that time
    // decides its place in the list.
    void Copy(const std::string& name, int64_t modified) const {
        fs::copy_file(Folder() / "model.otr", Folder() / name);
        SetTime(Folder() / name, modified);
    }
};

TEST_F(OpenList, RegularFilesAreListedNewestFirstAndEqualTimesByTheLaterName) {
    Copy("BM1 05 Mar 2004 143105.otr", 2000);
    // The earlier name has the later file time, so 14:30 must come before 14:31: the time in the
    // name does not set the order.
    Copy("BM1 05 Mar 2004 143022.otr", 3000);
    // These two share a file time, so the later name, 04 Mar, comes first.
    Copy("BM1 04 Mar 2004 090000.otr", 1000);
    Copy("BM1 03 Mar 2004 090000.otr", 1000);
    // Without a date in its name, a file is shown by the name less its extension.
    Copy("test.otr", 500);
    // The extension is matched without regard to case.
    Copy("Upper.OTR", 400);
    fs::remove(Folder() / "model.otr");
    // The extension fits but this is a folder, so it must not be listed, and neither must the text
    // file below.
    fs::create_directories(Folder() / "dir.otr");
    std::ofstream(Folder() / "notes.txt") << "x";
    // Opening a FIFO would wait for a writer for ever: only regular files are listed.
    ASSERT_EQ(::mkfifo((Folder() / "BM1 06 Mar 2004 120000.otr").c_str(), 0644), 0);
    COpenDlg dlg;
    std::vector<std::string> shown;
    std::string first;
    Script s;
    s.Do([&] {
        shown = Items(IDC_DATE_TIME_COMBO);
        // Taken before any choice is made: the newest file is preselected.
        first = dlg.fileName.str();
    });
    s.Click(IDC_DATE_TIME_COMBO).Do(
        [] { EXPECT_TRUE(ui::test::SaveScreen("open-date-time-list.png")); });
    // Escape closes the dropped list and leaves the dialog open for the choice below.
    s.PressKey(VK_ESCAPE);
    Choose(s, IDC_DATE_TIME_COMBO, "04 Mar 2004, 09:00").Click(IDOK);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shown, (std::vector<std::string>{"05 Mar 2004, 14:30", "05 Mar 2004, 14:31",
                                               "04 Mar 2004, 09:00", "03 Mar 2004, 09:00",
                                               "test", "Upper"}));
    EXPECT_EQ(first, "BM1 05 Mar 2004 143022.otr");
    EXPECT_EQ(dlg.fileName, "BM1 04 Mar 2004 090000.otr") << "the third newest";
}

TEST_F(OpenList, OpeningLoadsReviewsThenRestoresTheLiveSettingsAndEmptiesTheHistory) {
    // Set after the file was written, so the live limit differs from the one in the file, which
    // holds the default.
    settings.specTopLimit = 55;
    // The file holds four strokes, so the live history is made to differ as well. Opening a file
    // replaces it and leaves it empty afterwards.
    strokeHistory.writeIndex = 9;
    std::string seenFile;
    float seenFirst = 0;
    int32_t seenTop = 0;
    Script().Click(IDOK);
    backupOnOpen = true;
    const std::string directory = os::GetCurrentDirectory();
    // The review sees the file's strokes and settings and the bodymaker folder as current.
    static std::string* file;
    static float* firstStroke;
    static int32_t* top;
    // The lambda below captures nothing, so that it can serve as a plain function, and reaches the
    // test's locals through these static pointers. They point nowhere valid once the test ends,
    // but TearDown takes the hook away.
    file = &seenFile;
    firstStroke = &seenFirst;
    top = &seenTop;
    SetReviewWindow([](CWnd*) {
        ++reviewsShown;
        *file = openedMeasurement.fileName;
        *firstStroke = strokeHistory.overtravel[0];
        *top = settings.specTopLimit;
        // The name has no path, so the file is found only while the bodymaker folder is the
        // current directory.
        EXPECT_TRUE(fs::exists(openedMeasurement.fileName)) << "relative to the folder";
    });
    OpenMeasurement(nullptr);
    EXPECT_EQ(reviewsShown, 1);
    EXPECT_EQ(seenFile, "model.otr");
    // 10 is the overtravel of the first stroke that SetUp recorded.
    EXPECT_EQ(seenFirst, 10.0f);
    EXPECT_EQ(seenTop, Settings::Defaults().specTopLimit);
    EXPECT_EQ(settings.specTopLimit, 55) << "the live value is back";
    EXPECT_EQ(strokeHistory.writeIndex, 0u);
    EXPECT_EQ(alarmState.sensorGapState, -1);
    EXPECT_TRUE(runState.redrawPending);
    EXPECT_EQ(os::GetCurrentDirectory(), directory) << "the directory is restored";
}

TEST_F(OpenList, NothingLoadedKeepsTheLiveHistory) {
    const uint32_t before = strokeHistory.writeIndex;
    // A damaged file, then a bodymaker folder without files, then Cancel.
    {
        // Cuts the file to five bytes. The temporary stream closes at the end of this statement,
        // so the damage is on disk before the file is opened.
        std::ofstream(Folder() / "model.otr", std::ios::trunc) << "short";
        std::string message;
        Script().Click(IDOK).Do([&] { message = ui::test::ActiveMessage(); }).PressKey(VK_RETURN);
        OpenMeasurement(nullptr);
        EXPECT_EQ(message, kFileDamaged);
    }
    // The folder is now empty, so OK has nothing to load and the call must return without a
    // review.
    fs::remove(Folder() / "model.otr");
    Script().Click(IDOK);
    OpenMeasurement(nullptr);
    Script().Click(IDCANCEL);
    OpenMeasurement(nullptr);
    EXPECT_EQ(reviewsShown, 0);
    // In all three cases the four live strokes must survive: the history is given up only when a
    // file has really been loaded.
    EXPECT_EQ(strokeHistory.writeIndex, before);
}

TEST_F(OpenList, ABlankChoiceShowsTheErrorWithoutLoading) {
    Script s;
    Choose(s, IDC_PLANT_COMBO, " ");
    // The first OK brings up the error and the second closes it, after which the call returns with
    // nothing loaded.
    s.Click(IDOK).Do([] { EXPECT_EQ(ActiveDialog(), IDD_SAVE_ERROR); }).Click(IDOK);
    OpenMeasurement(nullptr);
    EXPECT_EQ(reviewsShown, 0);
    EXPECT_EQ(strokeHistory.writeIndex, 4u);
    // The blank plant is remembered even though nothing was opened.
    EXPECT_EQ(lastSelection.plant, " ");
}

}  // namespace
