// The Events window over a log of one afternoon: the counters, the list and its filters, paging
// by touch, the export, a log that is off or damaged, and how it looks on two screens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/palette.h"
#include "eventlog/log_export.h"
#include "events/events_export.h"
#include "events/events_page.h"
#include "events/events_window.h"
#include "layout/screen_layout.h"
#include "platform/ui/controls.h"
#include "platform/ui/system.h"
#include "tests/events/events_fixture.h"
#include "tests/support/driving.h"

namespace events_test {
namespace {

namespace fs = std::filesystem;
using events::Period;

// Works the Events window as an operator would, by taps and keys, over a log written beforehand,
// and reads the outcome from Shown(), FirstRow(), Status() and the exported files. The order is
// the same throughout the window's tests: write the log, open the window, tap, then Pump() so that
// the messages are handled before anything is checked. OpenEventsWindow() finds the window that is
// open, so loops over cases close it and pump before the next round. The rules for folders,
// periods, alarms and kind groups are checked by calling their functions directly, without a
// window.
std::vector<std::string> Lines(const fs::path& file) {
    // A file that cannot be opened gives no lines, so a missing export fails at the size check of
    // the caller.
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    // A directory is walked in no fixed order; sorted, the names can be compared with a list,
    // "events-" before "strokes-".
    std::sort(names.begin(), names.end());
    return names;
}

// The actions and details of the listed events, top row first.
std::vector<std::string> Listed(const CEventsDlg& w) {
    std::vector<std::string> out;
    // The space is added even when an event has no detail, which is why "stopped " in the expected
    // lists ends in one.
    for (const eventlog::Event& e : w.Shown().events) out.push_back(e.action + " " + e.detail);
    return out;
}

// Adds the afternoon's log to the fixture before the test body; a failed ASSERT while writing it
// keeps the body from running. Tests that need another log, or none, derive from EventsTest
// directly.
class EventsWindow : public EventsTest {
protected:
    void SetUp() override { WriteLog(LogPath(), MakeAfternoon()); }
};

// ---- Counters ---------------------------------------------------------------------------------

TEST_F(EventsWindow, CountsThisShiftTodayAndSinceStartFromTheLog) {
    CEventsDlg& w = Open(Source());
    ASSERT_TRUE(w.Shown().problem.empty()) << w.Shown().problem;
    const eventlog::Counters& c = w.Shown().counters;
    EXPECT_EQ(c.shiftStartUs, At(14, 0));
    EXPECT_EQ(c.shift.strokes, 3600);
    // The strokes over the limit are those at 50, 150 and so on, 36 in 3600; the double domes are
    // at 7, 1207 and 2407. None falls in both groups. That leaves 3561, and 3561 / 3600 is 98.9 %
    // on the next line.
    EXPECT_EQ(c.shift.InSpec(), 3600 - 36 - 3);
    EXPECT_EQ(eventlog::InSpecText(c.shift), "98.9 %");
    EXPECT_EQ(c.today.strokes, 4200) << "the shift before counts today, last night does not";
    // The monitor's start at 14:30 is 1800 seconds into the shift, so the first 1800 of its 3600
    // strokes are left out.
    EXPECT_EQ(c.sinceStart.strokes, 1800);
    // In the order of eventlog::Alarm. Over Spec was shown twice in the log, but at 13:55 it was
    // still the shift before, so it counts once; the zero is the kind for which the log has no
    // event.
    const int64_t alarms[eventlog::kAlarmKinds] = {1, 0, 1, 1, 1};
    for (int a = 0; a < eventlog::kAlarmKinds; ++a)
        EXPECT_EQ(c.alarms[a], alarms[a]) << eventlog::AlarmName(static_cast<eventlog::Alarm>(a));
    // The trend covers this shift: 2 V, then 3.5 V for ten minutes.
    ASSERT_FALSE(w.Shown().trend.empty());
    EXPECT_NEAR(w.Shown().trend.front().restVolts, 2.0, 1e-6);
    double highest = 0;
    for (const eventlog::TrendPoint& p : w.Shown().trend) highest = std::max(highest, p.restVolts);
    // The points are averages, so 3.5 V comes out only if at least one bucket lies wholly within
    // the ten minutes; one across the edge would give less.
    EXPECT_NEAR(highest, 3.5, 1e-6);
}

// ---- The list ---------------------------------------------------------------------------------

TEST_F(EventsWindow, ListsNewestFirstAndFiltersByPeriodAndKind) {
    // The lists are newest first. Today adds the banner of 13:55 to the shift's eight events, and
    // the monitor's start of the evening before appears only under "all".
    const struct {
        const char* name;
        int period;                  // the toggle tapped, 0 for none
        std::vector<int> untick;     // kind toggles tapped off
        std::vector<std::string> listed;
    } kCases[] = {
        {"this shift, all kinds", 0, {},
         {"opened Setup", "strokes dropped 120 strokes", "changed spec top limit 30 -> 32 thou",
          "stopped ", "bad 3.50 V", "shown Double Dome", "gone Over Spec", "shown Over Spec"}},
        {"today", IDC_EVENTS_TODAY, {},
         {"opened Setup", "strokes dropped 120 strokes", "changed spec top limit 30 -> 32 thou",
          "stopped ", "bad 3.50 V", "shown Double Dome", "gone Over Spec", "shown Over Spec",
          "shown Over Spec"}},
        {"7 days, alarms only", IDC_EVENTS_WEEK,
         {IDC_EVENTS_MACHINE, IDC_EVENTS_OPERATOR, IDC_EVENTS_LOG},
         {"stopped ", "bad 3.50 V", "shown Double Dome", "gone Over Spec", "shown Over Spec",
          "shown Over Spec"}},
        {"all, machine and log", IDC_EVENTS_ALL, {IDC_EVENTS_ALARMS, IDC_EVENTS_OPERATOR},
         {"strokes dropped 120 strokes", "started the monitor started"}},
        {"this shift, operator", IDC_EVENTS_SHIFT,
         {IDC_EVENTS_ALARMS, IDC_EVENTS_MACHINE, IDC_EVENTS_LOG},
         {"opened Setup", "changed spec top limit 30 -> 32 thou"}},
        {"no kind at all", 0, {IDC_EVENTS_ALARMS, IDC_EVENTS_MACHINE, IDC_EVENTS_OPERATOR,
                                IDC_EVENTS_LOG}, {}},
    };
    // A new window for each case, so the toggles begin at their defaults: the case after "alarms
    // only" expects machine events again, though that one had ticked them off.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CEventsDlg& w = Open(Source());
        if (c.period != 0) {
            ASSERT_TRUE(ui::test::TapControl(c.period));
        }
        for (int id : c.untick) ASSERT_TRUE(ui::test::TapControl(id));
        ui::test::Pump();
        EXPECT_EQ(Listed(w), c.listed);
        // The window has to be gone before the next case opens its own; w must not be used after
        // this.
        w.SendMessage(WM_CLOSE);
        ui::test::Pump();
        EXPECT_EQ(OpenEventsWindow(), nullptr);
    }
}

TEST_F(EventsTest, PagesThroughALongListByTouch) {
    Afternoon a;
    // One event a minute from 14:01 to 14:40, so the number in the detail tells the place in the
    // list: "dialog 39" is the newest and comes first.
    for (int i = 0; i < 40; ++i)
        a.events.push_back({0, At(14, 1 + i), eventlog::EventKind::Dialog, "opened",
                            "dialog " + std::to_string(i), 0, std::nullopt});
    WriteLog(LogPath(), a);
    CEventsDlg& w = Open(Source());
    ASSERT_EQ(w.Shown().events.size(), 40u);
    EXPECT_EQ(w.Shown().events.front().detail, "dialog 39");
    // Taken from the window's own layout function and not written as a number, so the expectations
    // below follow a change of the page.
    const int rows = events::ListRows(events::MakePageLayout(1024, 768 - 28 - 6));
    ASSERT_GT(rows, 5);
    CWnd* newer = w.GetDlgItem(IDC_EVENTS_NEWER);
    CWnd* older = w.GetDlgItem(IDC_EVENTS_OLDER);
    EXPECT_FALSE(newer->IsWindowEnabled());
    ASSERT_TRUE(older->IsWindowEnabled());
    // With 12 rows, say, the taps on Older lead to rows 11, 22 and then 28, not 33, because the
    // last page stops at 40 - 12. Newer then goes back 11, to 17.
    ASSERT_TRUE(ui::test::TapControl(IDC_EVENTS_OLDER));
    ui::test::Pump();
    EXPECT_EQ(w.FirstRow(), rows - 1) << "a page on, its last row kept";
    EXPECT_TRUE(newer->IsWindowEnabled());
    // Bounded at ten taps, so a button that never greys out fails the check after the loop and
    // does not hang the test.
    for (int i = 0; i < 10 && older->IsWindowEnabled(); ++i) {
        ASSERT_TRUE(ui::test::TapControl(IDC_EVENTS_OLDER));
        ui::test::Pump();
    }
    EXPECT_FALSE(older->IsWindowEnabled());
    EXPECT_EQ(w.FirstRow(), 40 - rows) << "the oldest event on the last row";
    ASSERT_TRUE(ui::test::TapControl(IDC_EVENTS_NEWER));
    ui::test::Pump();
    EXPECT_EQ(w.FirstRow(), 40 - rows - (rows - 1));
}

// ---- Export -----------------------------------------------------------------------------------

TEST_F(EventsWindow, ExportsTheChosenPeriodToRemovableMediaFirst) {
    const testsupport::ScratchFolder media;
    // Two levels below the media root, a folder for the user and one for the medium, which is the
    // depth at which media are looked for.
    const fs::path stick = media.path() / "operator" / "STICK";
    fs::create_directories(stick);
    CEventsDlg& w = Open(Source());
    // Set before Export is tapped, since the choice is built when the dialog opens. It keeps the
    // media and the home folder of the machine running the test out of the list.
    w.folderRoots = {{media.path().string()}, root_.path().string(), ""};
    int dialog = 0;
    std::vector<std::string> offered;
    ASSERT_TRUE(ui::test::TapControl(IDC_EVENTS_EXPORT));
    ui::test::Pump();
    dialog = testsupport::ActiveDialog();
    ASSERT_EQ(dialog, IDD_EVENTS_EXPORT);
    // The cast gives null when the control is missing or is not a list box, and the ASSERT stops
    // before it is used.
    auto* list = dynamic_cast<CListBox*>(ui::test::Control(IDC_EXPORT_FOLDERS));
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->GetCount(); ++i) {
        CString text;
        list->GetText(i, text);
        offered.push_back(std::string(text));
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"Removable: " + stick.string(),
                                                 "Home: " + root_.path().string()}));
    // The stick is chosen already, so OK without a tap on the list writes there.
    EXPECT_EQ(list->GetCurSel(), 0);
    EXPECT_FALSE(w.IsWindowEnabled()) << "the Events window waits for the choice";
    // The dialog has period toggles with the same ids as the window behind it. That window is
    // disabled, so the tap is meant for the dialog.
    ASSERT_TRUE(ui::test::TapControl(IDC_EVENTS_TODAY));
    ASSERT_TRUE(ui::test::TapControl(IDOK));
    ui::test::Pump();
    // The Pump before this lets OK be handled and the export begin; the wait ends at once when no
    // export is running.
    WaitForExport(w);
    EXPECT_TRUE(w.IsWindowEnabled());

    // The names carry the period in local time, here midnight to the clock's 15:30.
    const std::string strokes = "strokes-20261217-0000-20261217-1530.csv";
    const std::string events = "events-20261217-0000-20261217-1530.csv";
    // The whole folder is compared, so any third file would fail this.
    EXPECT_EQ(FilesIn(stick), (std::vector<std::string>{events, strokes})) << "no temporary left";
    EXPECT_EQ(w.Status(), "Wrote " + strokes + " and " + events + " to " + stick.string() + ".");
    const std::vector<std::string> s = Lines(stick / strokes);
    // 600 strokes from the shift before, 3600 from this one and the header.
    ASSERT_EQ(s.size(), 4201u);
    EXPECT_EQ(s[0], eventlog::kStrokesCsvHeader);
    // Last night's ten strokes took numbers 1 to 10, so today begins at 11. The 32 characters are
    // the number and its comma, 3, the time, 27, and the comma and first digit of the next field,
    // 2.
    EXPECT_EQ(s[1].substr(0, 32), "11,2026-12-17T13:50:00.000000Z,1");
    const std::vector<std::string> e = Lines(stick / events);
    ASSERT_EQ(e.size(), 10u) << "nine events today and the header";
    EXPECT_EQ(e[0], eventlog::kEventsCsvHeader);
    // The file runs oldest first, the reverse of the window's list, so the last line is the dialog
    // opened at 15:00.
    EXPECT_NE(e[9].find("dialog,opened,Setup"), std::string::npos) << e[9];
}

