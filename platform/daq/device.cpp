/*
 * Keeps the state of one board around a Board and at most one running scan. StartContinuous makes
 * the scan, Poll turns its running total into a status, and StopScan ends it and keeps the final
 * status in last_ for later polls. Faults freeze the scan while it still counts as running. The
 * scan is started on the board, so it has to be stopped before the board is replaced. The
 * functions at the end own the process's single Device, load its board from the configuration, and
 * keep the path and message of the last loading to explain a missing board.
 */
#include "platform/daq/device.h"

#include <algorithm>
#include <cctype>
#include <cassert>
#include <cstdio>
#include <utility>

#include "platform/daq/cbw.h"
#include "platform/daq/config.h"
#include "platform/os/clock.h"
#include "platform/os/paths.h"

namespace daq {

// board_ is never null: it starts as a NoBoard, and Install puts another in place of a null.
// Connected and the other methods use it unchecked.
Device::Device() : board_(std::make_unique<NoBoard>()) {
    // The clock must outlive the scan's producer, so it is made first and destroyed last.
    os::Clock::Mode();
    value_.fill(-1);
}

// The ring belongs to whoever called StartContinuous and must stay alive until this or an earlier
// StopScan.
Device::~Device() { StopScan(); }

void Device::Install(std::unique_ptr<Board> board) {
    // Stopped while the old board still exists. Faults, digital bits and last_ are kept, so a poll
    // after the change still reports the stopped scan's count.
    StopScan();
    board_ = board ? std::move(board) : std::make_unique<NoBoard>();
}

void Device::Reset(std::unique_ptr<Board> board) {
    // Goes first: its StopScan stores a final snapshot in last_, which would undo the clearing
    // below if it came later.
    Install(std::move(board));
    unplugged_ = false;
    stalled_ = false;
    mute_ = false;
    output_.fill(false);
    value_.fill(-1);
    bitWrites_.clear();
    last_ = ScanStatus{};
    lastPolled_ = 0;
    positionTotal_ = 0;
    position_ = 0;
    deliveryBlock_ = 1;
}

// ---- Faults ---------------------------------------------------------------------------------

void Device::Inject(Fault fault) {
    if (fault == Fault::Unplugged) unplugged_ = true;
    if (fault == Fault::Stalled) stalled_ = scan_ != nullptr;
    if (fault == Fault::Mute) mute_ = true;
    // Without a scan there is nothing to freeze; a mute is then remembered and applied by
    // StartContinuous.
    if (scan_) scan_->Freeze();
}

void Device::Clear(Fault fault) {
    if (fault == Fault::Unplugged) PlugIn();
    if (fault == Fault::Mute && mute_) {
        mute_ = false;
        // The faults share one freeze, so lifting the mute may thaw the scan only when neither of
        // the others still holds it.
        if (scan_ && !stalled_ && !unplugged_) scan_->Thaw();
    }
}

void Device::PlugIn() {
    // Without this test, a call on a connected board would wipe its configured outputs.
    if (!unplugged_) return;
    unplugged_ = false;
    output_.fill(false);
    value_.fill(-1);
}

bool Device::Has(Fault fault) const {
    switch (fault) {
        case Fault::Unplugged: return unplugged_;
        case Fault::Stalled: return stalled_;
        case Fault::Mute: return mute_;
    }
    return false;
}

// ---- Analog input ---------------------------------------------------------------------------

void Device::ReadFinite(int lowChan, int highChan, int32_t count, uint16_t* buffer) {
    const int channels = highChan - lowChan + 1;
    assert(channels > 0 && count >= 0 && buffer);
    // Read once, so all channel 0 samples of one call are equal.
    const uint16_t level = board_->Level();
    for (int32_t i = 0; i < count; ++i) {
        // Channels 0 to 1 with a count of 4 give level, 0 V, level, 0 V. The count need not be a
        // multiple of the channels; the last round is then cut short.
        const int channel = lowChan + i % channels;
        buffer[i] = channel == 0 ? level : static_cast<uint16_t>(kZeroVoltCode);
    }
}

void Device::StartContinuous(uint16_t* ring, int32_t ringSize) {
    assert(ring && ringSize > 0 && Connected());
    // Must come before ringSize_ changes, since the old scan's final index is worked out with the
    // old size.
    StopScan();
    stalled_ = false;
    ringSize_ = static_cast<size_t>(ringSize);
    // With 0 here, a first poll that finds no samples already counts as idle.
    lastPolled_ = 0;
    positionTotal_ = 0;
    position_ = 0;
    last_ = ScanStatus{};
    const std::span<uint16_t> span(ring, ringSize_);
    // A real board streams on its own; the others are paced by the clock.
    scan_ = board_->StartScan(span);
    if (!scan_) scan_ = std::make_unique<Scan>(*board_, span, deliveryBlock_);
    // A mute outlives the scan it was set on, so each new scan has to be frozen again.
    if (mute_) scan_->Freeze();
}

void Device::SetDeliveryBlock(uint32_t samples) {
    // A block of 0 is raised to 1. The value is also kept for scans started later.
    deliveryBlock_ = std::max<uint32_t>(samples, 1);
    if (scan_) scan_->SetDeliveryBlock(deliveryBlock_);
}

void Device::StopScan() {
    if (!scan_) return;
    // The producer first: a block it writes after the snapshot would sit in the ring unreported.
    scan_->Stop();
    // Taken while scan_ still exists, since Snapshot would otherwise return the old last_. The
    // status is then forced to idle because a scan stopped by hand need not have ended by itself.
    last_ = Snapshot();
    last_.status = SCAN_IDLE;
    scan_.reset();
    stalled_ = false;
}

// `position` is the total's place in the ring, total mod the ring size.
ScanStatus Device::StatusOf(bool ended, uint64_t total, size_t position) const {
    // With a ring of 1000, a total of 1 has position 1 and index 0, and a total of 1000 has
    // position 0 and index 999. The count wraps to 0 at 2^31 while the index goes on following the
    // full total, so one cannot be derived from the other.
    ScanStatus s;
    s.status = ended ? SCAN_IDLE : SCAN_RUNNING;
    s.count = PublishedCount(total);
    // The newest sample, total - 1, sits one place before it.
    s.index = total == 0 ? 0 : static_cast<int32_t>(position == 0 ? ringSize_ - 1 : position - 1);
    return s;
}

ScanStatus Device::Snapshot() const {
    if (!scan_) return last_;
    // Ended first: once it is set, the total is final.
    const bool ended = scan_->Ended();
    const uint64_t total = scan_->Total();
    // Uses the plain modulo, which leaves the cached position alone and lets this method be const.
    return StatusOf(ended, total, static_cast<size_t>(total % ringSize_));
}

size_t Device::RingPositionOf(uint64_t total) {
    // The short way holds only for a step forward of less than one ring; the sum then stays below
    // twice the size and one subtraction is enough. With a ring of 1000, going from total 1900
    // (position 900) to 2050 gives 1050, then 50. A smaller total or a longer jump takes the
    // modulo.
    if (total < positionTotal_ || total - positionTotal_ >= ringSize_) {
        position_ = static_cast<size_t>(total % ringSize_);
    } else {
        position_ += static_cast<size_t>(total - positionTotal_);
        if (position_ >= ringSize_) position_ -= ringSize_;
    }
    positionTotal_ = total;
    return position_;
}

void Device::Poll(ScanStatus& out) {
    if (!scan_) {
        out = last_;
        return;
    }
    scan_->CatchUp();
    // Read before the total, as in Snapshot: the other way round, an end could be paired with a
    // total that had grown since.
    const bool ended = scan_->Ended();
    const uint64_t total = scan_->Total();
    if (!ended && total == lastPolled_) os::Clock::AdvanceUs(kIdlePollCostUs);
    lastPolled_ = total;
    out = StatusOf(ended, total, RingPositionOf(total));
}

// ---- Digital port ---------------------------------------------------------------------------

int Device::ConfigureBit(int bit, bool output) {
    if (bit < 0 || bit >= kPortBits) return BADBIT;
    // Only a change to output reaches the board. A change to input just clears the flag, after
    // which WriteBit answers NOTOUTPUT.
    if (output && !board_->ConfigureOutput(bit)) return board_->Present() ? BADBIT : BADBOARD;
    output_[static_cast<size_t>(bit)] = output;
    return NOERRORS;
}

int Device::WriteBit(int port, int bit, int value) {
    int result = NOERRORS;
    // The first failing test decides the result, so a bad port on an unplugged board gives
    // BADBOARD. The range test has to precede the lookup in output_, and the board is driven only
    // when all else holds.
    if (!Connected()) result = BADBOARD;
    else if (port != AUXPORT) result = BADPORT;
    else if (bit < 0 || bit >= kPortBits) result = BADBIT;
    else if (value != 0 && value != 1) result = BADARGUMENT;
    else if (!output_[static_cast<size_t>(bit)]) result = NOTOUTPUT;
    else if (!board_->DriveOutput(bit, value)) result = board_->Present() ? BADBIT : BADBOARD;
    if (result == NOERRORS) value_[static_cast<size_t>(bit)] = value;
    // Refused writes are recorded too, so a record's port, bit and value may be out of range.
    if (bitWrites_.size() == kMaxBitWrites) bitWrites_.pop_front();
    bitWrites_.push_back(BitWrite{os::Clock::NowUs(), SamplesWritten(), port, bit, value, result});
    return result;
}

int Device::OutputBit(int bit) const {
    if (bit < 0 || bit >= kPortBits) return -1;
    return value_[static_cast<size_t>(bit)];
}

std::vector<BitWrite> Device::TakeBitWrites() {
    std::vector<BitWrite> taken(bitWrites_.begin(), bitWrites_.end());
    bitWrites_.clear();
    return taken;
}

// ---- Board 0 --------------------------------------------------------------------------------

namespace {

// A static inside a function is made at first use, so it is ready even when board 0 is needed
// during static initialization.
std::string& ConfigError() {
    static std::string error;
    return error;
}

// The file read last, as mapped.
std::string& ConfigPath() {
    static std::string path;
    return path;
}

std::unique_ptr<Board> LoadReporting(std::string_view configPath) {
    // Stored before loading, so that the file can be named even when it fails. LoadBoard gets the
    // unmapped path because it maps it itself.
    ConfigPath() = os::MapPath(configPath);
    std::unique_ptr<Board> board = LoadBoard(configPath, &ConfigError());
    // The program itself has nowhere to say why board 0 is missing; a terminal does.
    if (!ConfigError().empty()) {
        std::fprintf(stderr, "board configuration: %s\n", ConfigError().c_str());
    }
    return board;
}

}  // namespace

Device& BoardZero() {
    // The lambda loads the board once, during the first call. Nothing it calls may call BoardZero,
    // since entering a static's initialization again is undefined.
    static Device& device = []() -> Device& {
        static Device d;
        d.Install(LoadReporting(os::kBoardConfigFile));
        return d;
    }();
    return device;
}

bool ReloadBoardZero(std::string_view configPath) {
    // Fetched first: on first use BoardZero loads the standard file, which would otherwise
    // overwrite the path and message of the load below.
    Device& device = BoardZero();
    device.Install(LoadReporting(configPath));
    return ConfigError().empty();
}

const std::string& LastConfigError() { return ConfigError(); }

MissingBoard ExplainMissingBoard() {
    MissingBoard m;
    // Also fetched before the path and error are read, because the first use fills them in.
    Device& device = BoardZero();
    m.file = ConfigPath();
    std::string error = ConfigError();
    // Without a slash, find_last_of gives npos, and npos + 1 is 0, so the whole name is kept.
    const std::string name = m.file.substr(m.file.find_last_of('/') + 1);
    // The order matters: a configuration error also leaves a NoBoard, and a later test would
    // report it as board = none.
    if (!error.empty()) {
        // The error starts with the file's name, which the explanation gives on its own.
        if (error.starts_with(m.file + ": ")) error.erase(0, m.file.size() + 2);
        m.brief = "configuration error: " + name + " " + error;
        if (!error.empty()) {
            // toupper is undefined for negative values, hence the cast. The brief was built above
            // and keeps the small letter.
            error[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(error[0])));
        }
        m.problem = "The file cannot be used: " + error + ".";
        m.action = "Correct the file (its example is in /usr/share/overtravel), then click Reset: "
                   "Reset reads it again.";
    } else if (const BoardTrouble t = device.board().Trouble();
               !device.board().Present() && !t.empty()) {
        m.problem = t.problem;
        m.brief = t.brief;
        m.action = t.action;
    } else if (!device.board().Present()) {
        m.problem = "The file says board = none: no board is connected to the monitor.";
        m.brief = "board missing: " + name + " says board = none";
        m.action = "Choose a board in the file, then click Reset: Reset reads it again.";
    } else {
        // Here the file was good and the board is present, so the cause lies on the device's side,
        // such as a pulled cable.
        m.problem = "Board 0 (" + device.board().Describe() + ") does not answer.";
        m.brief = "board missing: board 0 does not answer";
        m.action = "Check its cable and power, then click Reset.";
    }
    return m;
}

std::string ExplainStall() {
    const BoardTrouble t = BoardZero().board().Trouble();
    if (t.empty()) return "the board delivers no samples; starting its scan again";
    return "the board delivers no samples (" + t.brief + "); starting its scan again";
}

void ResetBoardZero() {
    Device& device = BoardZero();
    // Unlike ReloadBoardZero, which only installs the board, this also clears faults, bits and the
    // write record.
    device.Reset(LoadReporting(os::kBoardConfigFile));
}

}  // namespace daq
