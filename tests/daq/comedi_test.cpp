// Board 0 as a comedi board, through the library's operations, on the fake device in virtual
// time: the stream, the conversion of every resolution to the program's codes, the outputs and
// each way the board can fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/daq/cbw.h"
#include "platform/daq/comedi_lib.h"
#include "platform/daq/device.h"
#include "platform/os/clock.h"
#include "tests/daq/fake_comedi.h"
#include "tests/daq/board_calls.h"
#include "tests/support/scratch_root.h"

namespace {

using boardcalls::kConfigPath;
using boardcalls::kContinuous;
using boardcalls::kRing;

class ComediBoardTest : public fakecomedi::MachineTest {
protected:

    // Board 0 from a board configuration file of these lines.
    void Configure(const std::string& lines) {
        root_.Write(root_.BoardConfigFile(), "board = comedi\n" + lines);
        daq::ResetBoardZero();
    }
    std::shared_ptr<fakecomedi::Device> Plug(std::shared_ptr<fakecomedi::Device> d,
                                             const std::string& path = "/dev/comedi0") {
        return machine_.Add(path, std::move(d));
    }

    int Start() { return boardcalls::Start(ring_); }
    int Probe() { return boardcalls::Probe(ring_); }
    static daq::ScanStatus Status() { return boardcalls::Status(); }

