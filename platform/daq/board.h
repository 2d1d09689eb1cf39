// The analog front end of board 0: where the samples of its channel 0 come from. The
// simulator, a replayed recording and a missing board are the three kinds; which one is
// board 0 comes from the board configuration file (config.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace daq {

inline constexpr int kSampleRate = 10000;             // samples a second, every board
inline constexpr double kVoltsPerCode = 10.0 / 32768;  // the +-10 V range
inline constexpr int32_t kZeroVoltCode = 32768;

// Nearest code, saturated to the 16-bit range (NaN gives 0 V).
uint16_t VoltsToCode(double volts);
inline double CodeToVolts(uint16_t code) { return (code - kZeroVoltCode) * kVoltsPerCode; }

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
