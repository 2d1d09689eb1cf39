// The measuring engine end to end: RunAcquisition on board 0 in virtual time, with a log in
// place of the screen and the window system headless.
#include "acquisition/run_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "acquisition/engine.h"
#include "app/process_records.h"
#include "acquisition/run_state.h"
#include "acquisition/screen_log.h"
#include "layout/screen_layout.h"
#include "platform/daq/device.h"
#include "platform/daq/simulator.h"
#include "platform/os/clock.h"
#include "platform/ui/app.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/wnd.h"
#include "settings/settings.h"
#include "tests/support/scratch_root.h"
#include "tests/support/param_name.h"

namespace {

// A stroke as the engine recorded it, with its peak as a sample number of the board's stream.
struct Recorded {
    uint64_t sample;
    float overtravel;
    int32_t speed;
};

class StreamLog : public ScreenLog {
public:
    std::vector<Recorded> strokes;
    std::vector<uint64_t> counts;  // samples delivered at each event

protected:
    void Record(const ScreenEvent& e) override {
        ScreenLog::Record(e);
        const uint64_t count = daq::BoardZero().SamplesWritten();
        counts.push_back(count);
        if (e.kind != ScreenEvent::Kind::Stroke) return;
        const auto newest = static_cast<int32_t>((count - 1) % RING_SIZE);
        strokes.push_back({count - 1 - RingOffset(newest, -e.b), e.value, e.a});
    }
};

class RunLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        daq::ResetBoardZero();
        ResetProcessRecords();
        settings = Settings::Defaults();
        ComputeScreenLayout(1024, 768);
        StartUpRecords();
        SetScreen(&log);
        SetObserver(&log);
        FirstPaint();
    }
    void TearDown() override {
        SetScreen(nullptr);
        SetObserver(nullptr);
        daq::ResetBoardZero();
    }

    // Board 0 simulates `scenario`; its planned strokes are kept by sample number.
    void Simulate(const char* scenario, uint64_t seed) {
        std::string error;
        auto sim = daq::Simulator::Create({scenario, seed, 2.6}, &error);
        ASSERT_TRUE(sim) << error;
        sim->OnStroke([this](const daq::PlannedStroke& s) { planned_[s.peakSample] = s; });
        daq::BoardZero().Reset(std::move(sim));
    }
    // Ends the run at a virtual instant, as the hidden STOP button does.
    static void StopAt(int64_t ms) {
        ui::test::At(ms, [] { runState.stopRequested = true; });
    }
    // Output writes as "bit=value" words in order.
    std::vector<std::string> Writes() const {
        std::vector<std::string> w;
        for (const ScreenEvent& e : log.Events())
            if (e.kind == ScreenEvent::Kind::Output)
                w.push_back(std::to_string(e.a) + "=" + std::to_string(e.b));
        return w;
    }

    testsupport::ScratchRoot root_;
    ui::test::Session session_;
    CWinApp app_{"run-loop-test"};
    StreamLog log;
    RunLoopState loop_;
    std::map<uint64_t, daq::PlannedStroke> planned_;
};

