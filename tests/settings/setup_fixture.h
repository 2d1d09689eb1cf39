// Dialog tests of the settings dialogs: an offscreen window system on the virtual clock, the
// templates registered, the records at their start values and a scratch folder for files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "acquisition/run_state.h"
#include "app/process_records.h"
#include "layout/screen_layout.h"
#include "platform/daq/device.h"
#include "platform/ui/app.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/ui.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "tests/support/driving.h"
#include "tests/support/scratch_root.h"

namespace setuptest {

class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterResources();
        ResetProcessRecords();
        daq::ResetBoardZero();
        settings = Settings::Defaults();
        ComputeScreenLayout(1024, 768);
    }
    void TearDown() override {
        reviewMode = false;
        daq::ResetBoardZero();
    }

    // The text of a control of the active window.
    static std::string Text(int id) {
        CWnd* c = ui::test::Control(id);
        return c ? c->WindowText() : "<none>";
    }
    static int ActiveDialog() { return testsupport::ActiveDialog(); }
    std::filesystem::path SetupFile() const { return root_.path() / "Corvane" / "setup.stp"; }
    static std::vector<uint8_t> Bytes(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    testsupport::ScratchRoot root_;
    ui::test::Session session_{{1024, 768}};
    CWinApp app_{"Corvane"};
};

using testsupport::Retype;

}  // namespace setuptest
