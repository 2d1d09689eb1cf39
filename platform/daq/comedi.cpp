/*
 * Streams one analog input channel of a comedi device into the program's ring as 16-bit codes, and
 * drives two digital outputs. Constructing a ComediBoard opens the device and prepares a tested
 * command; StartScan issues that command and returns a ComediScan, which drains the device from
 * its own thread or, in virtual time, from clock ticks and polls. The scan converts samples
 * through the board and reports failures back to it, so the board and its library must outlive the
 * scan. Trouble and the lost flag are shared between threads under the board's mutex, while the
 * sample total is published through an atomic.
 */
#include "platform/daq/comedi.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/daq/comedi_lib.h"
#include "platform/daq/scan.h"
#include "platform/os/clock.h"

namespace daq {
namespace {

constexpr unsigned kPeriodNs = 1'000'000'000u / kSampleRate;  // 100000
// A timer the board rounds by up to 0.1 % still counts as 10000 a second: the speed the
// monitor derives from sample counts is then off by less than a can a minute at 600 cpm.
constexpr unsigned kPeriodToleranceNs = kPeriodNs / 1000;
// The board's thread waits this long for data before it looks whether it should stop.
constexpr int kThreadWaitMs = 50;
// Reads taken in one go before the producer lets go; each takes up to a buffer.
constexpr int kMaxReadsPerDrain = 64;
constexpr size_t kReadBytes = 16384;

std::string SystemText(int error) { return std::generic_category().message(error); }

// The AREF value is packed into the channel list entry; FlagOf gives the matching SDF bit, which
// is tested against the subdevice's flags. The two are different number sets and must not be
// swapped.
unsigned ArefOf(ComediOptions::Reference r) {
    switch (r) {
        case ComediOptions::Reference::Ground: return AREF_GROUND;
        case ComediOptions::Reference::Common: return AREF_COMMON;
        case ComediOptions::Reference::Differential: return AREF_DIFF;
    }
    return AREF_GROUND;
}

int FlagOf(ComediOptions::Reference r) {
    switch (r) {
        case ComediOptions::Reference::Ground: return SDF_GROUND;
        case ComediOptions::Reference::Common: return SDF_COMMON;
        case ComediOptions::Reference::Differential: return SDF_DIFF;
    }
    return SDF_GROUND;
}

// What a command_test result says the board cannot do, from the fields it changed.
std::string RefusedPart(int result, const comedi_cmd& asked, const comedi_cmd& answer) {
    // command_test edits the command in place, so the first field that differs between what was
    // asked and what came back names the refusal. Results 1 and 2 concern the trigger sources, 3
    // and 4 the arguments.
    if (result == 1 || result == 2) {
        const struct {
            unsigned comedi_cmd::*src;
            const char* what;
        } sources[] = {
            {&comedi_cmd::start_src, "start the scan at once (start_src)"},
            {&comedi_cmd::scan_begin_src, "time the samples with its own timer (scan_begin_src)"},
            {&comedi_cmd::convert_src, "time the conversions with its own timer (convert_src)"},
            {&comedi_cmd::scan_end_src, "end each scan after one channel (scan_end_src)"},
            {&comedi_cmd::stop_src, "scan on until stopped (stop_src)"},
        };
        for (const auto& s : sources) {
            if (asked.*s.src != answer.*s.src) return std::string("it cannot ") + s.what;
        }
        // Reached when the test failed but left each of the listed sources as asked: they are then
        // acceptable singly but not together.
        return "it cannot combine the trigger sources of a continuous timed scan";
    }
    if (result == 3 || result == 4) {
        if (asked.scan_begin_arg != answer.scan_begin_arg ||
            asked.convert_arg != answer.convert_arg) {
            // The sample timer may sit in either argument, and the changed one holds the board's
            // counter-offer. Asked for 100000 and answered with 125000, the message says a sample
            // every 125000 ns.
            const unsigned ns = asked.scan_begin_arg != answer.scan_begin_arg
                                    ? answer.scan_begin_arg
                                    : answer.convert_arg;
            return "it cannot sample 10000 times a second (its nearest: a sample every " +
                   std::to_string(ns) + " ns)";
        }
        if (asked.stop_arg != answer.stop_arg) return "it cannot scan on until stopped (stop_arg)";
        if (asked.start_arg != answer.start_arg) return "it cannot start at once (start_arg)";
        if (asked.scan_end_arg != answer.scan_end_arg) {
            return "it cannot scan a single channel (scan_end_arg)";
        }
        return "it refuses an argument of the command";
    }
    if (result == 5) return "it refuses the channel, range and reference asked (chanlist)";
    return "command_test answered " + std::to_string(result);
}

// The scan holds a reference to the board and the board creates the scan, so the scan's members
// that call the board are defined after both classes.
class ComediBoard;

// ---- The scan -------------------------------------------------------------------------------

// One comedi command streaming into the program's ring. In real time the board's own thread
// reads the device; in virtual time a clock listener and every status poll read what the
// device has by then, so a test's fake that times its samples by the clock plays as a board
// would, deterministically.
class ComediScan final : public RingScan {
public:
    ComediScan(ComediBoard& board, ComediLib& lib, unsigned subdevice, std::span<uint16_t> ring,
               bool started);
    // The producer has to be gone before any member is destroyed. After an explicit Stop this
    // second call returns at once.
    ~ComediScan() override { Stop(); }

