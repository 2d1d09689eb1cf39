// The live measurement state shared by the run loop, the analysis, the alarm rules, the display
// and the files: plain process-wide records, touched only on the user-interface thread.
#pragma once

#include <cstdint>

#include "acquisition/constants.h"

struct StrokeHistory {
    float overtravel[HISTORY_CAPACITY];  // thou; 0 for a zero-overtravel stroke
    int32_t speed[HISTORY_CAPACITY];     // cpm or NO_SPEED
    uint32_t writeIndex = 0;             // slot of the next stroke
    bool wrapped = false;                // every slot holds a stroke
    uint32_t windowStart = 0;            // first slot on the live stroke axis
    int32_t windowSize = INITIAL_WINDOW_SIZE;
    int32_t windowCount = 0;             // strokes plotted from windowStart, by the last plot
};

// No stroke recorded since the last reset.
inline bool HistoryEmpty(const StrokeHistory& h) { return h.writeIndex == 0 && !h.wrapped; }

struct RunState {
    float lastOvertravel = -1;
    float previousOvertravel = 10000;
    int32_t lastSpeed = NO_SPEED;
    int32_t lastBaseline = 0;
    uint16_t lastPeak = 0;
    float signatureOvertravel = 0;
    int32_t pendingPeakIndex = -1;
    bool signatureAvailable = false;
    bool firstStrokePending = true;
    int32_t strokeCounter = 0;
    bool noStrokeState = false;
    bool tripActive = false;
    // A scan was started and has delivered nothing yet: protection stays disarmed.
    bool awaitingSamples = false;
    float lastSensorVolts = -1;
    bool redrawPending = false;
    bool settingsChanged = false;
    int32_t resetPending = 0;
    float repaintOvertravel = 0;
    float repaintPreviousOvertravel = 10000;
    bool pressAgainPending = false;
    int64_t pressAgainDeadline = 0;
    bool stopRequested = false;
    bool closeRequested = false;
    bool strokeSeenThisTurn = false;
    int32_t vibrationCount = 0;
    int32_t speedChartGap = 0;
    // The stroke being recorded joined the speed line after a stop (speedChartGap became 2 in
    // this very stroke): only then does the plot draw the join's level line.
    bool speedJoinedNow = false;
};

struct AlarmState {
    bool inSpecShown = false;
    bool overSpecShown = false;
    bool underSpecShown = false;
    bool doubleDomeShown = false;
    int32_t sensorGapState = -1;  // -1 not judged, 0 in range, 1 out of range
    int32_t overSpecHoldUntil = 0;
    int32_t underSpecHoldUntil = 0;
    int32_t doubleDomeHoldUntil = 0;
};

// Written circularly by the board's background scan; read only behind its reported index.
struct SampleRing {
    uint16_t codes[RING_SIZE] = {};
};

struct SignatureBuffer {
    uint16_t samples[SIGNATURE_LENGTH] = {};
};

extern SampleRing sampleRing;
extern StrokeHistory strokeHistory;
extern RunState runState;
extern AlarmState alarmState;
extern SignatureBuffer signatureBuffer;
// The run loop's chart flag: the next plot redraws the whole window.
extern bool chartFullRedraw;

// Restores every record above (and the analyzer and the machine's state) to its start-up values.
// Tests and tools call ResetProcessRecords, which also resets the other layers' records.
void ResetEngineRecords();
// An empty history: its bookkeeping back to the start, the slots left as they are.
void ResetHistoryBookkeeping();
