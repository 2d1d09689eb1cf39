// What the operator's actions on the running monitor put into the event log: the monitor's
// start and end, the guarded dialogs and the protection they suspend, Setup's changes with
// their old and new values, and the deletions.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "app/main_dialog.h"
#include "eventlog/event_log.h"
#include "eventlog/log_store.h"
#include "platform/os/paths.h"
#include "platform/os/priority.h"
#include "platform/ui/test_driver.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "tests/app/monitor_fixture.h"

namespace {

using ui::test::Script;

class LoggedActions : public apptest::MonitorTest {
protected:
    // "kind action detail" of each event, oldest first.
    static std::vector<std::string> LoggedEvents() {
        eventlog::StoreError error;
        auto store = eventlog::Store::Open(os::MapPath(eventlog::kLogFile),
                                           eventlog::Store::Access::ReadOnly, &error);
        EXPECT_TRUE(store) << error.text;
        std::vector<std::string> lines;
        if (!store) return lines;
        store->ForEachEvent(INT64_MIN, INT64_MAX, [&](const eventlog::Event& e) {
            std::string line = std::string(eventlog::KindName(e.kind)) + " " + e.action;
            if (!e.detail.empty()) line += " " + e.detail;
            lines.push_back(line);
            return true;
        }, &error);
        return lines;
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST_F(LoggedActions, DialogsProtectionSettingsAndDeletionsAreLoggedInOrder) {
    Settings start = Settings::Defaults();
    start.protectionEnabled = 1;
    const int32_t top = start.specTopLimit;
    {
        CMainDlg dlg;  // its end closes the log
        dlg.settingsOverride = start;
        Script()
            .Wait(10'000).Click(IDC_SETUP).Wait(300).Click(IDC_SETUP)  // press again
            .Wait(300).Click(IDC_SPEC_TOP_PLUS).Click(IDOK)
            .Wait(2'000).Click(IDC_DELETE_DATA).Wait(300).Click(IDC_DELETE_DATA)
            .Wait(300).Click(IDOK)  // Delete all
            .Wait(2'000).Do([&] { apptest::EndMonitor(dlg); });
        dlg.DoModal();
    }

    const std::vector<std::string> lines = LoggedEvents();
    const std::string change = "setting changed spec top limit: " + std::to_string(top) +
                               " thou -> " + std::to_string(top + 1) + " thou";
    const std::vector<std::string> inOrder = {
        "measuring monitor started", "protection armed", "measuring started",
        "dialog opened Setup", "protection suspended Setup", change, "dialog closed Setup",
        "dialog opened Delete Data", "protection suspended Delete Data",
        "measurements deleted all strokes", "dialog closed Delete Data",
        "measuring monitor ended"};
    auto at = lines.begin();
    for (const std::string& expected : inOrder) {
        at = std::find(at, lines.end(), expected);
        ASSERT_NE(at, lines.end()) << "\"" << expected << "\" missing or out of order in\n"
                                   << testing::PrintToString(lines);
    }
    EXPECT_TRUE(Has(lines, "protection disarmed"));
}

TEST_F(LoggedActions, WithTheLogSwitchedOffNothingIsWritten) {
    MonitorConfig config;
    config.logEnabled = false;
    CMainDlg dlg;
    dlg.configOverride = config;
    Script().Wait(3'000).Do([&] { apptest::EndMonitor(dlg); });
    dlg.DoModal();
    EXPECT_FALSE(std::filesystem::exists(os::MapPath(eventlog::kLogFile)));
}

// Where the system allows it the run loop goes ahead of other work; where it does not, the
// loop keeps its priority and the log says why.
TEST_F(LoggedActions, ARaisedPriorityIsTakenOrItsRefusalLogged) {
    const int before = os::ThreadNice();
    MonitorConfig config;
    config.raisedPriority = true;
    int during = before;
    {
        CMainDlg dlg;
        dlg.configOverride = config;
        Script().Wait(1'000).Do([&] {
            during = os::ThreadNice();
            apptest::EndMonitor(dlg);
        });
        dlg.DoModal();
    }
    ASSERT_TRUE(os::SetThreadNice(before).empty());  // raising it again is always allowed

    const std::vector<std::string> lines = LoggedEvents();
    const std::string refusal =
        "config priority refused nice " + std::to_string(kRaisedNice) + " refused: ";
    const bool refused = std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.starts_with(refusal);
    });
    if (refused) {
        EXPECT_EQ(during, before);
    } else {
        EXPECT_EQ(during, kRaisedNice) << testing::PrintToString(lines);
    }
}

}  // namespace