    // The acquire pairs with the release store in Take: a reader that sees a total also sees the
    // ring entries it counts.
    uint64_t Total() const override { return total_.load(std::memory_order_acquire); }
    // A continuous command does not end by itself; one that failed stops delivering instead,
    // so that the program takes it for a stall and starts again from the probe.
    bool Ended() const override { return false; }
    void SetDeliveryBlock(uint64_t) override {}  // the board's driver decides its blocks
    void Stop() override;
    void CatchUp() override;
    // While frozen the device is still read, so its buffer does not fill up, but Take throws the
    // samples away. The total stands still, and after Thaw new samples go on at the next ring
    // position, with no gap in the ring for the dropped ones.
    void Freeze() override { frozen_.store(true, std::memory_order_release); }
    void Thaw() override { frozen_.store(false, std::memory_order_release); }

private:
    void Drain(int timeoutMs);
    void Take(const uint8_t* bytes, size_t n);
    void Fail(int error, long result);

    ComediBoard& board_;
    ComediLib& lib_;
    const unsigned subdevice_;
    std::span<uint16_t> ring_;
    const bool started_;               // the board took the command
    bool running_;                     // and nothing has failed since
    std::array<uint8_t, kReadBytes> buffer_{};
    size_t carried_ = 0;               // bytes of a sample split between two reads
    // The producer's own count, changed only with producing_ held; total_ is the copy that other
    // threads read.
    uint64_t produced_ = 0;
    std::atomic<uint64_t> total_{0};
    std::atomic<bool> frozen_{false};
    std::mutex producing_;             // the thread or listener, and CatchUp, take turns
    std::mutex publishedMutex_;
    std::condition_variable published_;
    // The total at the end of the last real-time CatchUp, which tells a poll whether anything new
    // has come since.
    uint64_t seenByPoll_ = 0;
    int listener_ = 0;
    bool stopped_ = false;
    std::jthread thread_;              // last: it stops and joins before the rest goes
};

// ---- The board ------------------------------------------------------------------------------

class ComediBoard final : public Board {
public:
    // A failed setup does not throw: the object exists, Present() is false and Trouble() says why.
    ComediBoard(const ComediOptions& options, std::unique_ptr<ComediLib> lib)
        : options_(options), lib_(std::move(lib)) {
        ready_ = Setup();
    }

