// overtravel-board-check on the fake comedi devices, in virtual time: what the installer reads
// and the exit codes a script sees.
#include <gtest/gtest.h>
#include <stdio.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "board_check.h"
#include "platform/daq/comedi_lib.h"
#include "platform/daq/device.h"
#include "platform/os/clock.h"
#include "tests/daq/fake_comedi.h"
#include "tests/support/scratch_root.h"

namespace {

// Runs the board check tool's two jobs, listing devices and checking the configured board, on fake
// devices, and compares the exit code and the printed text. A test adds devices to machine_, sets
// their streams or faults, and then runs a job. Check writes the configuration file first and goes
// through Run, which sends the job's output into memory and leaves it in out_ for Printed. Each
// run replaces out_, so its text must be looked at before the next one starts.
class BoardCheckTest : public fakecomedi::MachineTest {
protected:
    // Runs one of the tool's two jobs; returns its exit code and keeps what it printed.
    template <typename Job>
    int Run(Job job) {
        char* text = nullptr;
        size_t size = 0;
        FILE* out = open_memstream(&text, &size);
        const int code = job(out);
        // The stream sets text and size on a flush or close, so it is closed before they are read;
        // the buffer then belongs to the caller, who frees it after the copy.
        std::fclose(out);
        out_.assign(text, size);
        std::free(text);
        return code;
    }
    int Check(const std::string& config, double seconds, bool outputs = false) {
        root_.Write(root_.BoardConfigFile(), config);
        return Run([&](FILE* out) { return RunBoardCheck({"", seconds, outputs}, out); });
    }
    bool Printed(const std::string& line) const {
        // The added line break ties the match to the end of a line but not to its start: "passed"
        // also matches a longer line that ends in it.
        return out_.find(line + "\n") != std::string::npos;
    }

