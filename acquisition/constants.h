// Numbers the measuring engine shares with the display, the files and the board.
#pragma once

#include <cstdint>

#include "platform/daq/board.h"

inline constexpr int32_t RING_SIZE = 15872;          // codes in the board's ring
// The program's names for what every board gives: samples a second, and volts a code over the
// +-10 V range.
inline constexpr int32_t SAMPLE_RATE = daq::kSampleRate;
inline constexpr double VOLTS_PER_CODE = daq::kVoltsPerCode;
inline constexpr int32_t HISTORY_CAPACITY = 100001;  // strokes kept
inline constexpr int32_t INITIAL_WINDOW_SIZE = 51;   // stroke axis after a reset
inline constexpr int32_t NO_SPEED = -1;
inline constexpr int32_t ALARM_HOLD_STROKES = 20;
inline constexpr int32_t SIGNATURE_LENGTH = 1001;    // the peak is sample 500
inline constexpr int ALARM_OUTPUT_BIT = 0;           // 1 normal, 0 alarm
inline constexpr int PROTECTION_ARMED_BIT = 1;       // 1 armed

// The ring position `offset` samples after `position` (before, when negative).
inline int32_t RingOffset(int32_t position, int32_t offset) {
    int64_t p = (int64_t{position} + offset) % RING_SIZE;
    if (p < 0) p += RING_SIZE;
    return static_cast<int32_t>(p);
}

// The history slot before `slot`, around the history.
inline uint32_t SlotBefore(uint32_t slot) {
    return slot == 0 ? static_cast<uint32_t>(HISTORY_CAPACITY - 1) : slot - 1;
}

inline float CodeToVolts(int32_t code) {
    return static_cast<float>((code - daq::kZeroVoltCode) * VOLTS_PER_CODE);
}