    bool Present() const override {
        const std::lock_guard<std::mutex> lock(mutex_);
        return ready_ && !lost_;
    }
    // Never paced by the clock: StartScan streams the device.
    size_t Read(std::span<uint16_t>) override { return 0; }
    // Reads 0 V until the first samples arrive. Relaxed order is enough because the level stands
    // alone and no other data is read on the strength of it.
    uint16_t Level() const override { return level_.load(std::memory_order_relaxed); }
    std::string Describe() const override {
        std::string d = "comedi " + options_.device;
        if (!name_.empty()) d += " (" + name_ + ")";
        if (ready_) {
            d += ", subdevice " + std::to_string(subdevice_) + " channel " +
                 std::to_string(options_.channel);
        }
        return d;
    }
    BoardTrouble Trouble() const override {
        const std::lock_guard<std::mutex> lock(mutex_);
        return trouble_;
    }

    std::unique_ptr<RingScan> StartScan(std::span<uint16_t> ring) override;
    bool ConfigureOutput(int bit) override;
    bool DriveOutput(int bit, int value) override;

    // The scan's report of what went wrong; `lost`: the board cannot be used until Reset.
    void Report(BoardTrouble trouble, bool lost);
    void TroubleOfRead(int error, long result);
    // Goes through volts, so that boards of any resolution and range give the same codes. On a
    // 12-bit board with a -10 V to +10 V range, raw 4095 of maxdata 4095 is +10 V, which would be
    // code 65536 and saturates to 65535.
    uint16_t Convert(lsampl_t raw) {
        return VoltsToCode(comedi_to_phys(raw, &range_, maxdata_));
    }
    // The width of one sample in the device's byte stream, set by the SDF_LSAMPL flag. Take cuts
    // the stream by it, so a wrong width would garble each reading.
    size_t SampleBytes() const { return lsampl_ ? sizeof(lsampl_t) : sizeof(sampl_t); }
    void SetLevel(uint16_t code) { level_.store(code, std::memory_order_relaxed); }

private:
    bool Setup();
    bool SetupAnalogInput();
    bool SetupCommand();
    bool SetupOutputs();
    // Returns false so that a setup step can report and leave in one statement. The board is not
    // marked lost here, since ready_ staying false already makes it absent.
    bool Fail(BoardTrouble trouble) {
        Report(std::move(trouble), false);
        return false;
    }
    BoardTrouble Refused(const std::string& why) const;
    BoardTrouble Vanished() const;
    std::string Where() const {
        return options_.device + " subdevice " + std::to_string(subdevice_);
    }
    const unsigned* OutputChannel(int bit) const;

    ComediOptions options_;
    std::unique_ptr<ComediLib> lib_;
    std::string name_;  // driver and board, as comedi names them
    bool ready_ = false;
    unsigned subdevice_ = 0;
    comedi_range range_{};
    lsampl_t maxdata_ = 0;
    bool lsampl_ = false;
    // A member rather than a local because cmd_ points at it and needs it beyond setup.
    unsigned chanlist_ = 0;
    comedi_cmd cmd_{};
    int dioSubdevice_ = -1;
    bool dioConfigurable_ = false;
    std::atomic<uint16_t> level_{static_cast<uint16_t>(kZeroVoltCode)};
    mutable std::mutex mutex_;  // trouble_ and lost_, which the scan's thread reports
    BoardTrouble trouble_;
    // Once set it stays set for the life of this object; using the board again takes a new
    // ComediBoard.
    bool lost_ = false;
};

// The reason is placed inside two sentences, so it is passed as a clause without a capital or a
// full stop.
BoardTrouble ComediBoard::Refused(const std::string& why) const {
    return {"board missing: " + options_.device + " refuses the scan: " + why,
            "The board " + options_.device + " refuses the monitor's scan command: " + why + ".",
            "The monitor needs a board that streams one channel at 10000 samples a second; "
            "overtravel-board-check --list shows what this one offers."};
}

BoardTrouble ComediBoard::Vanished() const {
    return {"board missing: " + options_.device + " went away (unplugged?)",
            "The board " + options_.device + " went away: it was unplugged or lost its power.",
            "Connect the board again, then click Reset."};
}

void ComediBoard::Report(BoardTrouble trouble, bool lost) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // The same trouble reported again is neither stored nor printed, so a failure that repeats
        // does not flood the terminal. StartScan clears the trouble of a board that is not lost,
        // so a failure after a restart is printed anew.
        if (trouble_.brief == trouble.brief && lost_ == lost) return;
        trouble_ = trouble;
        lost_ = lost_ || lost;
    }
    // The program has no log of its own; a terminal or the journal keeps this.
    std::fprintf(stderr, "board 0: %s %s\n", trouble.problem.c_str(), trouble.action.c_str());
}