TEST_F(RunLoopTest, DemoStrokesMeasureWhatTheSimulatorSent) {
    settings.protectionEnabled = 1;
    Simulate("demo", 3);
    StopAt(200'000);
    EXPECT_EQ(RunAcquisition(nullptr, loop_), RunEnd::Stopped) << "seed 3";

    size_t spikes = 0, matched = 0, speeds = 0;
    for (const auto& [sample, p] : planned_) spikes += p.kind == daq::PlannedStroke::Kind::Spike;
    const Recorded* previous = nullptr;
    for (const Recorded& r : log.strokes) {
        auto it = planned_.find(r.sample);
        if (r.overtravel == 0) {  // a zero-overtravel record of vibration
            previous = nullptr;
            continue;
        }
        ASSERT_NE(it, planned_.end()) << "a stroke at sample " << r.sample << " was never sent";
        EXPECT_NEAR(r.overtravel, it->second.thou, 0.1) << "stroke at " << r.sample;
        ++matched;
        // The speed of two strokes in a row is exact; missed strokes are corrected.
        if (previous && r.speed != NO_SPEED && std::prev(it)->first == previous->sample) {
            EXPECT_EQ(r.speed, int32_t(600000 / (r.sample - previous->sample))) << r.sample;
            ++speeds;
        }
        previous = &r;
    }
    EXPECT_GT(matched, spikes * 95 / 100) << "most spikes are measured";
    EXPECT_GT(speeds, matched * 9 / 10);

    // Every stroke that raises an alarm drives the alarm output low, and only those. A stroke's
    // writes come in its own loop turn, with no sample delivered since.
    std::vector<bool> alarmAfterStroke;
    uint64_t strokeCount = 0;
    for (size_t i = 0; i < log.Events().size(); ++i) {
        const ScreenEvent& e = log.Events()[i];
        if (e.kind == ScreenEvent::Kind::Stroke) {
            alarmAfterStroke.push_back(false);
            strokeCount = log.counts[i];
        }
        if (e.kind == ScreenEvent::Kind::Output && e.a == ALARM_OUTPUT_BIT && e.b == 0 &&
            !alarmAfterStroke.empty() && log.counts[i] == strokeCount)
            alarmAfterStroke.back() = true;
    }
    float before = 10000;
    for (size_t i = 0; i < log.strokes.size(); ++i) {
        const float ot = log.strokes[i].overtravel;
        const bool limits = ot > static_cast<float>(settings.specTopLimit) ||
                            ot < static_cast<float>(settings.specLowLimit);
        if (limits) {
            EXPECT_TRUE(alarmAfterStroke[i]) << "stroke " << i << " of " << ot;
        } else if (ot - before <= static_cast<float>(settings.doubleDomeSensitivity)) {
            EXPECT_FALSE(alarmAfterStroke[i]) << "stroke " << i << " of " << ot;
        }
        before = ot;
    }
    std::map<std::pair<int32_t, int32_t>, int> banners;
    for (const ScreenEvent& e : log.Events())
        if (e.kind == ScreenEvent::Kind::Banner) ++banners[{e.a, e.b}];
    for (Banner b : {Banner::InSpec, Banner::OverSpec, Banner::UnderSpec, Banner::DoubleDome})
        EXPECT_GT((banners[{int32_t(b), 1}]), 0) << BannerName(b) << " was never shown";
    EXPECT_GT(log.Count(ScreenEvent::Kind::SensorGap), 1u);
}

TEST_F(RunLoopTest, StalledScanStartsTheBoardAgain) {
    Simulate("steady", 1);
    ui::test::At(5'000, [] { daq::BoardZero().Inject(daq::Fault::Stalled); });
    StopAt(10'000);
    EXPECT_EQ(RunAcquisition(nullptr, loop_), RunEnd::Stopped);
    const std::vector<std::string> start{"1=0", "0=1"};
    const std::vector<std::string> w = Writes();
    ASSERT_GE(w.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(w.begin(), w.begin() + 2), start);
    EXPECT_EQ(std::vector<std::string>(w.end() - 2, w.end()), start) << "a second start attempt";
    EXPECT_GT(log.strokes.size(), 40u) << "measuring goes on after the restart";
}

TEST_F(RunLoopTest, MissingBoardCancelledEndsMeasuringBlank) {
    daq::BoardZero().Reset(std::make_unique<daq::NoBoard>());
    std::string caption;
    ui::test::Script().Wait(100).Do([&] {
        if (CWnd* w = ui::test::ActiveWindow()) caption = w->WindowText();
        EXPECT_TRUE(ui::test::SaveScreen("hardware-not-detected.png"));
    }).Click(IDCANCEL);
    EXPECT_EQ(RunAcquisition(nullptr, loop_), RunEnd::NoBoard);
    EXPECT_EQ(caption, "Hardware not detected");
    EXPECT_EQ(log.Count(ScreenEvent::Kind::BlankForMissingBoard), 1u);
    EXPECT_TRUE(Writes().empty());
}

TEST_F(RunLoopTest, ResetReadsTheConfigurationAgainAndMeasuringStarts) {
    daq::BoardZero().Reset(std::make_unique<daq::NoBoard>());  // no file: reloading simulates
    std::vector<std::string> captions;
    auto caption = [&] {
        if (CWnd* w = ui::test::ActiveWindow()) captions.push_back(w->WindowText());
    };
    ui::test::Script().Wait(100).Do(caption).Click(IDOK).Wait(100).Do(caption).Click(IDOK);
    StopAt(5'000);
    EXPECT_EQ(RunAcquisition(nullptr, loop_), RunEnd::Stopped);
    const std::vector<std::string> expected{"Hardware not detected", "Please wait..."};
    EXPECT_EQ(captions, expected);
    EXPECT_FALSE(Writes().empty());
}

TEST_F(RunLoopTest, SignatureIsCapturedBeforeTheRingOverwritesTheLastStroke) {
    Simulate("stops", 2);  // the press stops after 8 s
    bool whileRunning = true;
    ui::test::At(7'000, [&] { whileRunning = runState.signatureAvailable; });
    StopAt(10'000);
    RunAcquisition(nullptr, loop_);
    EXPECT_FALSE(whileRunning) << "strokes follow each other: nothing to capture yet";
    EXPECT_TRUE(runState.signatureAvailable) << "captured before the ring came round";
    EXPECT_EQ(signatureBuffer.samples[500], runState.lastPeak);
    EXPECT_EQ(*std::max_element(signatureBuffer.samples, signatureBuffer.samples + 1001),
              runState.lastPeak);
}

// A repaint fills what a closed dialog uncovered, status strip included: the loop's full redraw
// draws the shown tiles again.
TEST_F(RunLoopTest, FullRedrawDrawsTheShownTilesAgain) {
    using Tile = std::pair<int32_t, int32_t>;
    auto tile = [](StatusSlot s, StatusTile t) { return Tile{int32_t(s), int32_t(t)}; };
    struct Case {
        const char* name;
        AlarmState alarms;
        std::vector<Tile> tiles;
    };
    AlarmState inSpec, everything, nothing;
    inSpec.inSpecShown = true;
    inSpec.sensorGapState = 0;
    everything.overSpecShown = everything.underSpecShown = everything.doubleDomeShown = true;
    everything.sensorGapState = 1;
    const Case kCases[] = {
        {"in spec, gap good", inSpec,
         {tile(StatusSlot::A, StatusTile::InSpec), tile(StatusSlot::D, StatusTile::SensorGapGood)}},
        {"every alarm, gap bad", everything,
         {tile(StatusSlot::A, StatusTile::OverSpec), tile(StatusSlot::B, StatusTile::UnderSpec),
          tile(StatusSlot::C, StatusTile::DoubleDome),
          tile(StatusSlot::D, StatusTile::SensorGapBad)}},
        {"nothing judged yet", nothing, {}},
    };
    for (const Case& c : kCases) {
        alarmState = c.alarms;
        log.Clear();
        RedrawEverything();
        std::vector<Tile> tiles;
        for (const ScreenEvent& e : log.Events())
            if (e.kind == ScreenEvent::Kind::ShowTile) tiles.emplace_back(e.a, e.b);
        EXPECT_EQ(tiles, c.tiles) << c.name;
    }
}

// A restart, after a stall or an unplugged board, fills the ring from position 0 again:
// nothing of the old scan's positions may reach the new scan's strokes.
struct RestartCase {
    daq::Fault fault;
    int64_t atMs;
};

std::ostream& operator<<(std::ostream& os, const RestartCase& c) {
    return os << (c.fault == daq::Fault::Stalled ? "stalled" : "unplugged") << " at " << c.atMs << " ms";
}

class RunLoopRestartTest : public RunLoopTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(RunLoopRestartTest, FirstStrokeAfterItHasNoSpeedAndTheLastSignatureIsKept) {
    const RestartCase c = GetParam();
    Simulate("steady", 1);  // 300 cpm exactly: every measured speed is 300
    size_t strokesBefore = 0;
    uint16_t peakBefore = 0;
    ui::test::At(c.atMs, [&] {
        strokesBefore = log.strokes.size();
        peakBefore = runState.lastPeak;
        daq::BoardZero().Inject(c.fault);
    });
    if (c.fault == daq::Fault::Unplugged) {
        // "Hardware not detected": the cable goes back in, Reset, then OK in "Please wait...".
        ui::test::Script()
            .Wait(c.atMs + 500)
            .Do([] { daq::BoardZero().PlugIn(); })
            .Click(IDOK)
            .Wait(100)
            .Click(IDOK);
    }
    StopAt(c.atMs + 3'000);
    ASSERT_EQ(RunAcquisition(nullptr, loop_), RunEnd::Stopped);

    ASSERT_GT(strokesBefore, 10u);
    ASSERT_GT(log.strokes.size(), strokesBefore + 5) << "measuring went on after the restart";
    EXPECT_EQ(log.strokes[strokesBefore].speed, NO_SPEED) << "no previous peak in this scan";
    for (size_t i = 1; i < log.strokes.size(); ++i) {
        if (i == strokesBefore) continue;
        EXPECT_EQ(log.strokes[i].speed, 300) << "stroke " << i;
    }
    ASSERT_TRUE(runState.signatureAvailable) << "the last stroke's samples were taken";
    EXPECT_EQ(signatureBuffer.samples[500], peakBefore);
    EXPECT_EQ(*std::max_element(signatureBuffer.samples, signatureBuffer.samples + 1001),
              peakBefore);
}

// Instants at which the old scan's last peak lies near the ring's start (the new scan writes
// over it first) and near its end (the first new peaks follow it by less than a stroke).
INSTANTIATE_TEST_SUITE_P(StallsAndUnplugs, RunLoopRestartTest,
                         ::testing::Values(RestartCase{daq::Fault::Stalled, 5'000},
                                           RestartCase{daq::Fault::Stalled, 5'047},
                                           RestartCase{daq::Fault::Stalled, 6'290},
                                           RestartCase{daq::Fault::Stalled, 6'350},
                                           RestartCase{daq::Fault::Stalled, 7'930},
                                           RestartCase{daq::Fault::Unplugged, 5'000},
                                           RestartCase{daq::Fault::Unplugged, 6'330},
                                           RestartCase{daq::Fault::Unplugged, 7'960}),
                         testsupport::PrintedName());

TEST_F(RunLoopTest, BoardThatNeverDeliversKeepsTheWindowAnsweringAndProtectionDisarmed) {
    settings.protectionEnabled = 1;
    Simulate("steady", 1);
    daq::BoardZero().Inject(daq::Fault::Mute);
    // Were the wait for the first samples unbounded again, the board would deliver after 20 s
    // of virtual time, so that this test fails instead of hanging.
    const int watchdog = os::Clock::Subscribe([](int64_t, int64_t toUs) {
        if (toUs > 20'000'000) daq::BoardZero().Clear(daq::Fault::Mute);
    });
    int64_t answeredAtMs = -1;
    ui::test::At(2'000, [&] {
        answeredAtMs = os::Clock::NowMs();
        daq::BoardZero().Clear(daq::Fault::Mute);
    });
    StopAt(5'000);
    const RunEnd end = RunAcquisition(nullptr, loop_);
    os::Clock::Unsubscribe(watchdog);
    EXPECT_EQ(end, RunEnd::Stopped);
    EXPECT_LT(answeredAtMs, 2'100) << "the window answers while the board delivers nothing";

    int armed = 0;
    for (const daq::BitWrite& w : daq::BoardZero().BitWrites()) {
        if (w.bit != PROTECTION_ARMED_BIT || w.value != 1) continue;
        ++armed;
        EXPECT_GT(w.sampleCount, 0u) << "armed at " << w.timeUs << " us, before any sample";
        EXPECT_GE(w.timeUs, 2'000'000) << "armed while the board was mute";
    }
    EXPECT_GT(armed, 0) << "armed once samples came";
    EXPECT_GT(log.strokes.size(), 5u) << "measured once the board delivered";
}

}  // namespace