// The folder went (a stick pulled) or cannot be written: a sentence, and nothing left behind.
TEST_F(EventsWindow, AFolderThatCannotBeWrittenGivesTheSentence) {
    // /proc stands for a folder that is there but takes no new file; it refuses even root, whom
    // permission bits would not stop.
    const struct {
        const char* name;
        std::string folder;
        bool pull;
        const char* says;
    } kCases[] = {
        {"pulled", "", true, "the folder is not there any more"},
        {"not writable", "/proc", false, "the folder cannot be written"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const testsupport::ScratchFolder scratch;
        const fs::path folder = c.pull ? scratch.path() / "STICK" : fs::path(c.folder);
        if (c.pull) fs::create_directories(folder);
        CEventsDlg& w = Open(Source());
        // With no removable media the folder is offered as the home and is the first choice, so OK
        // takes it without a tap on the list.
        w.folderRoots = {{}, folder.string(), ""};
        ASSERT_TRUE(ui::test::TapControl(IDC_EVENTS_EXPORT));
        ui::test::Pump();
        // Removed only now: a home missing when the choice is built would not be offered at all.
        // The folder is still empty, which fs::remove needs.
        if (c.pull) fs::remove(folder);
        ASSERT_TRUE(ui::test::TapControl(IDOK));
        ui::test::Pump();
        WaitForExport(w);
        // rfind from position 0 finds the text only at the very start, so this means "begins
        // with".
        EXPECT_EQ(w.Status().rfind("Nothing was exported to " + folder.string() + ": ", 0), 0u)
            << w.Status();
        EXPECT_NE(w.Status().find(c.says), std::string::npos) << w.Status();
        // The pulled folder no longer exists and iterating over it would throw, so only the other
        // case is searched for leftovers.
        if (!c.pull) {
            for (const auto& e : fs::directory_iterator(folder))
                EXPECT_EQ(e.path().filename().string().find(".overtravel-export"), std::string::npos);
        }
        w.SendMessage(WM_CLOSE);
        ui::test::Pump();
    }
}

TEST(ExportFolders, RemovableMediaFirstThenHomeAndDataRootEachOnce) {
    const testsupport::ScratchFolder scratch;
    const fs::path media = scratch.path() / "media", run = scratch.path() / "run-media";
    for (const fs::path& p : {media / "anna" / "USB A", media / "anna" / "USB B", run / "bo" / "SD",
                              scratch.path() / "home", scratch.path() / "home" / "Corvane"})
        fs::create_directories(p);
    // The third media root does not exist and must be passed over without an error. The data root
    // lies inside the home but is another path, so both are listed.
    events::FolderRoots roots{{media.string(), run.string(), (scratch.path() / "none").string()},
                              (scratch.path() / "home").string(),
                              (scratch.path() / "home" / "Corvane").string()};
    std::vector<std::string> labels;
    for (const events::ExportFolder& f : events::ExportFolders(roots)) labels.push_back(f.label);
    // Media come in the order of their roots and by name within one, then the home, then the data
    // root.
    EXPECT_EQ(labels, (std::vector<std::string>{
                          "Removable: " + (media / "anna" / "USB A").string(),
                          "Removable: " + (media / "anna" / "USB B").string(),
                          "Removable: " + (run / "bo" / "SD").string(),
                          "Home: " + (scratch.path() / "home").string(),
                          "Monitor data: " + (scratch.path() / "home" / "Corvane").string()}));
    // The old home is handed to the data root before it is overwritten. Three media and the data
    // root make the 4.
    roots.dataRoot = roots.home;
    roots.home = (scratch.path() / "missing").string();
    EXPECT_EQ(events::ExportFolders(roots).size(), 4u) << "a missing home is left out";
}

// ---- Periods ----------------------------------------------------------------------------------

TEST(PeriodRange, StartsAtTheShiftTheDaySixMidnightsBackOrTheBeginning) {
    // Shift starts and midnights are local time, and no fixture sets the zone for this test.
    UseUtc();
    // A shift begins at its very first moment: 14:00:00 belongs to the new one, 13:59:59 still to
    // that of 06:00. Before 06:00 the shift is the one that began at 22:00 the evening before,
    // At(-2, 0). A week is today and the six days before it, seven calendar days.
    const struct {
        Period period;
        int64_t now, from;
    } kCases[] = {
        {Period::Shift, At(15, 30), At(14, 0)},
        {Period::Shift, At(14, 0), At(14, 0)},
        {Period::Shift, At(13, 59, 59), At(6, 0)},
        {Period::Shift, At(5, 59, 59), At(-2, 0)},
        {Period::Today, At(15, 30), At(0, 0)},
        {Period::Today, At(0, 0), At(0, 0)},
        {Period::Week, At(15, 30), At(0, 0) - 6 * 24 * kHourUs},
        {Period::All, At(15, 30), INT64_MIN},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(events::PeriodName(c.period)) + " at " +
                     events::LocalTimeText(c.now));
        // Periods are half-open, so the end is one microsecond past now; an event stamped at this
        // very moment would otherwise be left out.
        const events::TimeRange r = events::PeriodRange(c.period, c.now, eventlog::kDefaultShiftStarts);
        EXPECT_EQ(r.fromUs, c.from);
        EXPECT_EQ(r.toUs, c.now + 1) << "now is inside";
    }
}