// Sorts a failed read by whether a new command can help. An ended scan, an overrun or an unknown
// error leaves the board present; only the errors that mean the device is gone mark it lost. The
// result is looked at first because a read of 0 bytes sets no meaningful error.
void ComediBoard::TroubleOfRead(int error, long result) {
    if (result == 0) {
        Report({"the board ended its scan", "The board " + options_.device + " ended its scan.",
                "The monitor starts it again."},
               false);
    } else if (error == EPIPE) {
        Report({"buffer overrun on " + options_.device,
                "The board's buffer overran: the computer read it too late and samples were lost.",
                "The monitor starts the scan again; if this repeats, the computer is too busy."},
               false);
    } else if (error == ENODEV || error == ENXIO || error == EIO) {
        Report(Vanished(), true);
    } else {
        Report({"reading " + options_.device + " failed: " + SystemText(error),
                "Reading the board " + options_.device + " failed: " + SystemText(error) + ".",
                "The monitor starts the scan again."},
               false);
    }
}

bool ComediBoard::Setup() {
    // Samples at the ends of the range are readings like any other, not "no value".
    comedi_set_global_oor_behavior(COMEDI_OOR_NUMBER);
    const std::string& dev = options_.device;
    if (!lib_->Open(dev)) {
        const int error = lib_->Errno();
        if (error == EACCES || error == EPERM) {
            return Fail({"board missing: no permission for " + dev + " (join group iocard)",
                         "The monitor may not open " + dev + ": its user is not in the group "
                         "that owns the comedi devices (iocard).",
                         "Add the user to the group (sudo adduser USER iocard), log in again, "
                         "then click Reset."});
        }
        if (error == ENOENT || error == ENODEV || error == ENXIO) {
            return Fail({"board missing: no " + dev,
                         "There is no comedi device " + dev + ": the board is not connected or "
                         "its driver is not loaded.",
                         "Connect the board, check its driver (overtravel-board-check --list "
                         "shows the devices), then click Reset."});
        }
        return Fail({"board missing: cannot open " + dev + ": " + lib_->Strerror(error),
                     "The comedi device " + dev + " cannot be opened: " +
                         lib_->Strerror(error) + ".",
                     "Check the board and its driver, then click Reset."});
    }
    name_ = lib_->DriverName() + " " + lib_->BoardName();
    // The order matters: the command needs the subdevice and channel list that the analog step
    // fills in, and the first step that fails stops the rest, so its trouble is the one kept.
    return SetupAnalogInput() && SetupCommand() && SetupOutputs();
}

