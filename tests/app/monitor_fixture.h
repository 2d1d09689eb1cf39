// The whole program in the offscreen backend on a W x H screen (1024 x 768 unless told), the
// simulated board in virtual time, every record at its start value and a scratch drive.
#pragma once

#include <gtest/gtest.h>

#include "acquisition/run_state.h"
#include "app/pin.h"
#include "app/process_records.h"
#include "database/records.h"
#include "platform/daq/device.h"
#include "platform/os/clock.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/app.h"
#include "platform/ui/test_driver.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "tests/support/scratch_root.h"

namespace apptest {

// Ends the main window from the top: a dialog still open gets its close box first, again every
// 100 ms, then the run loop is stopped and the main window ends with `result`.
inline void EndMonitor(CDialog& main, int result = IDCANCEL, int triesLeft = 20) {
    CWnd* top = ui::test::ActiveWindow();
    if (top != nullptr && top != &main && triesLeft > 0) {
        top->PostMessage(WM_CLOSE);
        ui::ScheduleAtUs(os::Clock::NowUs() + 100'000,
                         [&main, result, triesLeft] { EndMonitor(main, result, triesLeft - 1); });
        return;
    }
    runState.stopRequested = true;
    main.EndDialog(result);
}

template <int W, int H>
class MonitorTestAt : public ::testing::Test {
protected:
    void SetUp() override {
        daq::ResetBoardZero();
        ResetProcessRecords();
        RegisterResources();
    }
    void TearDown() override { daq::ResetBoardZero(); }

    testsupport::ScratchRoot root_;
    ui::test::Session session_{{W, H}};
    CWinApp app_{"monitor-test"};
};

using MonitorTest = MonitorTestAt<1024, 768>;

}  // namespace apptest
