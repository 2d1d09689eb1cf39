// The whole program in the offscreen backend on a W x H screen (1024 x 768 unless told), the
// simulated board in virtual time, every record at its start value and a scratch drive.
#pragma once

#include <gtest/gtest.h>

#include "acquisition/run_state.h"
#include "app/pin.h"
#include "database/records.h"
#include "platform/daq/device.h"
#include "platform/ui/app.h"
#include "platform/ui/test_driver.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "tests/support/scratch_root.h"

namespace apptest {

template <int W, int H>
class MonitorTestAt : public ::testing::Test {
protected:
    void SetUp() override {
        daq::ResetBoardZero();
        ResetEngineRecords();
        ResetDatabaseRecords();
        ResetPinAttempts();
        RegisterResources();
        reviewMode = false;
    }
    void TearDown() override { daq::ResetBoardZero(); }

    testsupport::ScratchRoot root_;
    ui::test::Session session_{{W, H}};
    CWinApp app_{"monitor-test"};
};

using MonitorTest = MonitorTestAt<1024, 768>;

}  // namespace apptest