bool ComediBoard::SetupAnalogInput() {
    const std::string& dev = options_.device;
    int sub = options_.subdevice;
    // A negative setting means the first analog input subdevice. One named in the options must
    // exist and be an analog input; otherwise it becomes -1 and shares the failure path of a
    // search that found nothing.
    if (sub < 0) {
        sub = lib_->FindSubdeviceByType(COMEDI_SUBD_AI, 0);
    } else if (sub >= lib_->GetNSubdevices() ||
               lib_->GetSubdeviceType(unsigned(sub)) != COMEDI_SUBD_AI) {
        sub = -1;
    }
    std::string which;
    if (options_.subdevice >= 0) which = std::to_string(options_.subdevice);
    BoardTrouble noInput;
    noInput.brief = "board missing: " + dev + " has no analog input";
    if (!which.empty()) noInput.brief += " at subdevice " + which;
    noInput.problem = "The board " + dev + " (" + name_ + ") has no analog input subdevice";
    if (!which.empty()) noInput.problem += " " + which;
    noInput.problem += ".";
    noInput.action = "Set device and subdevice in the file to the board's analog input "
                     "(overtravel-board-check --list shows them), then click Reset.";
    if (sub < 0) return Fail(noInput);
    subdevice_ = static_cast<unsigned>(sub);
    const int flags = lib_->GetSubdeviceFlags(subdevice_);
    // A negative result is tested first because as a bit pattern it would seem to have nearly
    // every flag set.
    if (flags < 0 || !(flags & (SDF_CMD_READ | SDF_CMD))) {
        return Fail(Refused("its analog input cannot stream (it takes no commands)"));
    }
    lsampl_ = (flags & SDF_LSAMPL) != 0;
    const int channels = lib_->GetNChannels(subdevice_);
    // The test for zero or less has to precede the cast: -1 as unsigned is 4294967295, and any
    // channel number would then pass.
    if (channels <= 0 || options_.channel >= unsigned(channels)) {
        return Fail(Refused("there is no channel " + std::to_string(options_.channel) +
                            " (channels 0 to " + std::to_string(channels - 1) + ")"));
    }
    if (!(flags & FlagOf(options_.reference))) {
        return Fail(Refused("it cannot measure with reference " +
                            std::string(ReferenceName(options_.reference))));
    }
    const int range = lib_->FindRange(subdevice_, options_.channel, UNIT_volt, -10, 10);
    if (range < 0 || !lib_->GetRange(subdevice_, options_.channel, unsigned(range), &range_)) {
        return Fail(Refused("no range of channel " + std::to_string(options_.channel) +
                            " covers -10 V to +10 V"));
    }
    maxdata_ = lib_->GetMaxdata(subdevice_, options_.channel);
    // Convert scales by maxdata_, so without one a raw value cannot be turned into volts.
    if (maxdata_ == 0) return Fail(Refused("its channel reports no resolution"));
    chanlist_ = CR_PACK(options_.channel, unsigned(range), ArefOf(options_.reference));
    return true;
}

bool ComediBoard::SetupCommand() {
    comedi_cmd cmd{};
    // The library fills in a timed command for this board first; the lines below then fix the
    // parts the monitor depends on: one channel per scan and no stop count.
    if (lib_->GetCmdGenericTimed(subdevice_, &cmd, 1, kPeriodNs) < 0) {
        const int error = lib_->Errno();
        if (error == ENODEV) return Fail(Vanished());
        return Fail(Refused("it has no timed command (" + lib_->Strerror(error) + ")"));
    }
    cmd.subdev = subdevice_;
    cmd.chanlist = &chanlist_;
    cmd.chanlist_len = 1;
    cmd.scan_end_src = TRIG_COUNT;
    cmd.scan_end_arg = 1;
    cmd.stop_src = TRIG_NONE;
    cmd.stop_arg = 0;
    // The test may round an argument once; a second pass must then find it valid.
    int result = -1;
    // Result 4 means an argument was adjusted, and the adjusted command is tried once more. If
    // 100000 ns becomes 100050 in the first pass, the second should answer 0 and end the loop; a
    // second 4 falls through to the refusal below. Any other nonzero result is refused at once.
    for (int pass = 0; pass < 2; ++pass) {
        // Kept because CommandTest overwrites cmd, and RefusedPart needs both versions to find the
        // changed field.
        const comedi_cmd asked = cmd;
        result = lib_->CommandTest(&cmd);
        if (result < 0) {
            const int error = lib_->Errno();
            if (error == ENODEV) return Fail(Vanished());
            return Fail(Refused("command_test failed: " + lib_->Strerror(error)));
        }
        if (result == 0) break;
        if (result != 4) return Fail(Refused(RefusedPart(result, asked, cmd)));
    }
    if (result != 0) return Fail(Refused("it keeps changing the command's arguments"));
    // With one channel per scan, a timer on the scan or on the conversion paces the samples
    // equally. Zero stands for no timer at all and fails the check that follows.
    const unsigned period = cmd.scan_begin_src == TRIG_TIMER ? cmd.scan_begin_arg
                            : cmd.convert_src == TRIG_TIMER  ? cmd.convert_arg
                                                             : 0;
    // A valid command may still carry a rounded period, so it is measured here: 99900 to 100100 ns
    // passes. The tolerance is added on the left rather than subtracted on the right, which keeps
    // the unsigned arithmetic clear of wrapping.
    if (period + kPeriodToleranceNs < kPeriodNs || period > kPeriodNs + kPeriodToleranceNs) {
        return Fail(Refused(period == 0 ? std::string("it has no timer for the samples")
                                        : "it cannot sample 10000 times a second (its nearest: a "
                                          "sample every " + std::to_string(period) + " ns)"));
    }
    cmd_ = cmd;
    return true;
}