    std::string out_;
};

TEST_F(BoardCheckTest, ListsEachDeviceWithItsSubdevicesRangesAndChannels) {
    machine_.Add("/dev/comedi0", fakecomedi::Device::Sixteen());
    machine_.Add("/dev/comedi1", fakecomedi::Device::Twelve());
    machine_.Add("/dev/comedi2", fakecomedi::Device::Sixteen())->openError = EACCES;
    // The third device refuses to open, yet the listing still counts as passed: that device gets a
    // line with the reason in place of its subdevices.
    EXPECT_EQ(Run(ListComediDevices), kCheckPassed);
    EXPECT_EQ(out_,
              "/dev/comedi0: fake_daq fake-16\n"
              "  subdevice 0: analog input, 16 channels, 16-bit, streams, references ground "
              "common differential\n"
              "    ranges 0: -0.2 to 0.2 V; 1: -1 to 1 V; 2: -5 to 5 V; 3: -10 to 10 V\n"
              "  subdevice 1: analog output, 2 channels, 16-bit\n"
              "    ranges 0: -10 to 10 V\n"
              "  subdevice 2: digital I/O, 8 channels\n"
              "/dev/comedi1: fake_daq fake-12\n"
              "  subdevice 0: analog input, 8 channels, 12-bit, streams, references ground\n"
              "    ranges 0: -10 to 10 V; 1: -5 to 5 V; 2: 0 to 10 V\n"
              "  subdevice 1: digital output, 4 channels\n"
              "/dev/comedi2: cannot open: Permission denied (add the user to group iocard and "
              "log in again)\n");
}

TEST_F(BoardCheckTest, NoDeviceAtAllIsExitCode1) {
    EXPECT_EQ(Run(ListComediDevices), kCheckNoBoard);
    EXPECT_TRUE(Printed("no comedi device: no board is connected, or its driver is not loaded"));
}

TEST_F(BoardCheckTest, RunsTheConfiguredBoardAndPrintsRateRestLevelAndNoise) {
    auto d = machine_.Add("/dev/comedi0", fakecomedi::Device::Sixteen());
    // A sensor resting at 2 V with a swing of one volt either side every other sample.
    d->stream = fakecomedi::RawOf({39322, 42598, 39322, 36045}, {-10, 10, UNIT_volt}, 65535);
    EXPECT_EQ(Check("board = comedi\n", 5), kCheckPassed) << out_;
    EXPECT_TRUE(Printed("board: comedi /dev/comedi0 (fake_daq fake-16), subdevice 0 channel 0"))
        << out_;
    EXPECT_TRUE(Printed("ran 5.0 s: 50000 samples, 10000.0 samples/s (the monitor needs 10000)"))
        << out_;
    // The samples lie 0, 1, 0 and -1 V from the 2 V mean; their mean square is 0.5, and its root
    // is about 0.707 V.
    EXPECT_TRUE(Printed("rest level 2.000 V, noise 0.7070 V rms (lowest 1.000 V, highest 3.000 V)"))
        << out_;
    EXPECT_TRUE(Printed("overruns or stalls: 0")) << out_;
    EXPECT_TRUE(Printed("passed")) << out_;
}

TEST_F(BoardCheckTest, TogglesEachOutputAwayFromItsSafeLevelAndBack) {
    auto d = machine_.Add("/dev/comedi0", fakecomedi::Device::Sixteen());
    EXPECT_EQ(Check("board = comedi\nalarm_channel = 4\narmed_channel = 5\n", 1, true),
              kCheckPassed)
        << out_;
    // Each write is subdevice, channel and level. The alarm on channel 4 rests at 1, goes to 0 and
    // returns; the armed output on channel 5 rests at 0, goes to 1 and returns.
    EXPECT_EQ(d->dioWrites, (std::vector<fakecomedi::DioWrite>{
                                {2, 4, 1}, {2, 4, 0}, {2, 4, 1}, {2, 5, 0}, {2, 5, 1}, {2, 5, 0}}));
    EXPECT_TRUE(Printed("alarm output (bit 0) set to 0: done")) << out_;
    EXPECT_TRUE(Printed("armed output (bit 1) set to 1: done")) << out_;
}

TEST_F(BoardCheckTest, ExitCodesTellAMissingBoardFromOneThatRunsBadly) {
    // No device at all: the reason, exit code 1.
    EXPECT_EQ(Check("board = comedi\ndevice = /dev/comedi4\n", 2), kCheckNoBoard);
    EXPECT_TRUE(Printed("board missing: There is no comedi device /dev/comedi4: the board is not "
                        "connected or its driver is not loaded."))
        << out_;

    // An overrun: the check starts the scan again, as the monitor does, and fails with code 3.
    auto d = machine_.Add("/dev/comedi0", fakecomedi::Device::Sixteen());
    d->failAfter = 10000;
    // EPIPE is reported as a buffer overrun. The scan starts again, but a single overrun is enough
    // for kCheckTrouble.
    d->failError = EPIPE;
    EXPECT_EQ(Check("board = comedi\n", 4), kCheckTrouble) << out_;
    EXPECT_NE(out_.find("stalled after "), std::string::npos) << out_;
    EXPECT_NE(out_.find("(buffer overrun on /dev/comedi0)"), std::string::npos) << out_;
    EXPECT_TRUE(Printed("overruns or stalls: 1")) << out_;

    // Unplugged while it runs: code 1 with the reason.
    d = machine_.Add("/dev/comedi0", fakecomedi::Device::Sixteen());
    d->failAfter = 10000;
    // Only the error differs from the overrun above: ENODEV means the device is gone, so the
    // result is kCheckNoBoard.
    d->failError = ENODEV;
    EXPECT_EQ(Check("board = comedi\n", 4), kCheckNoBoard) << out_;
    EXPECT_TRUE(Printed("FAILED: The board /dev/comedi0 went away: it was unplugged or lost its "
                        "power."))
        << out_;
}

}  // namespace
