// Board 0 driven as the monitor drives it, through the library's operations: the probe, the
// continuous scan around a ring of the program's size, and the status poll.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/daq/cbw.h"
#include "platform/daq/device.h"

namespace boardcalls {

inline constexpr int32_t kRing = 15872;
inline constexpr int kContinuous = BACKGROUND | CONTINUOUS | CONVERTDATA | BLOCKIO;  // 107
inline constexpr const char* kConfigPath = "C:\\Program Files\\Measurement Computing\\DAQ\\CB.CFG";

inline std::vector<uint16_t> NewRing() { return std::vector<uint16_t>(kRing); }

inline int Start(std::vector<uint16_t>& ring) {
    int32_t rate = 10000;
    return cbAInScan(0, 0, 0, kRing, &rate, BIP10VOLTS, ring.data(), kContinuous);
}

inline int Probe(std::vector<uint16_t>& ring) {
    int32_t rate = 10000;
    return cbAInScan(0, 0, 1, 8, &rate, BIP10VOLTS, ring.data(), 0);
}

inline daq::ScanStatus Status() {
    daq::ScanStatus s;
    EXPECT_EQ(cbGetIOStatus(0, &s.status, &s.count, &s.index, AIFUNCTION), NOERRORS);
    return s;
}

}  // namespace boardcalls