// Without usable outputs the whole board counts as missing, even if its analog input is fine. A
// pure output subdevice is preferred to a configurable one when the options name none.
bool ComediBoard::SetupOutputs() {
    const std::string& dev = options_.device;
    int sub = options_.dioSubdevice;
    if (sub < 0) {
        sub = lib_->FindSubdeviceByType(COMEDI_SUBD_DO, 0);
        if (sub < 0) sub = lib_->FindSubdeviceByType(COMEDI_SUBD_DIO, 0);
    }
    // An index that was not found or lies past the last subdevice gives -1, which matches neither
    // type and so takes the same failure path as a subdevice of the wrong kind.
    const int type = sub >= 0 && sub < lib_->GetNSubdevices()
                         ? lib_->GetSubdeviceType(unsigned(sub))
                         : -1;
    if (type != COMEDI_SUBD_DO && type != COMEDI_SUBD_DIO) {
        std::string at;
        if (options_.dioSubdevice >= 0) {
            at = " at subdevice " + std::to_string(options_.dioSubdevice);
        }
        return Fail({"board missing: " + dev + " has no digital output" + at,
                     "The board " + dev + " has no digital output subdevice" + at +
                         " for the alarm and protection outputs.",
                     "Set dio_subdevice in the file to the board's digital outputs "
                     "(overtravel-board-check --list shows them), then click Reset."});
    }
    const int channels = lib_->GetNChannels(unsigned(sub));
    for (const unsigned c : {options_.alarmChannel, options_.armedChannel}) {
        if (channels <= 0 || c >= unsigned(channels)) {
            return Fail({"board missing: " + dev + " has no digital channel " + std::to_string(c),
                         "Subdevice " + std::to_string(sub) + " of " + dev + " has no channel " +
                             std::to_string(c) + " (channels 0 to " +
                             std::to_string(channels - 1) + ").",
                         "Set alarm_channel and armed_channel in the file to the channels wired "
                         "to the bodymaker, then click Reset."});
        }
    }
    dioSubdevice_ = sub;
    // Only a DIO subdevice has a direction to set; ConfigureOutput skips that step for a DO one.
    dioConfigurable_ = type == COMEDI_SUBD_DIO;
    return true;
}

// Maps the port's bit 0 to the alarm channel and bit 1 to the armed channel. Other bits give null,
// which both callers turn into a refusal.
const unsigned* ComediBoard::OutputChannel(int bit) const {
    if (bit == 0) return &options_.alarmChannel;
    if (bit == 1) return &options_.armedChannel;
    return nullptr;
}

bool ComediBoard::ConfigureOutput(int bit) {
    const unsigned* channel = OutputChannel(bit);
    if (!channel || !Present()) return false;
    if (!dioConfigurable_) return true;
    if (lib_->DioConfig(unsigned(dioSubdevice_), *channel, COMEDI_OUTPUT) >= 0) return true;
    // Only a vanished device marks the board lost. Any other failure is this one call's result and
    // leaves the board present.
    if (lib_->Errno() == ENODEV) Report(Vanished(), true);
    return false;
}

bool ComediBoard::DriveOutput(int bit, int value) {
    const unsigned* channel = OutputChannel(bit);
    if (!channel || !Present()) return false;
    if (lib_->DioWrite(unsigned(dioSubdevice_), *channel, value ? 1u : 0u) >= 0) return true;
    if (lib_->Errno() == ENODEV) Report(Vanished(), true);
    return false;
}

