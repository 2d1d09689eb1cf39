// A comedi device for tests: the calls of the seam (platform/daq/comedi_lib.h) on a made-up
// board that streams a recording at the pace its command asks, timed by the program's clock,
// and fails each call when told to. No board is attached to our machines; this is what the comedi
// board is tested against.
//
// Timing: sample n of a command is readable once n + 1 sample periods have passed since
// comedi_command, counted in whole blocks of `block` samples as a driver moves them. In
// virtual time that is the virtual clock, so the comedi board's reads at each clock step and
// each poll see exactly what a board would have delivered by then. In real time a read waits
// (really) for the next block, up to its time-out.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/daq/comedi_lib.h"
#include "platform/daq/device.h"
#include "platform/os/clock.h"
#include "tests/support/scratch_root.h"

namespace fakecomedi {

struct Subdevice {
    int type = COMEDI_SUBD_UNUSED;
    int flags = 0;
    unsigned channels = 0;
    lsampl_t maxdata = 0;
    std::vector<comedi_range> ranges;
};

struct DioWrite {
    unsigned subdevice, channel, bit;
    friend bool operator==(const DioWrite&, const DioWrite&) = default;
};

// One device: what it is, what it plays, what it refuses, and what was done to it. Tests change
// it between calls; the lock keeps the board's thread and the test apart.
struct Device {
    std::string driver = "fake_daq";
    std::string board = "fake-16";
    std::vector<Subdevice> subdevices;
    std::vector<lsampl_t> stream{32768};  // played again and again
    size_t block = 1;

    // ---- Faults ----
    int openError = 0;           // comedi_open fails with it (ENOENT, EACCES)
    unsigned fastestNs = 0;      // command_test raises scan_begin_arg to it (result 3)
    unsigned missingSrc = 0;     // trigger sources the board lacks, in every _src (result 1)
    bool refuseChanlist = false;  // command_test result 5
    int commandError = 0;        // comedi_command fails with it (EBUSY)
    uint64_t failAfter = std::numeric_limits<uint64_t>::max();  // samples read, then...
    int failError = 0;           // ...a read fails with it once: EPIPE overrun, ENODEV gone

    // ---- What happened ----
    bool running = false;
    bool gone = false;  // after an ENODEV: every call fails so
    comedi_cmd command{};
    unsigned chanlist = 0;
    int commands = 0, cancels = 0;
    uint64_t samplesRead = 0;
    std::vector<std::pair<unsigned, unsigned>> dioConfigs;  // channel, direction
    std::vector<DioWrite> dioWrites;

    int64_t startUs = 0;
    std::mutex mutex;

    // A 16-bit board: analog input 0 (16 channels, ranges +-0.2, +-1, +-5, +-10 V, in that
    // order), analog output 1, digital I/O 2 (8 channels).
    static std::shared_ptr<Device> Sixteen();
    // A 12-bit board: analog input 0 (8 channels, ranges +-10, +-5, 0..10 V), digital output 1
    // (4 channels).
    static std::shared_ptr<Device> Twelve();
};

// The devices of the test's machine by path, and libraries that open them.
class Machine {
public:
    std::shared_ptr<Device> Add(const std::string& path, std::shared_ptr<Device> device);
    daq::ComediLibFactory Factory();

private:
    std::map<std::string, std::shared_ptr<Device>> devices_;
};

// A test with the machine's devices in place of libcomedi's, in virtual time, on a scratch
// drive whose board configuration file the test writes.
class MachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        os::Clock::Use(os::ClockMode::Virtual);
        daq::UseComediLib(machine_.Factory());
    }
    void TearDown() override {
        std::filesystem::remove(root_.BoardConfigFile());
        daq::ResetBoardZero();
        daq::UseComediLib({});
        os::Clock::Use(os::ClockMode::Real);
    }

    testsupport::ScratchRoot root_;
    Machine machine_;
};

// Program codes of a recording as the raw samples of a channel with this range and maxdata.
std::vector<lsampl_t> RawOf(const std::vector<uint16_t>& codes, const comedi_range& range,
                            lsampl_t maxdata);

}  // namespace fakecomedi
