// Saving and opening on the running monitor: the whole program in the offscreen backend, the
// simulated board in virtual time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "acquisition/run_state.h"
#include "app/main_dialog.h"
#include "database/measurement_file.h"
#include "database/records.h"
#include "eventlog/event_log.h"
#include "eventlog/log_store.h"
#include "layout/screen_layout.h"
#include "platform/daq/device.h"
#include "platform/os/paths.h"
#include "platform/ui/app.h"
#include "platform/ui/test_driver.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "tests/app/monitor_fixture.h"
#include "tests/support/driving.h"
#include "tests/support/scratch_root.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ActiveDialog;
using testsupport::Retype;
using ui::test::Script;

// Takes one measurement through its whole life on the running monitor: it is saved under a new
// plant, line and bodymaker, opened for review, given another limit there and closed again. One
// script does all of it inside a single DoModal, and its steps copy dialog IDs, counters and the
// file's bytes into locals. The checks follow after the monitor has closed and compare the file
// before and after the change, the live state and the event log. The order of the steps matters,
// since each one works on the dialog that the step before it left on top.
std::vector<uint8_t> Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SavedMeasurements : public apptest::MonitorTest {};

TEST_F(SavedMeasurements, SaveIntoANewBodymakerThenOpenReviewAndChangeItsSettings) {
    CMainDlg dlg;
    // Fixed starting settings, so that the later comparisons with Settings::Defaults() hold.
    dlg.settingsOverride = Settings::Defaults();
    const fs::path bodymaker = root_.path() / "Corvane" / "Data Files" / "North" / "L1" / "BM1";
    uint32_t strokesAtSave = 0;
    std::vector<int> dialogs;
    fs::path file;
    std::vector<uint8_t> before, after;
    OpenedMeasurement reviewed;
    int32_t topInReview = 0;
    // The expected value is 0, so the start value must differ from it to show that the step has
    // run.
    uint32_t historyAfterClose = 99;
    int32_t liveTopAfterClose = 0;

    Script s;
    // Twenty seconds of virtual time let the simulated board build up the strokes that are saved;
    // more than 50 are required below.
    s.Wait(20'000).Click(IDC_OPEN_SAVE).Do([&] { dialogs.push_back(ActiveDialog()); });
    s.Click(IDC_DATABASE_SETUP).Do([&] { dialogs.push_back(ActiveDialog()); });
    Retype(s, IDC_PLANT_NAME, "North").Click(IDC_ADD_PLANT);
    Retype(s, IDC_LINE_NAME, "L1").Click(IDC_ADD_LINE);
    // From 1 to 1 adds a single bodymaker, BM1, which is the last folder in the expected path.
    Retype(s, IDC_FROM_NUMBER, "1");
    Retype(s, IDC_TO_NUMBER, "1").Click(IDC_ADD_BODYMAKERS).Click(IDOK);
    s.Click(IDC_SAVE).Do([&] {
        dialogs.push_back(ActiveDialog());
        // Read while the Save dialog is up but before OK. The file must hold exactly this many
        // strokes, so none may be added in between.
        strokesAtSave = strokeHistory.writeIndex;
    });
    s.Click(IDOK).Do([&] {
        dialogs.push_back(ActiveDialog());
        // The folder was made in this run and holds just the file saved, so the loop finds that
        // one.
        for (const auto& e : fs::directory_iterator(bodymaker)) file = e.path();
        before = Bytes(file);
    });
    // Open it: the review shows the file.
    s.Wait(2000).Click(IDC_OPEN_SAVE).Click(IDC_OPEN).Click(IDOK).Do([&] {
        dialogs.push_back(ActiveDialog());
        // Copied while the review is open, because leaving it starts a fresh measurement.
        reviewed = openedMeasurement;
        EXPECT_TRUE(ui::test::SaveScreen("monitor-review.png"));
    });
    s.Click(IDC_REVIEW_SETUP).Do([&] { dialogs.push_back(ActiveDialog()); });
    Retype(s, IDC_SPEC_TOP, "45").Click(IDOK).Do([&] {
        // During the review the global settings hold the values of the opened file. They are read
        // here, and again after closing, to show that the live ones return.
        topInReview = settings.specTopLimit;
        after = Bytes(file);
        EXPECT_TRUE(ui::test::SaveScreen("monitor-review-after-setup.png"));
    });
    s.Click(IDCANCEL).Do([&] {
        dialogs.push_back(ActiveDialog());
        historyAfterClose = strokeHistory.writeIndex;
        liveTopAfterClose = settings.specTopLimit;
    });
    s.Wait(500).Do([&] { ui::test::ClickAt(ui::test::CloseBoxOf(dlg)); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);

    EXPECT_EQ(dialogs, (std::vector<int>{IDD_OPEN_SAVE, IDD_DATABASE_SETUP, IDD_SAVE, IDD_MAIN,
                                         IDD_REVIEW, IDD_SETUP, IDD_MAIN}));
    ASSERT_GT(strokesAtSave, 50u);
    EXPECT_EQ(file.filename().string().substr(0, 4), "BM1 ");
    // Four counted texts ("North", "L1", "BM1", an 18-character date, each with its zero),
    // the count, two arrays of four-byte values and the tail.
    EXPECT_EQ(before.size(), 16 + 6 + 3 + 4 + 19 + 4 + 8 * size_t{strokesAtSave} +
                                 MEASUREMENT_TAIL_SIZE);

    EXPECT_EQ(reviewed.plant, "North");
    EXPECT_EQ(reviewed.line, "L1");
    EXPECT_EQ(reviewed.bodymaker, "BM1");
    EXPECT_EQ(reviewed.strokeCount, strokesAtSave);
    EXPECT_GT(reviewed.speedCount, 0u);

    EXPECT_EQ(topInReview, 45);
    // The sizes must agree first, because the offset computed from one buffer is used on the other
    // as well.
    ASSERT_EQ(after.size(), before.size());
    const size_t tail = after.size() - CHART_SETTINGS_SIZE;
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + static_cast<long>(tail), after.begin()))
        << "only the last 24 bytes change";
    // The limit is decoded from the bytes on disk, so the change reached the file and not only the
    // settings in memory.
    EXPECT_EQ(DecodeMeasurement(after)->chart.specTopLimit, 45);

    EXPECT_EQ(historyAfterClose, 0u) << "a fresh measurement starts";
    EXPECT_EQ(liveTopAfterClose, Settings::Defaults().specTopLimit) << "the live settings are back";

    // The event log has the save, the opening and the review's change, with the file's name.
    ASSERT_TRUE(eventlog::Flush());
    eventlog::StoreError error;
    auto store = eventlog::Store::Open(os::MapPath(eventlog::kLogFile),
                                       eventlog::Store::Access::ReadOnly, &error);
    ASSERT_TRUE(store) << error.text;
    std::vector<std::string> logged;
    // Other kinds of event are left out. Those kept come newest first, so inserting at the front
    // puts them in order of time.
    for (const eventlog::Event& e : store->Events({}))
        if (e.kind == eventlog::EventKind::Measurements || e.kind == eventlog::EventKind::Setting)
            logged.insert(logged.begin(), e.action + ": " + e.detail);
    const std::string name = file.filename().string();
    ASSERT_EQ(logged.size(), 3u) << testing::PrintToString(logged);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(logged[0].rfind("saved: ", 0), 0u) << logged[0];
    EXPECT_TRUE(logged[0].ends_with(name)) << logged[0];
    EXPECT_EQ(logged[1].rfind("opened: ", 0), 0u) << logged[1];
    EXPECT_TRUE(logged[1].ends_with(name)) << logged[1];
    EXPECT_EQ(logged[2], "changed: spec top limit: " + std::to_string(Settings::Defaults().specTopLimit) +
                             " thou -> 45 thou (review)");
}

}  // namespace