// Returns a scan even when the command could not be started, because null would tell the caller to
// pace Read by the clock, and Read here delivers nothing. Such a scan never produces, so its total
// stays 0.
std::unique_ptr<RingScan> ComediBoard::StartScan(std::span<uint16_t> ring) {
    // A new command starts clean: what went wrong with the last one is over, unless the board
    // itself is gone.
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!lost_) trouble_ = {};
    }
    bool started = false;
    if (ready_ && !lost_) {
        // The scan's reads come from the device's current read subdevice, so it has to be the one
        // the command runs on before the command starts.
        if (lib_->GetReadSubdevice() != int(subdevice_)) lib_->SetReadSubdevice(subdevice_);
        // The driver gets a copy, so cmd_ stays as it was tested and can be issued again for the
        // next scan.
        comedi_cmd cmd = cmd_;
        cmd.chanlist = &chanlist_;
        started = lib_->Command(&cmd) >= 0;
        // Each failure to start marks the board lost, a busy one too: Present() turns false and
        // this object issues no further command.
        if (!started) {
            const int error = lib_->Errno();
            if (error == ENODEV) {
                Report(Vanished(), true);
            } else if (error == EBUSY) {
                Report({"board missing: " + Where() + " is busy",
                        "Another program uses the analog input of " + options_.device + ".",
                        "Close the other program, then click Reset."},
                       true);
            } else {
                Report(Refused("command failed: " + lib_->Strerror(error)), true);
            }
        }
    }
    return std::make_unique<ComediScan>(*this, *lib_, subdevice_, ring, started);
}

// ---- The scan, continued --------------------------------------------------------------------

ComediScan::ComediScan(ComediBoard& board, ComediLib& lib, unsigned subdevice,
                       std::span<uint16_t> ring, bool started)
    : board_(board), lib_(lib), subdevice_(subdevice), ring_(ring), started_(started),
      running_(started) {
    // Without a command there is nothing to read, so neither a thread nor a listener is set up and
    // Stop has only flags to change.
    if (!running_) return;
    if (os::Clock::Mode() == os::ClockMode::Virtual) {
        listener_ = os::Clock::Subscribe([this](int64_t, int64_t) { Drain(0); });
    } else {
        // Started in the constructor's body, when the members it uses are all initialised. It ends
        // on a stop request or once Fail has cleared running_.
        thread_ = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested() && running_) Drain(kThreadWaitMs);
        });
    }
}

// Producers end first and the command is cancelled after them; the other way round, a read on the
// cancelled command could be reported as trouble. Once the thread has joined or the listener is
// gone, the total is final.
void ComediScan::Stop() {
    if (stopped_) return;
    stopped_ = true;
    if (listener_ != 0) os::Clock::Unsubscribe(listener_);
    listener_ = 0;
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
    // A command that failed may still hold the subdevice until it is cancelled.
    if (started_ && board_.Present()) lib_.Cancel(subdevice_);
    running_ = false;
}

void ComediScan::CatchUp() {
    if (os::Clock::Mode() == os::ClockMode::Virtual) {
        // Virtual time has no reading thread, so the poll itself fetches what the device holds by
        // now. After Stop it must not read any more.
        if (!stopped_) Drain(0);
        return;
    }
    // Real time: the thread reads; a poll that would find nothing new waits a moment for it.
    std::unique_lock<std::mutex> lock(publishedMutex_);
    // Returns at once if samples have come since the last poll and otherwise sleeps for at most
    // the idle wait, so a program that polls in a tight loop does not use up a processor.
    published_.wait_for(lock, std::chrono::microseconds(kComediIdlePollWaitUs),
                        [this] { return Total() != seenByPoll_; });
    seenByPoll_ = Total();
}