    std::vector<uint16_t> ring_ = boardcalls::NewRing();
};

// ---- The stream -----------------------------------------------------------------------------

TEST_F(ComediBoardTest, EachSleepOfTenMillisecondsBrings100SamplesAsTheOtherBoards) {
    auto d = Plug(fakecomedi::Device::Sixteen());
    Configure("");
    ASSERT_EQ(Probe(), NOERRORS) << daq::ExplainMissingBoard().problem;
    ASSERT_EQ(Start(), NOERRORS);
    ASSERT_NO_FATAL_FAILURE(boardcalls::ExpectHundredSamplesATurn(300));
    // The command the board got: channel 0 on the +-10 V range, found by its limits at index 3,
    // referenced to ground, timed at 100 us a sample, until cancelled.
    EXPECT_EQ(d->commands, 1);
    EXPECT_EQ(d->chanlist, CR_PACK(0, 3, AREF_GROUND));
    EXPECT_EQ(d->command.scan_begin_arg, 100000u);
    EXPECT_EQ(d->command.stop_src, unsigned(TRIG_NONE));
    EXPECT_EQ(cbStopIOBackground(0, AIFUNCTION), NOERRORS);
    EXPECT_EQ(d->cancels, 1);
    EXPECT_FALSE(d->running);
}

TEST_F(ComediBoardTest, TheRingWrapsFromIndexZeroAndHoldsTheNewestSamples) {
    auto d = Plug(fakecomedi::Device::Sixteen());
    // A recording that never repeats within the test: raw sample n is n.
    d->stream.resize(20000);
    for (size_t n = 0; n < d->stream.size(); ++n) d->stream[n] = lsampl_t(n * 3);
    d->block = 256;  // a driver that moves 256 samples at a time
    Configure("");
    ASSERT_EQ(Start(), NOERRORS);
    Sleep(1600);
    const daq::ScanStatus s = Status();
    EXPECT_EQ(s.count, 16000 - 16000 % 256);
    EXPECT_EQ(s.index, (s.count - 1) % kRing);
    comedi_range r{-10, 10, UNIT_volt};
    for (int32_t p = 0; p < kRing; ++p) {
        const int32_t n = p + kRing < s.count ? p + kRing : p;
        const uint16_t expected =
            daq::VoltsToCode(comedi_to_phys(d->stream[size_t(n)], &r, 65535));
        ASSERT_EQ(ring_[size_t(p)], expected) << "position " << p;
    }
    // A whole ring later the index is back and only the count tells.
    os::Clock::AdvanceUs(1587200);
    const daq::ScanStatus later = Status();
    EXPECT_EQ(later.index, s.index);
    EXPECT_EQ(later.count - s.count, kRing);
}

// Raw samples of each resolution and range become the program's code of the same voltage.
TEST_F(ComediBoardTest, EveryResolutionBecomesTheProgramsCodeOverTenVolts) {
    const struct {
        const char* board;
        int flags;          // added to the analog input's
        lsampl_t maxdata;
        comedi_range range;
        lsampl_t raw;
        uint16_t code;
    } cases[] = {
        // 12 bits, +-10 V: the ends, one step above the middle, a 2 V rest level.
        {"12-bit", 0, 4095, {-10, 10, UNIT_volt}, 0, 0},
        {"12-bit", 0, 4095, {-10, 10, UNIT_volt}, 4095, 65535},
        {"12-bit", 0, 4095, {-10, 10, UNIT_volt}, 2048, 32776},
        {"12-bit", 0, 4095, {-10, 10, UNIT_volt}, 2457, 39322},
        // 16 bits: maxdata spans the range, so 0 V falls between two codes.
        {"16-bit", 0, 65535, {-10, 10, UNIT_volt}, 0, 0},
        {"16-bit", 0, 65535, {-10, 10, UNIT_volt}, 32767, 32767},
        {"16-bit", 0, 65535, {-10, 10, UNIT_volt}, 39321, 39322},
        {"16-bit", 0, 65535, {-10, 10, UNIT_volt}, 65535, 65535},
        // A wider range: what lies beyond +-10 V saturates.
        {"16-bit +-10.24", 0, 65535, {-10.24, 10.24, UNIT_volt}, 0, 0},
        {"16-bit +-10.24", 0, 65535, {-10.24, 10.24, UNIT_volt}, 32768, 32769},
        // 18 bits in 32-bit samples.
        {"18-bit", SDF_LSAMPL, 262143, {-10, 10, UNIT_volt}, 262143, 65535},
        {"18-bit", SDF_LSAMPL, 262143, {-10, 10, UNIT_volt}, 157286, 39322},
    };
    for (const auto& c : cases) {
        auto d = Plug(fakecomedi::Device::Sixteen());
        d->subdevices[0].flags |= c.flags;
        d->subdevices[0].maxdata = c.maxdata;
        d->subdevices[0].ranges = {c.range};
        d->stream = {c.raw};
        Configure("");
        ASSERT_EQ(Start(), NOERRORS) << c.board << ": " << daq::ExplainMissingBoard().problem;
        Sleep(10);
        ASSERT_EQ(Status().count, 100) << c.board;
        EXPECT_EQ(ring_[50], c.code) << c.board << " raw " << c.raw;
        cbStopIOBackground(0, AIFUNCTION);
    }
}

TEST_F(ComediBoardTest, ATwelveBitBoardStreamsARecordingAsItWasRecorded) {
    auto d = Plug(fakecomedi::Device::Twelve());
    std::vector<uint16_t> codes(1000);
    for (size_t i = 0; i < codes.size(); ++i) codes[i] = uint16_t(30000 + 16 * i);
    d->stream = fakecomedi::RawOf(codes, {-10, 10, UNIT_volt}, 4095);
    Configure("channel = 5\n");
    ASSERT_EQ(Start(), NOERRORS) << daq::ExplainMissingBoard().problem;
    Sleep(100);
    ASSERT_EQ(Status().count, 1000);
    EXPECT_EQ(d->chanlist, CR_PACK(5, 0, AREF_GROUND));
    // A 12-bit step is 16 codes: each sample within half a step of what was recorded.
    for (size_t i = 0; i < codes.size(); ++i) EXPECT_NEAR(ring_[i], codes[i], 8) << i;
}

// ---- The outputs ----------------------------------------------------------------------------

TEST_F(ComediBoardTest, TheTwoBitsDriveTheConfiguredChannelsOfTheDigitalOutputs) {
    auto dio = Plug(fakecomedi::Device::Sixteen());
    Configure("alarm_channel = 6\narmed_channel = 2\n");
    EXPECT_EQ(cbDConfigBit(0, AUXPORT, 0, DIGITALOUT), NOERRORS);
    EXPECT_EQ(cbDConfigBit(0, AUXPORT, 1, DIGITALOUT), NOERRORS);
    EXPECT_EQ(cbDBitOut(0, AUXPORT, 1, 0), NOERRORS);
    EXPECT_EQ(cbDBitOut(0, AUXPORT, 0, 1), NOERRORS);
    EXPECT_EQ(cbDBitOut(0, AUXPORT, 1, 1), NOERRORS);
    // A digital I/O subdevice has its two lines made outputs first.
    EXPECT_EQ(dio->dioConfigs,
              (std::vector<std::pair<unsigned, unsigned>>{{6, COMEDI_OUTPUT}, {2, COMEDI_OUTPUT}}));
    EXPECT_EQ(dio->dioWrites,
              (std::vector<fakecomedi::DioWrite>{{2, 2, 0}, {2, 6, 1}, {2, 2, 1}}));
    // No other bit is wired.
    EXPECT_EQ(cbDConfigBit(0, AUXPORT, 2, DIGITALOUT), BADBIT);

    // A digital output subdevice needs no configuring.
    auto out = Plug(fakecomedi::Device::Twelve());
    Configure("");
    EXPECT_EQ(cbDConfigBit(0, AUXPORT, 0, DIGITALOUT), NOERRORS);
    EXPECT_EQ(cbDBitOut(0, AUXPORT, 0, 0), NOERRORS);
    EXPECT_TRUE(out->dioConfigs.empty());
    EXPECT_EQ(out->dioWrites, (std::vector<fakecomedi::DioWrite>{{1, 0, 0}}));
}

// ---- What goes wrong ------------------------------------------------------------------------

// A board that cannot be used is missing: the probe says so, and the "Hardware not detected"
// dialog and the state line say why.
TEST_F(ComediBoardTest, ABoardThatCannotBeUsedIsMissingWithItsReason) {
    using Change = void (*)(fakecomedi::Device&);
    const struct {
        const char* name;
        const char* lines;
        Change setup;
        const char* brief;
        const char* problemHas;
        const char* actionHas;
    } cases[] = {
        {"no device", "device = /dev/comedi3\n", nullptr, "board missing: no /dev/comedi3",
         "no comedi device /dev/comedi3", "overtravel-board-check --list"},
        {"no permission", "", [](fakecomedi::Device& d) { d.openError = EACCES; },
         "board missing: no permission for /dev/comedi0 (join group iocard)", "iocard",
         "sudo adduser USER iocard"},
        {"no analog input", "",
         [](fakecomedi::Device& d) { d.subdevices.erase(d.subdevices.begin()); },
         "board missing: /dev/comedi0 has no analog input", "(fake_daq fake-16)",
         "Set device and subdevice"},
        {"subdevice not analog", "subdevice = 2\n", nullptr,
         "board missing: /dev/comedi0 has no analog input at subdevice 2", "subdevice 2",
         "Set device and subdevice"},
        {"slow timer", "", [](fakecomedi::Device& d) { d.fastestNs = 200000; },
         "board missing: /dev/comedi0 refuses the scan: it cannot sample 10000 times a second "
         "(its nearest: a sample every 200000 ns)",
         "refuses the monitor's scan command", "overtravel-board-check --list"},
        {"no continuous scan", "", [](fakecomedi::Device& d) { d.missingSrc = TRIG_NONE; },
         "board missing: /dev/comedi0 refuses the scan: it cannot scan on until stopped "
         "(stop_src)",
         "stop_src", ""},
        {"channel list", "", [](fakecomedi::Device& d) { d.refuseChanlist = true; },
         "board missing: /dev/comedi0 refuses the scan: it refuses the channel, range and "
         "reference asked (chanlist)",
         "chanlist", ""},
        {"channel", "channel = 16\n", nullptr,
         "board missing: /dev/comedi0 refuses the scan: there is no channel 16 (channels 0 to "
         "15)",
         "channel 16", ""},
        {"reference", "reference = differential\n",
         [](fakecomedi::Device& d) { d.subdevices[0].flags &= ~SDF_DIFF; },
         "board missing: /dev/comedi0 refuses the scan: it cannot measure with reference "
         "differential",
         "differential", ""},
        {"no ten volts", "", [](fakecomedi::Device& d) { d.subdevices[0].ranges.pop_back(); },
         "board missing: /dev/comedi0 refuses the scan: no range of channel 0 covers -10 V to "
         "+10 V",
         "-10 V", ""},
        {"no outputs", "", [](fakecomedi::Device& d) { d.subdevices.pop_back(); },
         "board missing: /dev/comedi0 has no digital output", "alarm and protection outputs",
         "dio_subdevice"},
    };
    for (const auto& c : cases) {
        auto d = Plug(fakecomedi::Device::Sixteen());
        if (c.setup) c.setup(*d);
        Configure(c.lines);
        EXPECT_EQ(Probe(), BADBOARD) << c.name;
        const daq::MissingBoard why = daq::ExplainMissingBoard();
        EXPECT_EQ(why.brief, c.brief) << c.name;
        EXPECT_NE(why.problem.find(c.problemHas), std::string::npos) << c.name << ": " << why.problem;
        EXPECT_NE(why.action.find(c.actionHas), std::string::npos) << c.name << ": " << why.action;
        EXPECT_EQ(d->commands, 0) << c.name;
    }
}

// A scan that fails while it runs stops counting and stays "running": the program's stall
// check takes over and probes again. An overrun leaves the board usable; a board that went away
// is missing until it is back and Reset reads the file again.
TEST_F(ComediBoardTest, AScanThatFailsStopsCountingAndTheStallSaysWhy) {
    const struct {
        const char* name;
        int error;
        int probe;
        const char* stall;
    } cases[] = {
        {"overrun", EPIPE, NOERRORS,
         "the board delivers no samples (buffer overrun on /dev/comedi0); starting its scan "
         "again"},
        {"unplugged", ENODEV, BADBOARD,
         "the board delivers no samples (board missing: /dev/comedi0 went away (unplugged?)); "
         "starting its scan again"},
    };
    for (const auto& c : cases) {
        auto d = Plug(fakecomedi::Device::Sixteen());
        d->failAfter = 5000;
        d->failError = c.error;
        Configure("");
        ASSERT_EQ(Start(), NOERRORS) << c.name;
        Sleep(1000);
        const daq::ScanStatus s = Status();
        EXPECT_EQ(s.status, SCAN_RUNNING) << c.name;
        EXPECT_EQ(s.count, 5000) << c.name;
        EXPECT_EQ(daq::ExplainStall(), c.stall) << c.name;
        // As the program's stall path does: the old scan stopped, the board probed again.
        cbStopIOBackground(0, AIFUNCTION);
        EXPECT_EQ(Probe(), c.probe) << c.name;
        if (c.probe == NOERRORS) {
            // The scan started again runs as new.
            ASSERT_EQ(Start(), NOERRORS);
            Sleep(100);
            EXPECT_EQ(Status().count, 1000) << c.name;
            EXPECT_EQ(daq::ExplainStall(), "the board delivers no samples; starting its scan again");
        } else {
            EXPECT_EQ(daq::ExplainMissingBoard().problem,
                      "The board /dev/comedi0 went away: it was unplugged or lost its power.");
            EXPECT_EQ(cbDBitOut(0, AUXPORT, 0, 1), BADBOARD);
            // Plugged in again: Reset's reading of the file opens it anew.
            machine_.Add("/dev/comedi0", fakecomedi::Device::Sixteen());
            EXPECT_EQ(cbLoadConfig(kConfigPath), NOERRORS);
            EXPECT_EQ(Probe(), NOERRORS);
        }
        cbStopIOBackground(0, AIFUNCTION);
    }
}

TEST_F(ComediBoardTest, ABusyAnalogInputIsMissingOnceItsScanFailsToStart) {
    auto d = Plug(fakecomedi::Device::Sixteen());
    d->commandError = EBUSY;
    Configure("");
    ASSERT_EQ(Probe(), NOERRORS);
    ASSERT_EQ(Start(), NOERRORS);  // the library's start does not fail; the scan delivers nothing
    Sleep(100);
    EXPECT_EQ(Status().count, 0);
    EXPECT_EQ(Probe(), BADBOARD);
    EXPECT_EQ(daq::ExplainMissingBoard().brief, "board missing: /dev/comedi0 subdevice 0 is busy");
}

}  // namespace

