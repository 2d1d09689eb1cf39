// The analog front end of board 0: where the samples of its channel 0 come from. The
// simulator, a replayed recording, a real board through comedi and a missing board are the
// kinds; which one is board 0 comes from the board configuration file (config.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace daq {

// What is wrong with a board, told to the operator: a few words for the state line, then one
// sentence each for the problem and what to do about it. Empty when nothing is wrong.
struct BoardTrouble {
    std::string brief;
    std::string problem;
    std::string action;
    bool empty() const { return brief.empty(); }
};

inline constexpr int kSampleRate = 10000;             // samples a second, every board
inline constexpr double kVoltsPerCode = 10.0 / 32768;  // the +-10 V range
inline constexpr int32_t kZeroVoltCode = 32768;

// Nearest code, saturated to the 16-bit range (NaN gives 0 V).
uint16_t VoltsToCode(double volts);
inline double CodeToVolts(uint16_t code) { return (code - kZeroVoltCode) * kVoltsPerCode; }

// What the device needs of a running scan, whoever produces it: the clock-paced Scan (scan.h), or
// a real board's own stream (comedi.h).
class RingScan {
public:
    virtual ~RingScan() = default;
    // Samples written so far (acquire: they are all in the ring).
    virtual uint64_t Total() const = 0;
    // The signal ended: the scan is over and the total final.
    virtual bool Ended() const = 0;
    virtual void SetDeliveryBlock(uint64_t block) = 0;
    // Stops producing; after this the total is final.
    virtual void Stop() = 0;
    // Called by every status poll before it reads the total.
    virtual void CatchUp() = 0;
    virtual void Freeze() = 0;
    virtual void Thaw() = 0;
};

class Board {
public:
    virtual ~Board() = default;

    // False for a missing board: probes fail and no scan starts.
    virtual bool Present() const = 0;

    // Writes the next codes of channel 0, in order. Returns how many it wrote: fewer than
    // out.size() only when the signal has ended (a recording played once). The stream is the
    // same whatever the sizes of the reads.
    virtual size_t Read(std::span<uint16_t> out) = 0;

    // The code the input shows now, without taking a sample from the stream: the single
    // readings of a finite scan.
    virtual uint16_t Level() const = 0;

    // One line for messages, such as "simulator, scenario demo, seed 1".
    virtual std::string Describe() const = 0;

    // A board that streams on its own clock makes its own continuous scan around the ring;
    // null (every simulated board) lets the clock pace Read.
    virtual std::unique_ptr<RingScan> StartScan(std::span<uint16_t> /*ring*/) { return nullptr; }

    // Why the board is not present, or why its scan stopped delivering.
    virtual BoardTrouble Trouble() const { return {}; }

    // The auxiliary port's bits 0 and 1 on a real board's outputs. False when the board
    // refused; simulated boards have nothing to drive.
    virtual bool ConfigureOutput(int /*bit*/) { return true; }
    virtual bool DriveOutput(int /*bit*/, int /*value*/) { return true; }
};

// No board 0 at all: the program's probe reports it missing.
class NoBoard final : public Board {
public:
    bool Present() const override { return false; }
    size_t Read(std::span<uint16_t>) override { return 0; }
    uint16_t Level() const override { return kZeroVoltCode; }
    std::string Describe() const override { return "no board"; }
};

}  // namespace daq