// Reads until the device has nothing more, fails or the limit is reached. Only the first read may
// wait; the others take what is already there. The limit of 64 reads of up to 16384 bytes, 1 MiB
// in all, makes the producer give up the lock now and then even under a steady flood.
void ComediScan::Drain(int timeoutMs) {
    const std::lock_guard<std::mutex> lock(producing_);
    for (int reads = 0; running_ && reads < kMaxReadsPerDrain; ++reads) {
        int error = 0;
        // New bytes go behind the part of a sample left from the last read. That part is shorter
        // than one sample, so there is room for more.
        const long n = lib_.Read(buffer_.data() + carried_, buffer_.size() - carried_,
                                 reads == 0 ? timeoutMs : 0, &error);
        // EAGAIN only means that no data came in time. Any other error, and a read of 0 bytes,
        // ends the scan through Fail.
        if (n < 0 && error == EAGAIN) return;
        if (n <= 0) {
            Fail(error, n);
            return;
        }
        Take(buffer_.data(), carried_ + static_cast<size_t>(n));
    }
}

// Converts the whole samples of the first n bytes into the ring and publishes them; a sample
// cut in two waits at the buffer's start for its other bytes.
void ComediScan::Take(const uint8_t* bytes, size_t n) {
    const size_t size = board_.SampleBytes();
    // With 4-byte samples and 10 bytes, 8 are converted and 2 carried; the next read then fills in
    // from offset 2.
    const size_t whole = n - n % size;
    // Frozen samples are skipped, but the carry below is still kept up. Otherwise the stream would
    // be out of step by part of a sample after Thaw.
    if (!frozen_.load(std::memory_order_acquire) && whole > 0) {
        uint16_t code = 0;
        for (size_t at = 0; at < whole; at += size) {
            lsampl_t raw = 0;
            if (size == sizeof(lsampl_t)) {
                std::memcpy(&raw, bytes + at, sizeof raw);
            } else {
                sampl_t s = 0;
                std::memcpy(&s, bytes + at, sizeof s);
                raw = s;
            }
            code = board_.Convert(raw);
            // The count never wraps back with the ring, only the index does: in a ring of 1000,
            // sample 1000 overwrites position 0.
            ring_[produced_ % ring_.size()] = code;
            ++produced_;
        }
        // The newest sample of the batch is what the input shows now.
        board_.SetLevel(code);
        {
            // The total is atomic, but it is stored under the waiter's mutex so that the change
            // and its notification cannot fall between CatchUp's test and its sleep, which would
            // cost that poll the full wait.
            const std::lock_guard<std::mutex> lock(publishedMutex_);
            total_.store(produced_, std::memory_order_release);
        }
        published_.notify_all();
    }
    carried_ = n - whole;
    // memmove, because the source lies in the same buffer and may overlap the destination.
    std::memmove(buffer_.data(), bytes + whole, carried_);
}

// Clearing running_ ends both the drain loop and the thread, and the total stays where it was. The
// command itself is cancelled later, in Stop.
void ComediScan::Fail(int error, long result) {
    running_ = false;
    board_.TroubleOfRead(error, result);
}

}  // namespace

// Serves the messages and ParseReference alike, so the word an operator reads is the word the
// parser accepts.
std::string_view ReferenceName(ComediOptions::Reference reference) {
    switch (reference) {
        case ComediOptions::Reference::Ground: return "ground";
        case ComediOptions::Reference::Common: return "common";
        case ComediOptions::Reference::Differential: return "differential";
    }
    return "ground";
}

// The match is exact, case included. When it fails, *reference keeps its value, so a default set
// by the caller survives.
bool ParseReference(std::string_view text, ComediOptions::Reference* reference) {
    for (const auto r : {ComediOptions::Reference::Ground, ComediOptions::Reference::Common,
                         ComediOptions::Reference::Differential}) {
        if (text == ReferenceName(r)) {
            *reference = r;
            return true;
        }
    }
    return false;
}

// Takes over the library object and never returns null: a device that cannot be opened gives a
// board whose Present() is false and whose Trouble() explains it.
std::unique_ptr<Board> OpenComediBoard(const ComediOptions& options,
                                       std::unique_ptr<ComediLib> lib) {
    return std::make_unique<ComediBoard>(options, std::move(lib));
}

}  // namespace daq