TEST(AlarmColour, OnlyRaisedAlarmsAreListedInIt) {
    using eventlog::EventKind;
    // Kind, action and detail count together. "stopped" is an alarm for the press but not for
    // measuring, and a banner shown is one only when its text names an alarm.
    struct Case {
        EventKind kind;
        const char* action;
        const char* detail;
        bool raised;
    } cases[] = {
        {EventKind::Banner, "shown", "Over Spec", true},
        {EventKind::Banner, "shown", "In Spec", false},
        {EventKind::Banner, "gone", "Over Spec", false},
        {EventKind::SensorGap, "bad", "", true},
        {EventKind::SensorGap, "good", "", false},
        {EventKind::PressStopped, "stopped", "", true},
        {EventKind::AlarmOutput, "low", "", true},
        {EventKind::AlarmOutput, "high", "", false},
        {EventKind::Measuring, "stopped", "", false},
    };
    for (const Case& c : cases) {
        eventlog::Event e;
        e.kind = c.kind;
        e.action = c.action;
        e.detail = c.detail;
        EXPECT_EQ(events::IsAlarmRaised(e), c.raised) << c.action << " " << c.detail;
    }
}

TEST(KindGroups, EveryKindInExactlyOneGroup) {
    uint32_t seen = 0;
    // Passes one group at a time as a bit and gets back the bits of its kinds. Groups of 0b011 and
    // 0b100 would cover three kinds, whose full mask is (1 << 3) - 1 = 7.
    for (int g = 0; g < events::kKindGroups; ++g) {
        const uint32_t mask = events::KindMask(1u << g);
        EXPECT_NE(mask, 0u) << events::KindGroupName(static_cast<events::KindGroup>(g));
        // Checked before the mask is added to seen, or each group would overlap with itself.
        EXPECT_EQ(seen & mask, 0u);
        seen |= mask;
    }
    // A new kind that is put in no group leaves its bit unset here. The 32-bit mask holds for
    // fewer than 32 kinds.
    EXPECT_EQ(seen, (1u << eventlog::kEventKinds) - 1);
}