namespace {

// In real time the board's own thread reads the device, and a poll that finds nothing new waits
// a moment for it, so a board that delivers in blocks never looks stalled to the run loop.
TEST(ComediRealTimeTest, TheBoardsThreadKeepsTheRingFillingAndBlocksNeverLookStalled) {
    os::Clock::Use(os::ClockMode::Real);
    testsupport::ScratchRoot root;
    fakecomedi::Machine machine;
    daq::UseComediLib(machine.Factory());
    auto d = machine.Add("/dev/comedi0", fakecomedi::Device::Sixteen());
    d->stream.resize(65536);
    for (size_t n = 0; n < d->stream.size(); ++n) d->stream[n] = lsampl_t(n);
    // A board with a 4096-sample FIFO that interrupts when half full: a block every 204.8 ms,
    // so most 10 ms turns find nothing new.
    d->block = 2048;
    root.Write(root.BoardConfigFile(), "board = comedi\n");
    daq::ResetBoardZero();
    std::vector<uint16_t> ring(kRing);
    int32_t rate = 10000;
    const int64_t startUs = os::Clock::NowUs();
    ASSERT_EQ(cbAInScan(0, 0, 0, kRing, &rate, BIP10VOLTS, ring.data(), kContinuous), NOERRORS);
    int16_t status = 0;
    int32_t count = 0, index = 0, last = 0;
    int mostRepolls = 0;
    // The run loop's turn: sleep 10 ms, then poll again at once while nothing is new.
    while (os::Clock::NowUs() - startUs < 2'000'000) {
        Sleep(10);
        int repolls = 0;
        do {
            ASSERT_EQ(cbGetIOStatus(0, &status, &count, &index, AIFUNCTION), NOERRORS);
        } while (count == last && ++repolls < 1002);
        mostRepolls = std::max(mostRepolls, repolls);
        last = count;
    }
    const int64_t elapsedUs = os::Clock::NowUs() - startUs;
    cbStopIOBackground(0, AIFUNCTION);
    ASSERT_EQ(cbGetIOStatus(0, &status, &count, &index, AIFUNCTION), NOERRORS);
    EXPECT_LT(mostRepolls, 1002) << "a turn took the blocks for a stall";
    EXPECT_NEAR(count, double(elapsedUs) / 100, 2048 + 500);
    EXPECT_EQ(count % 2048, 0);
    EXPECT_EQ(index, (count - 1) % kRing);
    comedi_range r{-10, 10, UNIT_volt};
    for (int32_t back = 0; back < kRing; ++back) {
        const int32_t n = count - 1 - back;
        ASSERT_EQ(ring[size_t(n % kRing)], daq::VoltsToCode(comedi_to_phys(lsampl_t(n), &r, 65535)))
            << n;
    }
    std::filesystem::remove(root.BoardConfigFile());
    daq::ResetBoardZero();
    daq::UseComediLib({});
}

}  // namespace
