// Board 0 through the library's operations, in virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/daq/cbw.h"
#include "platform/daq/device.h"
#include "platform/daq/recording.h"
#include "platform/daq/simulator.h"
#include "platform/os/clock.h"
#include "platform/os/paths.h"
#include "tests/daq/board_calls.h"
#include "tests/support/scratch_root.h"

namespace {

using boardcalls::kConfigPath;
using boardcalls::kContinuous;
using boardcalls::kRing;

// Drives board 0 through the library's calls and checks count, index, ring contents, errors and
// output bits. Time is virtual and moves only by sleeps, explicit advances and idle polls, so the
// results are exact: a sample falls due every 100 us, 100 of them in 10 ms. A test starts a scan
// into ring_, moves the clock and polls Status; faults are injected into the device, and other
// boards come from Install or the configuration file. The board and the clock are shared by the
// whole process, so both are set up before each test and put back after it.
class BoardZeroTest : public ::testing::Test {
protected:
    void SetUp() override {
        os::Clock::Use(os::ClockMode::Virtual);
        daq::ResetBoardZero();  // no configuration file: the simulator with the demo
    }
    void TearDown() override {
        daq::ResetBoardZero();
        os::Clock::Use(os::ClockMode::Real);
    }

    int Start() { return boardcalls::Start(ring_); }
    int Probe() { return boardcalls::Probe(ring_); }
    static daq::ScanStatus Status() { return boardcalls::Status(); }
    static daq::Device& Board() { return daq::BoardZero(); }