// ---- No log, a damaged log --------------------------------------------------------------------

TEST_F(EventsTest, SaysWhyWhenTheLogIsOffMissingOrDamaged) {
    const fs::path damaged = root_.path() / "damaged.db";
    // The unnamed stream closes at the end of the statement, so the bytes are in the file before
    // the window opens it.
    std::ofstream(damaged) << std::string(4096, 'x');
    const struct {
        const char* name;
        std::string path;
        const char* says;
    } kCases[] = {
        {"off", "", "The event log is switched off"},
        {"missing", (root_.path() / "none.db").string(), "There is no event log yet"},
        {"damaged", damaged.string(), "The event log cannot be read (file is not a database)."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CEventsDlg& w = Open({c.path, eventlog::kDefaultShiftStarts, kMonitorStartUs});
        EXPECT_EQ(w.Shown().problem.rfind(c.says, 0), 0u) << w.Shown().problem;
        // Without a log there is nothing to export or to filter, but Close must still work, since
        // the tap further down uses it to leave.
        EXPECT_FALSE(w.GetDlgItem(IDC_EVENTS_EXPORT)->IsWindowEnabled());
        EXPECT_FALSE(w.GetDlgItem(IDC_EVENTS_TODAY)->IsWindowEnabled());
        EXPECT_TRUE(w.GetDlgItem(IDCANCEL)->IsWindowEnabled());
        // Compared as a std::string, because == on two char pointers would compare addresses.
        if (std::string(c.name) == "damaged") {
            EXPECT_TRUE(ui::test::SaveScreen("events-damaged.png"));
        }
        ASSERT_TRUE(ui::test::TapControl(IDCANCEL));
        ui::test::Pump();
        EXPECT_EQ(OpenEventsWindow(), nullptr);
    }
}

// ---- Closing ------------------------------------------------------------------------------------

TEST_F(EventsWindow, CloseEscapeAndTheCloseBoxEndIt) {
    // The lambdas capture nothing, so they fit plain function pointers. An ASSERT inside one
    // returns from the lambda alone; the loop goes on to its own check that the window is gone.
    const struct {
        const char* name;
        void (*act)();
    } kWays[] = {
        {"Close", [] { ASSERT_TRUE(ui::test::TapControl(IDCANCEL)); }},
        {"Escape", [] { ui::test::PressKey(VK_ESCAPE); }},
        {"Enter does nothing, then Escape", [] {
             ui::test::PressKey(VK_RETURN);
             // Lets Enter be handled first; checked earlier, the window would still be there
             // whatever Enter does.
             ui::test::Pump();
             ASSERT_NE(OpenEventsWindow(), nullptr);
             ui::test::PressKey(VK_ESCAPE);
         }},
        {"close box", [] { ui::test::ClickAt(ui::test::CloseBoxOf(*OpenEventsWindow())); }},
    };
    for (const auto& way : kWays) {
        SCOPED_TRACE(way.name);
        Open(Source());
        way.act();
        ui::test::Pump();
        EXPECT_EQ(OpenEventsWindow(), nullptr);
    }
}

// ---- How it looks -----------------------------------------------------------------------------

class EventsScreens : public testing::TestWithParam<gdi::Size> {};

TEST_P(EventsScreens, FullScreenWithTouchSizedControls) {
    const gdi::Size screen = GetParam();
    // The fixture needs the screen's size when it is constructed, so it is made here with the
    // test's parameter. TestBody is pure virtual in gtest and gets an empty body, and the using
    // lines make the protected helpers callable from outside.
    struct At : EventsTestAt {
        explicit At(gdi::Size s) : EventsTestAt(s) {}
        void TestBody() override {}
        using EventsTestAt::LogPath;
        using EventsTestAt::Open;
        using EventsTestAt::Source;
    } t(screen);
    WriteLog(t.LogPath(), MakeAfternoon());
    CEventsDlg& w = t.Open(t.Source());
    CRect outer;
    w.GetWindowRect(&outer);
    EXPECT_EQ(outer, (CRect{0, 0, screen.cx, screen.cy})) << "the whole screen, caption included";
    // The main window's buttons, on its client area (the screen less its caption and frame).
    const ButtonPlace mainButton =
        ButtonRowPlace(0, GetSystemMetrics(SM_CXFULLSCREEN) - 2 * GetSystemMetrics(SM_CXDLGFRAME),
                       GetSystemMetrics(SM_CYFULLSCREEN));
    // The measure for touch is the main window's own button on the same screen, so the two windows
    // stay alike when the layout changes.
    const int minW = mainButton.width, minH = mainButton.height;
    for (int id : {IDC_EVENTS_SHIFT, IDC_EVENTS_TODAY, IDC_EVENTS_WEEK, IDC_EVENTS_ALL,
                   IDC_EVENTS_ALARMS, IDC_EVENTS_MACHINE, IDC_EVENTS_OPERATOR, IDC_EVENTS_LOG,
                   IDC_EVENTS_NEWER, IDC_EVENTS_OLDER, IDC_EVENTS_EXPORT, IDCANCEL}) {
        CRect r;
        w.GetDlgItem(id)->GetWindowRect(&r);
        EXPECT_GE(r.Width(), minW) << id;
        EXPECT_GE(r.Height(), minH) << id;
        EXPECT_TRUE(w.GetDlgItem(id)->IsWindowVisible()) << id;
    }
    // The page is on the monitor's background, the counters and the list on its panel colour.
    const gdi::Surface shot = ui::CaptureScreen();
    // A point just inside the page's corner, clear of the controls. It is turned into screen
    // coordinates because the picture is of the whole screen.
    CPoint corner{2, 2};
    w.ClientToScreen(&corner);
    EXPECT_EQ(shot.Pixel(corner.x, corner.y), colBackground);
    std::ostringstream name;
    // The size is in the name so that the run for one screen does not overwrite the picture of the
    // other.
    name << "events-" << screen.cx << "x" << screen.cy << ".png";
    EXPECT_TRUE(ui::test::SaveScreen(name.str()));
    ASSERT_TRUE(ui::test::TapControl(IDC_EVENTS_EXPORT));
    ui::test::Pump();
    for (int id : {IDC_EVENTS_SHIFT, IDC_EVENTS_ALL, IDOK, IDCANCEL}) {
        CRect r;
        // Looked up through the driver and not through w, because the window has controls with
        // these ids too and the dialog's are meant.
        ui::test::Control(id)->GetWindowRect(&r);
        EXPECT_GE(r.Width(), minW) << "export " << id;
        EXPECT_GE(r.Height(), minH) << "export " << id;
    }
    std::ostringstream exportName;
    exportName << "events-export-" << screen.cx << "x" << screen.cy << ".png";
    EXPECT_TRUE(ui::test::SaveScreen(exportName.str()));
    // Leaves the dialog without exporting; it has to go first, as the window behind it is disabled
    // while it is open.
    ui::test::PressKey(VK_ESCAPE);
    ui::test::Pump();
    // gtest runs TearDown for the test it started and not for the local fixture, so the window is
    // closed by hand before t and its session end.
    w.SendMessage(WM_CLOSE);
    ui::test::Pump();
}

INSTANTIATE_TEST_SUITE_P(Screens, EventsScreens,
                         testing::Values(gdi::Size{1024, 768}, gdi::Size{1920, 1080}),
                         [](const auto& row) {
                             // Names the runs 1024x768 and 1920x1080; gtest takes only letters,
                             // digits and underscores in such a name.
                             return std::to_string(row.param.cx) + "x" +
                                    std::to_string(row.param.cy);
                         });

}  // namespace
}  // namespace events_test
