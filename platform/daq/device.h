// Board 0 as the board library sees it: the box on the USB cable, with its analog front end
// (a Board: simulator, replay or none), its continuous scan, its auxiliary digital port, and
// the faults a test or a tool can switch on. The cb... operations (cbw.h) act on it.
//
// Faults are switches on the box and outlive a reload of the configuration:
// - Unplugged: the cable is pulled. Probes and scans report the board missing; a scan that
//   was running stops delivering but still reports itself running, since the library cannot
//   tell a pulled cable from a slow bus. PlugIn() connects it again (its digital bits come
//   back unconfigured, as after power-up).
// - Stalled: the running scan stops delivering while its status stays running. Starting a
//   new scan clears it; without a running scan it does nothing.
// - Mute: every scan, the running one and each one started later, is accepted and reports
//   itself running but never delivers a sample, as a board whose transfers never complete.
//   Clear(Fault::Mute) lets the scans deliver again, the running one included unless it is
//   stalled or unplugged.
//
// Every cbDBitOut is recorded with the clock and the scan's sample count.
//
// Everything here belongs to the program's one thread, except the scan's producer.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/daq/board.h"
#include "platform/daq/scan.h"

namespace daq {

enum class Fault { Unplugged, Stalled, Mute };

struct BitWrite {
    int64_t timeUs = 0;         // the program clock
    uint64_t sampleCount = 0;   // samples the current scan had written (0 without a scan)
    int port = 0, bit = 0, value = 0;
    int result = 0;             // what cbDBitOut returned
    friend bool operator==(const BitWrite&, const BitWrite&) = default;
};

struct ScanStatus {
    int16_t status = 0;  // 1 running, 0 not
    int32_t count = 0;   // samples so far, modulo 2^31
    int32_t index = 0;   // ring position of the newest sample (0 before the first)
};

// The published 32-bit count of a scan that has written total samples: the total modulo 2^31,
// so that it never turns negative on a run of days.
inline int32_t PublishedCount(uint64_t total) { return static_cast<int32_t>(total & 0x7fffffff); }

class Device {
public:
    static constexpr int kPortBits = 8;
    // What a status poll that finds nothing new costs in virtual time: a poll loop that spins
    // on an idle board lets time pass, as it does on a real one.
    static constexpr int64_t kIdlePollCostUs = 10;
    // The bit-write record keeps this many of the newest entries.
    static constexpr size_t kMaxBitWrites = 100000;

    Device();
    ~Device();

    // ---- The front end ----
    void Install(std::unique_ptr<Board> board);  // stops any scan first
    Board& board() { return *board_; }
    // Present and plugged in.
    bool Connected() const { return board_->Present() && !unplugged_; }

    // ---- Faults ----
    void Inject(Fault fault);
    void Clear(Fault fault);  // Unplugged: as PlugIn(); Stalled: only a new scan clears it
    void PlugIn();
    bool Has(Fault fault) const;

    // ---- Analog input ----
    // Finite scan: count codes, channels lowChan..highChan interleaved; channel 0 reads the
    // front end's present level, the others 0 V.
    void ReadFinite(int lowChan, int highChan, int32_t count, uint16_t* buffer);
    void StartContinuous(uint16_t* ring, int32_t ringSize);
    void StopScan();
    bool ScanRunning() const { return scan_ != nullptr; }
    // Scans publish their samples this many at a time (scan.h); 1 until Reset says otherwise.
    void SetDeliveryBlock(uint32_t samples);
    ScanStatus Poll() {
        ScanStatus s;
        Poll(s);
        return s;
    }
    // The same into `out`, for the library's status call: a 12-byte status returned by value
    // goes through the stack in a way that stalls the processor on every turn.
    void Poll(ScanStatus& out);
    uint64_t SamplesWritten() const { return scan_ ? scan_->Total() : 0; }

    // ---- Digital port ----
    int ConfigureBit(int bit, bool output);
    int WriteBit(int port, int bit, int value);
    // -1 until the bit is written.
    int OutputBit(int bit) const;
    const std::deque<BitWrite>& BitWrites() const { return bitWrites_; }
    std::vector<BitWrite> TakeBitWrites();

    // Back to a freshly plugged-in board with the given front end: no scan, no faults, no
    // record.
    void Reset(std::unique_ptr<Board> board);

private:
    ScanStatus StatusOf(bool ended, uint64_t total, size_t position) const;
    ScanStatus Snapshot() const;
    // The ring position of a total, moved on from the last one found: a poll comes every turn,
    // and a 64-bit modulo each time costs more than the rest of the poll.
    size_t RingPositionOf(uint64_t total);

    std::unique_ptr<Board> board_;
    std::unique_ptr<RingScan> scan_;
    size_t ringSize_ = 1;
    ScanStatus last_;           // what a poll reports once the scan has stopped
    uint64_t lastPolled_ = 0;   // the total the previous poll saw
    uint64_t positionTotal_ = 0;  // a total and its ring position, total mod the ring size
    size_t position_ = 0;
    uint32_t deliveryBlock_ = 1;
    bool unplugged_ = false;
    bool stalled_ = false;
    bool mute_ = false;
    std::array<bool, kPortBits> output_{};
    std::array<int, kPortBits> value_{};
    std::deque<BitWrite> bitWrites_;
};

// Board 0. On first use it reads the board configuration file.
Device& BoardZero();

// Reads the board configuration file (a program path) again and installs its board; faults
// stay. The message of the last failed reading, empty after a good one.
bool ReloadBoardZero(std::string_view configPath);
const std::string& LastConfigError();

// Why board 0 is missing, for the operator and the installer: the file that was read, what was
// wrong (with its line) or that the board does not answer, and what to do about it.
struct MissingBoard {
    std::string file;     // the board configuration file, as this system names it
    std::string problem;  // one sentence
    std::string action;   // one sentence
    std::string brief;    // a few words for a status line: which file and line, or what
};
MissingBoard ExplainMissingBoard();

// The state line's words for a running scan that stopped delivering, with what the board knows
// of why (a buffer overrun, say).
std::string ExplainStall();

// For tests: board 0 as at process start, with the front end of the configuration file.
void ResetBoardZero();

}  // namespace daq