    testsupport::ScratchRoot root_;
    // The running scan writes into this buffer. TearDown resets the board before the members are
    // destroyed, so no scan outlives its ring.
    std::vector<uint16_t> ring_ = boardcalls::NewRing();
};

TEST_F(BoardZeroTest, EachSleepOfTenMillisecondsDeliversExactly100Samples) {
    ASSERT_EQ(Start(), NOERRORS);
    // The helper's fatal assertions only leave the helper, so this wrapper is what ends the test.
    // 300 turns make 30000 samples, which takes the index past the ring's end once.
    ASSERT_NO_FATAL_FAILURE(boardcalls::ExpectHundredSamplesATurn(300));
}

TEST_F(BoardZeroTest, RingWrapsFromIndexZeroWhileTheCountGoesOn) {
    ASSERT_EQ(Start(), NOERRORS);
    Sleep(1600);
    daq::ScanStatus s = Status();
    EXPECT_EQ(s.count, 16000);
    // 1600 ms bring 16000 samples, 128 more than the ring holds, so the newest one lies at 15999 -
    // 15872 = 127.
    EXPECT_EQ(s.index, 16000 - 1 - kRing);

    // The ring holds the stream written circularly from index 0: its newest 15872 samples.
    auto reference = daq::Simulator::Create({}, nullptr);
    std::vector<uint16_t> stream(16000);
    // A second simulator with the same default settings produces the same samples, which gives the
    // expected stream without going through the ring.
    reference->Read(stream);
    for (int32_t p = 0; p < kRing; ++p) {
        // Positions 0 to 127 were written twice and hold samples 15872 to 15999. From position 128
        // on, p + kRing reaches 16000, which was not delivered, so the first pass still stands
        // there.
        const int32_t newest = p + kRing < 16000 ? p + kRing : p;
        ASSERT_EQ(ring_[static_cast<size_t>(p)], stream[static_cast<size_t>(newest)])
            << "position " << p;
    }

    // One whole ring later the index is back where it was and only the count tells.
    os::Clock::AdvanceUs(1587200);
    const daq::ScanStatus later = Status();
    EXPECT_EQ(later.index, s.index);
    EXPECT_EQ(later.count - s.count, kRing);
}

TEST(PublishedCountTest, WrapsToZeroAfter2To31Minus1) {
    const struct {
        uint64_t total;
        int32_t count;
    } cases[] = {{0, 0}, {15872, 15872}, {0x7fffffff, 0x7fffffff}, {0x80000000, 0},
                 {0x80000005, 5}, {0x17fffffff, 0x7fffffff}};
    // The published count is the total's low 31 bits, so it never turns negative: 0x80000005 gives
    // 5, and 0x17fffffff gives 0x7fffffff again.
    for (const auto& c : cases) EXPECT_EQ(daq::PublishedCount(c.total), c.count) << c.total;
}

TEST_F(BoardZeroTest, ProbeOfAMissingBoardReturns1) {
    Board().Install(std::make_unique<daq::NoBoard>());
    int32_t rate = 10000;
    EXPECT_EQ(Probe(), BADBOARD);
    EXPECT_EQ(cbAInScan(0, 0, 3, 80, &rate, BIP10VOLTS, ring_.data(), BACKGROUND), BADBOARD)
        << "the Reset button's scan";
    EXPECT_EQ(Start(), BADBOARD);
    EXPECT_EQ(cbDConfigBit(0, AUXPORT, 0, DIGITALOUT), BADBOARD);
    // The status call itself succeeds without a board, as boardcalls::Status expects NOERRORS;
    // only the state tells that no scan runs.
    EXPECT_EQ(Status().status, SCAN_IDLE);

    Board().Install(daq::Simulator::Create({}, nullptr));
    EXPECT_EQ(Probe(), NOERRORS);
    // Board 0 works again here, so the refusal comes from the board number 1 alone.
    EXPECT_EQ(cbAInScan(1, 0, 1, 8, &rate, BIP10VOLTS, ring_.data(), 0), BADBOARD);
}

TEST_F(BoardZeroTest, RefusesScansItCannotRun) {
    int32_t rate = 10000, slow = 5000;
    uint16_t* ring = ring_.data();
    const struct {
        const char* what;
        int lowChan, highChan;
        int32_t count;
        int32_t* rate;
        int range;
        uint16_t* buffer;
        int options;
        int result;
    } cases[] = {
        {"another rate", 0, 0, kRing, &slow, BIP10VOLTS, ring, kContinuous, BADRATE},
        {"another range", 0, 0, kRing, &rate, 2, ring, kContinuous, BADRANGE},
        {"continuous in the foreground", 0, 0, kRing, &rate, BIP10VOLTS, ring, CONTINUOUS,
         BADOPTIONS},
        {"an unknown option", 0, 0, kRing, &rate, BIP10VOLTS, ring, 0x100, BADOPTIONS},
        {"no samples", 0, 0, 0, &rate, BIP10VOLTS, ring, kContinuous, BADARGUMENT},
        {"no buffer", 0, 0, kRing, &rate, BIP10VOLTS, nullptr, kContinuous, BADARGUMENT},
        {"channels reversed", 1, 0, 8, &rate, BIP10VOLTS, ring, 0, BADCHANNEL},
        {"two channels continuously", 0, 1, kRing, &rate, BIP10VOLTS, ring, kContinuous,
         BADCHANNEL},
    };
    // The cases share one rate variable through its pointer, so a refused call that changed it
    // would upset the cases after it.
    for (const auto& c : cases) {
        EXPECT_EQ(cbAInScan(0, c.lowChan, c.highChan, c.count, c.rate, c.range, c.buffer,
                            c.options),
                  c.result)
            << c.what;
    }
    // A refused scan must leave nothing running, or the valid start below would be answered with
    // SCANBUSY.
    EXPECT_FALSE(Board().ScanRunning());
    ASSERT_EQ(Start(), NOERRORS);
    EXPECT_EQ(Start(), SCANBUSY);
    EXPECT_EQ(Probe(), SCANBUSY) << "one scan at a time";
}

TEST_F(BoardZeroTest, PollsThatFindNothingNewLetTimePass) {
    ASSERT_EQ(Start(), NOERRORS);
    // The start-up poll loop: back to back until the count is not 0.
    int polls = 1;
    while (Status().count == 0 && polls < 100) ++polls;
    // The first sample is due at 100 us. Ten polls find nothing and move the clock 10 us each; the
    // eleventh sees the sample. If idle polls took no time, virtual time would stand still and
    // such a loop could not end by itself.
    EXPECT_LE(polls, 11);
    EXPECT_EQ(os::Clock::NowUs(), 100) << "ten idle polls of 10 us each";

    // The run loop's re-polls after a sleep find the next sample within a few polls.
    Sleep(10);
    const int32_t count = Status().count;
    int repolls = 0;
    while (Status().count == count && repolls < 1002) ++repolls;
    EXPECT_LE(repolls, 10);
}

TEST_F(BoardZeroTest, ABoardDeliveringInBlocksPublishesWholeBlocks) {
    Board().SetDeliveryBlock(100);
    ASSERT_EQ(Start(), NOERRORS);
    int polls = 1;
    while (Status().count == 0 && polls < 2000) ++polls;
    // 100 samples take 10000 us, which is 1000 idle polls of 10 us, and one more poll finds the
    // block.
    EXPECT_EQ(polls, 1001) << "the first block takes 10 ms of idle polls";
    EXPECT_EQ(Status().count, 100);
    Sleep(5);
    EXPECT_EQ(Status().count, 100) << "half a block is not delivered";
    Sleep(5);
    EXPECT_EQ(Status().count, 200);
    for (int turn = 0; turn < 200; ++turn) {
        Sleep(10);
        const daq::ScanStatus s = Status();
        ASSERT_EQ(s.count, 300 + 100 * turn);
        // Blocks of 100 do not divide the ring of 15872, so one block is split at its end: at
        // count 15900 the index is 27.
        ASSERT_EQ(s.index, (s.count - 1) % kRing);
    }
}

// The poll and the producer keep their ring positions and their place in a block by counting
// on from the last ones; whatever the steps and block sizes, they agree with the total.
TEST_F(BoardZeroTest, CountAndIndexFollowTheTotalAcrossBlockChangesAndLongGaps) {
    const struct {
        const char* what;
        int64_t advanceUs;
        uint32_t block;
    } steps[] = {
        {"a sample", 100, 1},
        {"half a sample", 50, 1},
        {"a turn in blocks of 100", 10000, 100},
        {"a block made larger waits for its first whole one", 10000, 64},
        {"to the ring's end", 1587200 - 20150, 64},
        {"exactly one ring", 1587200, 1},
        {"one ring less a sample", 1587100, 7},
        {"three rings and seven samples", 3 * 1587200 + 700, 1000},
        {"a block made smaller", 30000, 3},
        {"a block of the whole ring", 2 * 1587200 + 12300, static_cast<uint32_t>(kRing)},
        {"single samples again", 900, 1},
    };
    ASSERT_EQ(Start(), NOERRORS);
    const int64_t startUs = os::Clock::NowUs();
    uint64_t published = 0;
    for (const auto& step : steps) {
        Board().SetDeliveryBlock(step.block);
        os::Clock::AdvanceUs(step.advanceUs);
        // Samples due are taken from the clock and not from the sum of the steps, because a poll
        // that finds nothing moves the clock too.
        const auto due = static_cast<uint64_t>((os::Clock::NowUs() - startUs) / 100);
        // Only whole blocks count. In the third step 101 samples are due and blocks of 100 publish
        // 100; in the fourth 201 are due and blocks of 64 publish 192. The maximum keeps the
        // expected total from falling when a new block size rounds down below what is already out.
        published = std::max(published, due - due % step.block);
        const daq::ScanStatus s = Status();
        EXPECT_EQ(s.count, daq::PublishedCount(published)) << step.what;
        // The index names the newest sample, not the next free place: after exactly 15872 samples
        // it is 15871. With nothing published it is 0.
        EXPECT_EQ(s.index, published == 0 ? 0 : static_cast<int32_t>((published - 1) % kRing))
            << step.what;
    }
}

TEST_F(BoardZeroTest, StalledScanStaysRunningAndCountsNoMore) {
    ASSERT_EQ(Start(), NOERRORS);
    Sleep(100);
    const int32_t count = Status().count;
    Board().Inject(daq::Fault::Stalled);
    EXPECT_TRUE(Board().Has(daq::Fault::Stalled));
    Sleep(100);
    for (int repoll = 0; repoll < 1002; ++repoll) {
        const daq::ScanStatus s = Status();
        ASSERT_EQ(s.status, SCAN_RUNNING);
        ASSERT_EQ(s.count, count);
    }

    // After 1002 re-polls the run loop makes a new start attempt: its probe finds the board
    // (busy with the old scan, which is not missing), then it stops and starts again.
    EXPECT_EQ(Probe(), SCANBUSY);
    EXPECT_EQ(cbStopIOBackground(0, AIFUNCTION), NOERRORS);
    ASSERT_EQ(Start(), NOERRORS);
    // The successful start ends the stall by itself; no Clear is needed.
    EXPECT_FALSE(Board().Has(daq::Fault::Stalled));
    // This poll finds nothing yet and costs 10 us, so the next one comes at 10010 us, where 100
    // samples are still the right count.
    Status();
    Sleep(10);
    EXPECT_EQ(Status().count, 100);
}

TEST_F(BoardZeroTest, MuteBoardAcceptsEveryScanAndNeverDelivers) {
    Board().Inject(daq::Fault::Mute);
    for (int attempt = 0; attempt < 3; ++attempt) {
        // On the first round no scan is running, so the result of the stop is not looked at.
        cbStopIOBackground(0, AIFUNCTION);
        EXPECT_EQ(Probe(), NOERRORS) << "the board is there";
        // Unlike a stall, this fault outlasts a new start: each of the three attempts is accepted
        // and still counts nothing.
        ASSERT_EQ(Start(), NOERRORS);
        Sleep(100);
        const daq::ScanStatus s = Status();
        EXPECT_EQ(s.status, SCAN_RUNNING) << "attempt " << attempt;
        EXPECT_EQ(s.count, 0) << "attempt " << attempt;
    }
    Board().Clear(daq::Fault::Mute);
    EXPECT_FALSE(Board().Has(daq::Fault::Mute));
    Sleep(10);
    // 1000 samples fell due in the 100 ms before the fault was cleared and 100 in the 10 ms since.
    EXPECT_EQ(Status().count, 1100) << "the running scan delivers what fell due meanwhile";
    cbStopIOBackground(0, AIFUNCTION);
    ASSERT_EQ(Start(), NOERRORS);
    Status();
    Sleep(10);
    EXPECT_EQ(Status().count, 100);
}

TEST_F(BoardZeroTest, UnpluggedBoardFailsTheProbeUntilPluggedInAgain) {
    // The bit is made an output here so that the write after PlugIn can show that this setting was
    // lost.
    ASSERT_EQ(cbDConfigBit(0, AUXPORT, 0, DIGITALOUT), NOERRORS);
    ASSERT_EQ(Start(), NOERRORS);
    Sleep(50);
    const int32_t count = Status().count;
    Board().Inject(daq::Fault::Unplugged);
    Sleep(50);
    const daq::ScanStatus frozen = Status();
    EXPECT_EQ(frozen.status, SCAN_RUNNING) << "the library cannot tell";
    EXPECT_EQ(frozen.count, count);
    // The old scan has not been stopped, yet the answer is BADBOARD and not SCANBUSY: a missing
    // board goes before a busy one.
    EXPECT_EQ(Probe(), BADBOARD) << "the new start attempt finds the board missing";

    cbStopIOBackground(0, AIFUNCTION);
    EXPECT_EQ(Status().status, SCAN_IDLE);
    EXPECT_EQ(Probe(), BADBOARD);
    // Loading succeeds because the file is in order; the fault belongs to the device and stays
    // until PlugIn.
    EXPECT_EQ(cbLoadConfig(kConfigPath), NOERRORS);
    EXPECT_EQ(Probe(), BADBOARD) << "reloading the configuration plugs nothing in";

    Board().PlugIn();
    EXPECT_FALSE(Board().Has(daq::Fault::Unplugged));
    EXPECT_EQ(Probe(), NOERRORS);
    EXPECT_EQ(cbDBitOut(0, AUXPORT, 0, 1), NOTOUTPUT) << "bits come back unconfigured";
    ASSERT_EQ(Start(), NOERRORS);
    Status();
    Sleep(10);
    EXPECT_EQ(Status().count, 100);
}

TEST_F(BoardZeroTest, RecordsEveryBitWriteWithTheClockAndTheSampleCount) {
    ASSERT_EQ(cbDConfigBit(0, AUXPORT, 0, DIGITALOUT), NOERRORS);
    ASSERT_EQ(cbDConfigBit(0, AUXPORT, 1, DIGITALOUT), NOERRORS);
    ASSERT_EQ(Start(), NOERRORS);
    Sleep(20);
    EXPECT_EQ(cbDBitOut(0, AUXPORT, 1, 1), NOERRORS);
    Sleep(30);
    EXPECT_EQ(cbDBitOut(0, AUXPORT, 0, 0), NOERRORS);
    EXPECT_EQ(cbDBitOut(0, AUXPORT, 2, 1), NOTOUTPUT);
    EXPECT_EQ(cbDBitOut(0, 0, 0, 1), BADPORT);

    // Each entry holds the clock in microseconds, the sample count, port, bit, value and result:
    // 20 ms after the start is 20000 us and 200 samples. Refused writes are recorded as well, with
    // their error.
    const std::vector<daq::BitWrite> expected = {
        {20000, 200, AUXPORT, 1, 1, NOERRORS},
        {50000, 500, AUXPORT, 0, 0, NOERRORS},
        {50000, 500, AUXPORT, 2, 1, NOTOUTPUT},
        {50000, 500, 0, 0, 1, BADPORT},
    };
    // Taking the list also empties it, which the next line checks.
    EXPECT_EQ(Board().TakeBitWrites(), expected);
    EXPECT_TRUE(Board().BitWrites().empty());
    // The later write of 1 went to a wrong port and was refused, so bit 0 keeps the 0 written
    // before it.
    EXPECT_EQ(Board().OutputBit(0), 0);
    EXPECT_EQ(Board().OutputBit(1), 1);
    EXPECT_EQ(Board().OutputBit(2), -1) << "never written";
}

TEST_F(BoardZeroTest, StoppedScanKeepsItsLastCountAndIndex) {
    ASSERT_EQ(Start(), NOERRORS);
    Sleep(10);
    ASSERT_EQ(cbStopIOBackground(0, AIFUNCTION), NOERRORS);
    const int64_t now = os::Clock::NowUs();
    for (int i = 0; i < 3; ++i) {
        const daq::ScanStatus s = Status();
        EXPECT_EQ(s.status, SCAN_IDLE);
        EXPECT_EQ(s.count, 100);
        EXPECT_EQ(s.index, 99);
    }
    // Polls of a running scan that find nothing cost 10 us each; with the scan stopped the clock
    // must not move.
    EXPECT_EQ(os::Clock::NowUs(), now) << "no scan, no time spent waiting for one";
}

// ---- The board configuration file -----------------------------------------------------------

TEST_F(BoardZeroTest, TheConfigurationFileChoosesBoardZero) {
    std::vector<uint16_t> recording(300, 40000);
    std::string error;
    // The recording is written before the first configuration file, so its folder has to be made
    // here. It lies beside that file because the replay case names it without a path.
    std::filesystem::create_directories(root_.BoardConfigFile().parent_path());
    ASSERT_TRUE(daq::WriteRecording((root_.BoardConfigFile().parent_path() / "rec.u16").string(),
                                    recording, &error))
        << error;
    const struct {
        const char* text;
        int load;
        int probe;
        const char* describes;  // in the board's description, or in the error
    } cases[] = {
        {"", NOERRORS, NOERRORS, "scenario demo"},
        {"board = simulator\nscenario = steady\nseed = 9\n", NOERRORS, NOERRORS, "seed 9"},
        {"board = none\n", NOERRORS, BADBOARD, "no board"},
        {"board = replay\nfile = rec.u16\n", NOERRORS, NOERRORS, "rec.u16, once"},
        {"board = replay\nfile = gone.u16\n", BADCONFIG, BADBOARD, "gone.u16: cannot open"},
        {"colour = blue\n", BADCONFIG, BADBOARD, "line 1: unknown key \"colour\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        root_.Write(root_.BoardConfigFile(), c.text);
        EXPECT_EQ(cbLoadConfig(kConfigPath), c.load);
        // A file that cannot be used leaves no board at all: the replay board of the case before
        // does not stay in service.
        EXPECT_EQ(Probe(), c.probe);
        const std::string said =
            c.load == NOERRORS ? Board().board().Describe() : daq::LastConfigError();
        EXPECT_NE(said.find(c.describes), std::string::npos) << said;
        EXPECT_EQ(daq::LastConfigError().empty(), c.load == NOERRORS);
    }
}

TEST_F(BoardZeroTest, ARecordingPlayedOnceEndsTheScanAtItsLastSample) {
    std::vector<uint16_t> recording(250);
    // Every sample has its own value, so the comparison with the ring at the end would show a
    // lost, repeated or misplaced one.
    for (size_t i = 0; i < recording.size(); ++i) recording[i] = static_cast<uint16_t>(30000 + i);
    std::string error;
    const auto file = root_.path() / "short.wav";
    ASSERT_TRUE(daq::WriteRecording(file.string(), recording, &error)) << error;
    root_.Write(root_.BoardConfigFile(), "board = replay\nfile = " + file.string() + "\n");
    ASSERT_EQ(cbLoadConfig(kConfigPath), NOERRORS) << daq::LastConfigError();

    ASSERT_EQ(Start(), NOERRORS);
    Sleep(20);
    // After 20 ms 200 of the 250 samples are out and the scan still runs. After 30 ms 300 would be
    // due, but it ended at 250.
    EXPECT_EQ(Status().status, SCAN_RUNNING);
    Sleep(10);
    const daq::ScanStatus end = Status();
    EXPECT_EQ(end.status, SCAN_IDLE);
    EXPECT_EQ(end.count, 250);
    EXPECT_EQ(end.index, 249);
    EXPECT_TRUE(std::equal(recording.begin(), recording.end(), ring_.begin()));
}

}  // namespace
