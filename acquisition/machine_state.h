// What the machine is doing, as one line the operator reads from a distance: measuring, the
// press stopped, protection suspended by a dialog, or not measuring and why. The engine and the
// run loop move it on their own events; the screen draws what StateLineText makes of it.
// Later reporters (a log, a plant connection) read the same record.
#pragma once

#include <cstdint>
#include <string>

enum class MachineState { Measuring, PressStopped, ProtectionSuspended, NotMeasuring };

struct MachineStatus {
    bool measuring = false;       // a scan delivers samples
    std::string notMeasuringWhy;  // when not measuring, as the operator reads it
    bool pressStopped = false;    // the no-stroke state
    int64_t stoppedSinceWallUs = 0;
    int suspendedDepth = 0;       // guarded dialogs open
    int dialogTimeoutMinutes = 0; // 0: a guarded dialog never cancels itself
    int64_t strokes = 0;          // recorded since the program started
    int64_t lastStrokeWallUs = 0; // 0: none yet
    std::string configProblem;    // the monitor's own file refused (shown after the state)
    std::string logProblem;       // the event log cannot be written (shown after the state)
    std::string plantLink;        // the plant's broker, when one is configured (shown last)
    int alarmOutput = -1;         // the outputs as last written; -1 before the first write
    int armedOutput = -1;
};

extern MachineStatus machineStatus;

MachineState CurrentMachineState();

// The engine's events. Each one that changes what the line shows asks the screen to draw it.
void NoteMeasuring();
void NoteNotMeasuring(const std::string& why);
void NoteStrokeRecorded();
void NotePressStopped(bool stopped);
// A guarded dialog opened (true) or closed (false); they can nest.
void NoteProtectionSuspended(bool suspended);
void NoteConfigProblem(const std::string& problem);
// An output written (only changes are logged).
void NoteOutput(int bit, int value);
// Empty when the event log writes again.
void NoteLogProblem(const std::string& problem);
// "broker: connected", "broker: retrying (...)", ...; empty when no broker is configured.
void NotePlantLink(const std::string& link);

struct StateLineText {
    MachineState state = MachineState::NotMeasuring;
    std::string headline;  // "MEASURING", "PRESS STOPPED", ...
    std::string detail;
};

// Times are shown as local hh:mm:ss.
StateLineText MakeStateLineText(const MachineStatus& status);
std::string LocalClockText(int64_t wallUs);
