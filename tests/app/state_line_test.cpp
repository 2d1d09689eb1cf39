// The machine's state line, moved by what the engine really does on the simulated board: strokes,
// a stopped press, a guarded dialog, a missing board, a scan that ends, a board that delivers
// nothing; and a guarded dialog left untouched that cancels itself.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/machine_state.h"
#include "acquisition/run_state.h"
#include "app/main_dialog.h"
#include "display/state_line.h"
#include "eventlog/event_log.h"
#include "platform/daq/device.h"
#include "platform/os/clock.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/system.h"
#include "platform/ui/test_driver.h"
#include "plant/publisher.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "tests/app/monitor_fixture.h"
#include "tests/support/driving.h"

namespace {

// The state line's box as the screen shows it, in the main window's client coordinates.
gdi::Color LineColour(CWnd& w) {
    const gdi::Rect r = StateLineRect();
    CPoint p{r.left + 3, r.top + 3};
    w.ClientToScreen(&p);
    return ui::CaptureScreen().Pixel(p.x, p.y);
}

void End(CMainDlg& dlg) { apptest::EndMonitor(dlg); }

// A loopback port that nothing listens on: the kernel's free one, let go again.
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

struct Seen {
    MachineState state;
    std::string detail;
    gdi::Color colour;
};

class StateLineTest : public apptest::MonitorTest {
protected:
    // The board configuration file, read again as at the program's start.
    void Board(const std::string& text) {
        root_.Write(root_.BoardConfigFile(), text);
        daq::ResetBoardZero();
    }
    // Looks at the line every `stepMs` for `forMs` and keeps each state when it changes.
    void Watch(ui::test::Script& script, CMainDlg& dlg, int64_t forMs, int64_t stepMs = 100) {
        for (int64_t t = 0; t < forMs; t += stepMs) {
            script.Wait(stepMs).Do([this, &dlg] {
                const StateLineText text = MakeStateLineText(machineStatus);
                if (seen_.empty() || seen_.back().state != text.state)
                    seen_.push_back({text.state, text.detail, LineColour(dlg)});
            });
        }
    }
    std::vector<MachineState> States() const {
        std::vector<MachineState> states;
        for (const Seen& s : seen_) states.push_back(s.state);
        return states;
    }
    std::vector<Seen> seen_;
};

TEST_F(StateLineTest, MeasuringThenThePressStopsAndRunsAgain) {
    Board("board = simulator\nscenario = stops\n");
    CMainDlg dlg;
    ui::test::Script script;
    Watch(script, dlg, 40'000);
    script.Do([&] { End(dlg); });
    dlg.DoModal();
    const std::vector<MachineState> states = States();
    ASSERT_GE(states.size(), 4u);
    EXPECT_EQ(states[0], MachineState::Measuring);
    EXPECT_EQ(states[1], MachineState::PressStopped);
    EXPECT_EQ(states[2], MachineState::Measuring);
    EXPECT_EQ(states[3], MachineState::PressStopped);
    for (const Seen& s : seen_) EXPECT_EQ(s.colour, StateLineColor(s.state)) << s.detail;
    EXPECT_NE(seen_[2].detail.find(" strokes since start, last at "), std::string::npos)
        << seen_[2].detail;
    // The press stopped at its last stroke, which the line names.
    EXPECT_EQ(seen_[1].detail.rfind("since ", 0), 0u) << seen_[1].detail;
    EXPECT_GT(machineStatus.strokes, 100);
}

TEST_F(StateLineTest, AGuardedDialogSuspendsProtectionUntilItCloses) {
    Settings s = Settings::Defaults();
    s.protectionEnabled = 1;
    CMainDlg dlg;
    dlg.settingsOverride = s;
    ui::test::Script script;
    Watch(script, dlg, 3'000);
    script.Click(IDC_SETUP).Wait(200).Click(IDC_SETUP);
    Watch(script, dlg, 2'000);
    script.Click(IDCANCEL);
    Watch(script, dlg, 3'000);
    script.Do([&] { End(dlg); });
    dlg.DoModal();
    EXPECT_EQ(States(), (std::vector<MachineState>{MachineState::Measuring,
                                                   MachineState::ProtectionSuspended,
                                                   MachineState::Measuring}));
    for (const Seen& seen : seen_) EXPECT_EQ(seen.colour, StateLineColor(seen.state));
}

TEST_F(StateLineTest, AMissingBoardSaysWhyAndResetTriesAgainWithoutARestart) {
    Board("board = simulator\nscenario = steady\nspeed = 300\n");  // an unknown key
    CMainDlg dlg;
    std::string dialogFile, dialogProblem;
    ui::test::Script script;
    script.Wait(100).Do([&] {
        ASSERT_EQ(testsupport::ActiveDialog(), IDD_HARDWARE);
        dialogFile = ui::test::ActiveWindow()->GetDlgItem(IDC_HARDWARE_FILE)->WindowText();
        dialogProblem =
            ui::test::ActiveWindow()->GetDlgItem(IDC_HARDWARE_PROBLEM)->WindowText();
        EXPECT_TRUE(ui::test::SaveScreen("hardware-not-detected-reason.png"));
    });
    script.Click(IDCANCEL);
    Watch(script, dlg, 1'000);
    script.Do([&] {
        EXPECT_TRUE(ui::test::SaveScreen("state-not-measuring.png"));
        EXPECT_TRUE(dlg.GetDlgItem(IDC_RESET_BOARD)->IsWindowVisible());
    });
    script.Do([&] { root_.Write(root_.BoardConfigFile(), "board = simulator\n"); })
        .Click(IDC_RESET_BOARD);
    Watch(script, dlg, 5'000);
    script.Do([&] {
        EXPECT_FALSE(dlg.GetDlgItem(IDC_RESET_BOARD)->IsWindowVisible());
        End(dlg);
    });
    dlg.DoModal();
    EXPECT_EQ(dialogFile, "Board configuration: " + root_.BoardConfigFile().string());
    EXPECT_EQ(dialogProblem, "The file cannot be used: Line 3: unknown key \"speed\".");
    EXPECT_EQ(States(), (std::vector<MachineState>{MachineState::NotMeasuring,
                                                   MachineState::Measuring}));
    EXPECT_EQ(seen_[0].detail, "configuration error: CB.CFG line 3: unknown key \"speed\"");
    EXPECT_GT(machineStatus.strokes, 10) << "measuring again after Reset";
}

TEST_F(StateLineTest, AScanThatEndsOrDeliversNothingIsNotMeasuring) {
    // Two seconds of a resting sensor, played once: then the scan ends.
    std::vector<uint16_t> codes(20'000, 39'321);
    const std::string recording = (root_.path() / "rest.u16").string();
    std::ofstream(recording, std::ios::binary)
        .write(reinterpret_cast<const char*>(codes.data()),
               static_cast<std::streamsize>(codes.size() * 2));
    Board("board = replay\nfile = " + recording + "\n");
    {
        CMainDlg dlg;
        ui::test::Script script;
        Watch(script, dlg, 4'000);
        bool resetShown = false;
        script.Do([&] {
            resetShown = dlg.GetDlgItem(IDC_RESET_BOARD)->IsWindowVisible();
            EXPECT_TRUE(ui::test::SaveScreen("state-scan-stopped.png"));
            End(dlg);
        });
        dlg.DoModal();
        ASSERT_EQ(States().back(), MachineState::NotMeasuring);
        EXPECT_EQ(seen_.back().detail, "the board's scan stopped; press Reset to try again");
        EXPECT_TRUE(resetShown);
    }
    seen_.clear();
    Board("board = simulator\nscenario = steady\n");
    daq::BoardZero().Inject(daq::Fault::Mute);
    CMainDlg dlg;
    ui::test::Script script;
    Watch(script, dlg, 2'000);
    script.Do([] { daq::BoardZero().Clear(daq::Fault::Mute); });
    Watch(script, dlg, 3'000);
    script.Do([&] { End(dlg); });
    dlg.DoModal();
    EXPECT_EQ(States(), (std::vector<MachineState>{MachineState::NotMeasuring,
                                                   MachineState::Measuring}));
}

// In lock mode a guarded dialog cancels itself after the configured time without a touch, from
// the top down; a touch starts the time again.
TEST_F(StateLineTest, AnUntouchedGuardedDialogCancelsItself) {
    Settings s = Settings::Defaults();
    s.protectionEnabled = 1;
    MonitorConfig config;
    config.lock = true;
    config.dialogTimeoutMinutes = 2;
    CMainDlg dlg;
    dlg.settingsOverride = s;
    dlg.configOverride = config;
    std::vector<int> open;
    const auto look = [&] { open.push_back(testsupport::ActiveDialog()); };
    ui::test::Script()
        .Wait(2'000).Click(IDC_SETUP).Wait(200).Click(IDC_SETUP)
        .Wait(100'000).Do(look)                     // 100 s untouched: still open
        .Do([] { ui::test::ClickAt({5, 5}); })      // a touch outside any control
        .Wait(100'000).Do(look)                     // 100 s after the touch: still open
        .Wait(25'000).Do(look)                      // 125 s after it: cancelled
        .Do([&] { End(dlg); });
    dlg.DoModal();
    EXPECT_EQ(open, (std::vector<int>{IDD_SETUP, IDD_SETUP, IDD_MAIN}));
    EXPECT_EQ(machineStatus.suspendedDepth, 0);
}

}  // namespace

namespace {

// A monitor.cfg that cannot be used is refused whole: the monitor runs unlocked with the
// defaults and its state line names the file, the line and the reason.
TEST_F(StateLineTest, ARefusedMonitorConfigIsOnTheLineAndTheDefaultsRule) {
    root_.Write(root_.MonitorConfigFile(), "lock = on\nlok = on\n");
    CMainDlg dlg;
    std::string detail;
    ui::test::Script().Wait(3'000).Do([&] {
        detail = MakeStateLineText(machineStatus).detail;
        EXPECT_TRUE(ui::test::SaveScreen("state-config-refused.png"));
        ui::test::PressKey(VK_RETURN);  // unlocked: Enter ends the monitor
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(dlg.Config().lock);
    EXPECT_EQ(machineStatus.configProblem, "monitor.cfg line 2: unknown key \"lok\"");
    EXPECT_NE(detail.find(machineStatus.configProblem), std::string::npos) << detail;
}

// Each state as the screen shows it, at the two screen sizes the user guide shows.
// The event log that cannot be written is on the line while it cannot, and measuring goes on.
TEST_F(StateLineTest, AnEventLogThatCannotBeWrittenIsOnTheLineUntilItCan) {
    // A folder where the database should be: nothing can be opened there.
    const std::filesystem::path db = root_.path() / "Corvane" / "overtravel.db";
    std::filesystem::create_directories(db / "in the way");
    MonitorConfig config;
    config.log.retryIntervalMs = 20;
    CMainDlg dlg;
    dlg.configOverride = config;
    std::string whileBlocked, afterwards;
    int64_t strokesWhileBlocked = 0;
    ui::test::Script()
        .Wait(5'000).Do([&] {
            whileBlocked = MakeStateLineText(machineStatus).detail;
            strokesWhileBlocked = machineStatus.strokes;
            EXPECT_TRUE(ui::test::SaveScreen("state-log-not-written.png"));
            std::filesystem::remove_all(db);
            // The writer retries in real time: wait for it, ten seconds at most.
            for (int i = 0; i < 1000 && !eventlog::CurrentHealth().writing; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        })
        .Wait(1'000).Do([&] {
            afterwards = MakeStateLineText(machineStatus).detail;
            apptest::EndMonitor(dlg);
        });
    dlg.DoModal();
    EXPECT_NE(whileBlocked.find("[event log not written: "), std::string::npos) << whileBlocked;
    EXPECT_GT(strokesWhileBlocked, 10) << "measuring went on";
    EXPECT_EQ(afterwards.find("event log"), std::string::npos) << afterwards;
    EXPECT_TRUE(std::filesystem::is_regular_file(db)) << "the log was written once it could be";
}

// The plant's broker is named at the line's end: here one that nothing answers for.
TEST_F(StateLineTest, TheBrokersLinkIsOnTheLine) {
    plant::Config broker;
    broker.host = "127.0.0.1";
    broker.port = ClosedPort();
    broker.unencrypted = true;
    broker.plant = "North";
    broker.line = "L1";
    broker.bodymaker = "BM1";
    MonitorConfig config;
    config.plant = broker;
    std::string detail;
    {
        CMainDlg dlg;
        dlg.configOverride = config;
        ui::test::Script()
            .Wait(2'000).Do([&] {
                // The publisher tries in real time: wait for its first refusal, ten seconds at
                // most.
                for (int i = 0; i < 1000 && !plant::CurrentLink().text.starts_with("broker: retrying");
                     ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            })
            .Wait(1'000).Do([&] {
                detail = MakeStateLineText(machineStatus).detail;
                EXPECT_TRUE(ui::test::SaveScreen("state-broker-retrying.png"));
                apptest::EndMonitor(dlg);
            });
        dlg.DoModal();
    }
    EXPECT_TRUE(detail.ends_with("   [broker: retrying (Connection refused), unencrypted]")) << detail;
    EXPECT_FALSE(plant::IsRunning()) << "the publisher ends with the window";
}

template <int W, int H>
class StateLinePictures : public apptest::MonitorTestAt<W, H> {
protected:
    void Shoot() {
        std::string size = "-";
        size.append(std::to_string(W)).append("x").append(std::to_string(H)).append(".png");
        this->root_.Write(this->root_.BoardConfigFile(), "board = simulator\nscenario = stops\n");
        daq::ResetBoardZero();
        std::vector<MachineState> shot;
        const auto look = [&] {
            const MachineState state = CurrentMachineState();
            if (std::find(shot.begin(), shot.end(), state) != shot.end()) return;
            if (state == MachineState::Measuring && machineStatus.strokes < 20) return;
            shot.push_back(state);
            std::string name = "state-other";
            if (state == MachineState::Measuring) name = "state-measuring";
            if (state == MachineState::PressStopped) name = "state-press-stopped";
            name.append(size);
            EXPECT_TRUE(ui::test::SaveScreen(name));
        };
        {
            CMainDlg dlg;
            ui::test::Script script;
            for (int i = 0; i < 300; ++i) script.Wait(100).Do(look);
            script.Click(IDC_SETUP).Wait(300).Do([&] {
                EXPECT_TRUE(
                    ui::test::SaveScreen(std::string("state-protection-suspended").append(size)));
            });
            script.Do([&] { apptest::EndMonitor(dlg); });
            dlg.DoModal();
        }
        EXPECT_EQ(shot, (std::vector<MachineState>{MachineState::Measuring,
                                                   MachineState::PressStopped}));
        this->root_.Write(this->root_.BoardConfigFile(), "board = none\n");
        daq::ResetBoardZero();
        CMainDlg dlg;
        ui::test::Script().Wait(100).Click(IDCANCEL).Wait(500).Do([&] {
            EXPECT_TRUE(ui::test::SaveScreen(std::string("state-not-measuring").append(size)));
            apptest::EndMonitor(dlg);
        });
        dlg.DoModal();
        EXPECT_EQ(CurrentMachineState(), MachineState::NotMeasuring);
    }
};

using StateLinePictures1024x768 = StateLinePictures<1024, 768>;
using StateLinePictures1920x1080 = StateLinePictures<1920, 1080>;
TEST_F(StateLinePictures1024x768, EachState) { Shoot(); }
TEST_F(StateLinePictures1920x1080, EachState) { Shoot(); }

}  // namespace
