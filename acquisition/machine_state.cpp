/*
 * Keeps the machine's status for the operator's state line and the event log. The Note functions
 * record what the engine reports in machineStatus, and those that compare with the old value first
 * stay silent when nothing changed. Most then ask the screen to show the line again, whose state
 * comes from CurrentMachineState and whose wording comes from MakeStateLineText.
 */
#include "acquisition/machine_state.h"

#include <ctime>

#include "acquisition/constants.h"
#include "acquisition/engine_screen.h"
#include "eventlog/event_log.h"
#include "platform/os/clock.h"

MachineStatus machineStatus;

namespace {

// Puts a space wherever a multiple of three digits remains: 1234567 becomes "1 234 567".
std::string GroupedCount(int64_t n) {
    const std::string digits = std::to_string(n);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ' ';
        grouped += digits[i];
    }
    return grouped;
}

void Changed() { Screen().ShowStateLine(); }

}  // namespace

MachineState CurrentMachineState() {
    const MachineStatus& s = machineStatus;
    // An open suspension outranks the other states: it shows even when measuring has ended, and it
    // hides a stopped press.
    if (!s.measuring && s.suspendedDepth == 0) return MachineState::NotMeasuring;
    if (s.suspendedDepth > 0) return MachineState::ProtectionSuspended;
    return s.pressStopped ? MachineState::PressStopped : MachineState::Measuring;
}

void NoteMeasuring() {
    MachineStatus& s = machineStatus;
    if (s.measuring) return;
    s.measuring = true;
    s.notMeasuringWhy.clear();
    eventlog::PostEvent(eventlog::EventKind::Measuring, "started");
    Changed();
}

void NoteNotMeasuring(const std::string& why) {
    MachineStatus& s = machineStatus;
    // A new reason is logged and shown even if measuring had already ended; only the same reason
    // again is dropped.
    if (!s.measuring && s.notMeasuringWhy == why) return;
    s.measuring = false;
    s.notMeasuringWhy = why;
    eventlog::PostEvent(eventlog::EventKind::Measuring, "not measuring", why);
    Changed();
}

void NoteStrokeRecorded() {
    MachineStatus& s = machineStatus;
    ++s.strokes;
    s.lastStrokeWallUs = os::Clock::WallUs();
    // Clears the flag without an event. The "running again" entry comes from
    // NotePressStopped(false), which has to run before this.
    s.pressStopped = false;
    Changed();
}

void NotePressStopped(bool stopped) {
    MachineStatus& s = machineStatus;
    if (s.pressStopped == stopped) return;
    s.pressStopped = stopped;
    // The press stopped after its last stroke, not when the quiet ring turn noticed it.
    if (stopped) s.stoppedSinceWallUs = s.lastStrokeWallUs != 0 ? s.lastStrokeWallUs
                                                               : os::Clock::WallUs();
    eventlog::PostEvent(eventlog::EventKind::PressStopped, stopped ? "stopped" : "running again",
                        stopped ? "no stroke for a turn of the ring" : "",
                        eventlog::LastStrokeSeq());
    Changed();
}

void NoteProtectionSuspended(bool suspended) {
    MachineStatus& s = machineStatus;
    // Counts nested suspensions, so closing an inner dialog does not end the outer one's. An end
    // without a begin is held at 0, or the next suspension would go unnoticed.
    s.suspendedDepth += suspended ? 1 : -1;
    if (s.suspendedDepth < 0) s.suspendedDepth = 0;
    Changed();
}

void NoteConfigProblem(const std::string& problem) {
    machineStatus.configProblem = problem;
    Changed();
}

void NoteOutput(int bit, int value) {
    MachineStatus& s = machineStatus;
    // Any bit but the alarm bit is taken as the armed output. Repeated writes of one value are
    // dropped here, so the log holds changes only. The state line is not refreshed, as its text
    // does not use the outputs.
    int& now = bit == ALARM_OUTPUT_BIT ? s.alarmOutput : s.armedOutput;
    if (now == value) return;
    now = value;
    if (bit == ALARM_OUTPUT_BIT)
        eventlog::PostEvent(eventlog::EventKind::AlarmOutput, value ? "high" : "low",
                            value ? "the bodymaker may run" : "the bodymaker is told to stop",
                            eventlog::LastStrokeSeq());
    else
        eventlog::PostEvent(eventlog::EventKind::Protection, value ? "armed" : "disarmed");
}

void NoteLogProblem(const std::string& problem) {
    if (machineStatus.logProblem == problem) return;
    machineStatus.logProblem = problem;
    Changed();
}

void NotePlantLink(const std::string& link) {
    if (machineStatus.plantLink == link) return;
    machineStatus.plantLink = link;
    Changed();
}

std::string LocalClockText(int64_t wallUs) {
    // Takes microseconds and drops the fraction: 1'500'000 counts as second 1. If the conversion
    // fails, dashes keep the text the same width.
    const std::time_t t = static_cast<std::time_t>(wallUs / 1'000'000);
    std::tm local{};
    if (!::localtime_r(&t, &local)) return "--:--:--";
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

StateLineText MakeStateLineText(const MachineStatus& s) {
    StateLineText line;
    line.state = CurrentMachineState();
    switch (line.state) {
        case MachineState::Measuring:
            line.headline = "MEASURING";
            line.detail = GroupedCount(s.strokes) + (s.strokes == 1 ? " stroke" : " strokes") +
                          " since start";
            // Before the first stroke there is no time to give, so the line ends at the count.
            if (s.lastStrokeWallUs != 0)
                line.detail += ", last at " + LocalClockText(s.lastStrokeWallUs);
            break;
        case MachineState::PressStopped:
            line.headline = "PRESS STOPPED";
            line.detail = "since " + LocalClockText(s.stoppedSinceWallUs);
            break;
        case MachineState::ProtectionSuspended:
            line.headline = "PROTECTION SUSPENDED";
            line.detail = "until the dialog closes";
            if (s.dialogTimeoutMinutes > 0)
                line.detail += " (by itself after " + std::to_string(s.dialogTimeoutMinutes) +
                               " min untouched)";
            break;
        case MachineState::NotMeasuring:
            line.headline = "NOT MEASURING";
            line.detail = s.notMeasuringWhy;
            break;
    }
    if (!s.configProblem.empty()) {
        // Three spaces part a note from the text before it. An empty detail, as with no reason
        // given for not measuring, gets none, so the line does not start with blanks.
        line.detail += line.detail.empty() ? "" : "   ";
        line.detail += "[" + s.configProblem + ": file refused, defaults used]";
    }
    for (const std::string* note : {&s.logProblem, &s.plantLink}) {
        if (note->empty()) continue;
        line.detail += line.detail.empty() ? "" : "   ";
        line.detail += "[" + *note + "]";
    }
    return line;
}
