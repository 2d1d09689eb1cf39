// Board 0 driven as the monitor drives it, through the library's operations: the probe, the
// continuous scan around a ring of the program's size, and the status poll.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/daq/cbw.h"
#include "platform/daq/device.h"
#include "platform/os/clock.h"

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

// A started scan over `turns` sleeps of 10 ms: each brings exactly 100 samples, and the index is
// the newest one's place in the ring.
inline void ExpectHundredSamplesATurn(int turns) {
    int32_t last = Status().count;
    EXPECT_EQ(last, 0);
    for (int turn = 1; turn <= turns; ++turn) {
        Sleep(10);
        const daq::ScanStatus s = Status();
        ASSERT_EQ(s.status, SCAN_RUNNING);
        ASSERT_EQ(s.count - last, 100) << "turn " << turn;
        ASSERT_EQ(s.index, (s.count - 1) % kRing) << "turn " << turn;
        last = s.count;
    }
}

}  // namespace boardcalls
