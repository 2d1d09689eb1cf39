#include "acquisition/run_loop.h"

#include <string>

#include "acquisition/constants.h"
#include "acquisition/engine.h"
#include "acquisition/engine_screen.h"
#include "acquisition/hardware_dialogs.h"
#include "acquisition/machine_state.h"
#include "acquisition/run_state.h"
#include "eventlog/event_log.h"
#include "layout/screen_layout.h"
#include "platform/daq/cbw.h"
#include "platform/daq/device.h"
#include "platform/os/clock.h"
#include "platform/ui/app.h"
#include "platform/ui/message_queue.h"
#include "settings/settings.h"

namespace {

// Immediate re-polls that find no new sample before the run is abandoned and started again.
constexpr int kMaxRepolls = 1002;
constexpr int kContinuousScan = BACKGROUND | CONTINUOUS | CONVERTDATA | BLOCKIO;  // 107

struct Status {
    int16_t status = 0;
    int32_t count = 0;
    int32_t index = 0;
};

Status Poll() {
    Status s;
    cbGetIOStatus(0, &s.status, &s.count, &s.index, AIFUNCTION);
    return s;
}

enum class Start { Running, Ended, NoBoard };

// Protection is armed only once the board delivers: a scan that never does must not tell the
// bodymaker it is watched.
void ArmProtection() {
    runState.awaitingSamples = false;
    if (settings.protectionEnabled) SetOutputBit(PROTECTION_ARMED_BIT, 1);
    NoteMeasuring();
}

constexpr const char* kScanStopped = "the board's scan stopped; press Reset to try again";

// One start attempt, repeated after the user reset a missing board.
Start StartAttempt(CWnd* owner, RunLoopState& loop) {
    for (;;) {
        // The probe and the new scan reuse the ring: the last stroke's samples are taken while
        // they are still there, and its peak is forgotten, since positions of the old scan say
        // nothing of the new one's (the first stroke after a restart has no speed).
        CaptureSignature();
        Screen().BeginRun();
        runState.stopRequested = false;
        float revision = 5.91f;
        cbDeclareRevision(&revision);
        int32_t rate = SAMPLE_RATE;
        if (cbAInScan(0, 0, 1, 8, &rate, BIP10VOLTS, sampleRing.codes, 0) == BADBOARD) {
            const std::string why = daq::ExplainMissingBoard().brief;
            if (!loop.boardMissing) eventlog::PostEvent(eventlog::EventKind::Board, "missing", why);
            loop.boardMissing = true;
            NoteNotMeasuring(why);
            if (!ShowHardwareNotDetected(owner)) {
                Screen().BlankForMissingBoard();
                Screen().EndRun();
                return Start::NoBoard;
            }
            Screen().EndRun();
            continue;
        }
        if (loop.boardMissing) eventlog::PostEvent(eventlog::EventKind::Board, "restored");
        loop.boardMissing = false;
        cbDConfigBit(0, AUXPORT, ALARM_OUTPUT_BIT, DIGITALOUT);
        cbDConfigBit(0, AUXPORT, PROTECTION_ARMED_BIT, DIGITALOUT);
        runState.awaitingSamples = true;
        NoteNotMeasuring("waiting for the board's first samples");
        SetOutputBit(PROTECTION_ARMED_BIT, 0);
        SetOutputBit(ALARM_OUTPUT_BIT, 1);
        runState.tripActive = false;
        strokeAnalyzer.Reset();
        loop.oldIndex = loop.newIndex = 0;
        cbStopIOBackground(0, AIFUNCTION);
        rate = SAMPLE_RATE;
        cbAInScan(0, 0, 0, RING_SIZE, &rate, BIP10VOLTS, sampleRing.codes, kContinuousScan);
        loop.lastCount = 0;
        // Waits no longer than a stall is allowed to last; a board that still delivers nothing
        // is then the loop's to restart, which keeps the window answering meanwhile.
        for (int polls = 0; polls <= kMaxRepolls; ++polls) {
            const Status s = Poll();
            if (s.status == SCAN_IDLE) {
                eventlog::PostEvent(eventlog::EventKind::Board, "scan stopped");
                NoteNotMeasuring(kScanStopped);
                Screen().EndRun();
                return Start::Ended;
            }
            if (s.count != 0) {
                ArmProtection();
                return Start::Running;
            }
        }
        return Start::Running;
    }
}

// The mean of the ten newest samples, in volts: the sensor's rest level when no stroke came.
float RestVolts(const RunLoopState& loop) {
    int32_t sum = 0;
    for (int32_t i = 0; i < 10; ++i) sum += sampleRing.codes[RingOffset(loop.newIndex, -i)];
    return CodeToVolts(sum / 10);
}

// The state line says when the event log cannot be written, and stops saying so when it can.
// One relaxed load a turn while nothing changes.
void ShowLogHealth(RunLoopState& loop) {
    const uint64_t changes = eventlog::HealthChanges();
    if (changes == loop.logHealthSeen) return;
    loop.logHealthSeen = changes;
    const eventlog::Health h = eventlog::CurrentHealth();
    NoteLogProblem(h.open && !h.writing ? h.problem : "");
}

// Hands the turn's batch to the analysis: steps 9 to 13 of a turn.
void AnalyseBatch(RunLoopState& l) {
    RunState& r = runState;
    if (SignatureDue(r.pendingPeakIndex, l.newIndex)) CaptureSignature();
    if (l.newIndex > l.oldIndex) {
        l.newSampleCount = l.newIndex - l.oldIndex;
    } else {
        l.newSampleCount = l.newIndex - l.oldIndex + RING_SIZE;
        l.turnWrapped = true;
    }
    strokeAnalyzer.ProcessBatch(sampleRing.codes, l.oldIndex, l.newSampleCount);
    if (l.turnWrapped) {
        l.turnWrapped = false;
        if (CheckRingTurn(RestVolts(l))) {
            strokeAnalyzer.ClearCandidate();
            return;
        }
    }
    if (strokeAnalyzer.CandidateDue()) {
        EvaluateCandidate(sampleRing.codes);
        strokeAnalyzer.ClearCandidate();
    }
}

}  // namespace

void RedrawEverything() {
    RunState& r = runState;
    ShowPanels();
    ShowTrends();
    panelState.sensorBarLevel = 0;
    if (r.settingsChanged) {
        ClearAlarmBanners();
        Screen().EraseAlarmStrip();
        r.previousOvertravel = r.repaintPreviousOvertravel;
        if (!r.firstStrokePending || strokeHistory.writeIndex == 1) EvaluateAlarms(r.repaintOvertravel);
        r.settingsChanged = false;
    }
    ShowSensorVoltage(r.lastSensorVolts);
    Screen().ShowLastMeasurement(true);
    if (r.resetPending == 2 && r.lastOvertravel != -1) {
        EvaluateAlarms(r.lastOvertravel);
        chartFullRedraw = false;
    } else if (r.resetPending != 0) {
        r.previousOvertravel = 10000;
        r.repaintPreviousOvertravel = 10000;
        r.repaintOvertravel = static_cast<float>(settings.specLowLimit) + 0.01f;
    }
    r.resetPending = 0;
    // A dialog's close may have uncovered part of the status strip, which only the background
    // fill has reached.
    RedrawStatusTiles();
    Screen().ShowStateLine();
    r.redrawPending = false;
}

RunEnd RunAcquisition(CWnd* owner, RunLoopState& loop) {
    switch (StartAttempt(owner, loop)) {
        case Start::Running: break;
        case Start::Ended: return RunEnd::ScanEnded;
        case Start::NoBoard: return RunEnd::NoBoard;
    }
    CWinApp* app = AfxGetApp();
    RunState& r = runState;
    for (;;) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE)) r.redrawPending = true;
            if (!app->PumpMessage()) {
                Screen().EndRun();
                return RunEnd::Quit;
            }
        }
        if (r.closeRequested || r.stopRequested) {
            cbStopIOBackground(0, AIFUNCTION);
            if (!r.closeRequested) NoteNotMeasuring("measuring was stopped");
            Screen().EndRun();
            return RunEnd::Stopped;
        }
        if (r.redrawPending) RedrawEverything();
        for (LONG count = 0; app->OnIdle(count); ++count) {
        }
        if (r.pressAgainPending && os::Clock::NowMs() > r.pressAgainDeadline) ClearPressAgain();
        ShowLogHealth(loop);
        Sleep(10);

        Status s = Poll();
        bool restart = false;
        for (int repolls = 0; s.count == loop.lastCount;) {
            s = Poll();
            if (s.status == SCAN_IDLE) {
                eventlog::PostEvent(eventlog::EventKind::Board, "scan stopped");
                NoteNotMeasuring(kScanStopped);
                Screen().EndRun();
                return RunEnd::ScanEnded;
            }
            if (++repolls == kMaxRepolls && s.count == loop.lastCount) {
                restart = true;
                break;
            }
        }
        if (restart) {
            // A stalled scan: abandon this run and start the board again from the probe.
            const std::string why = daq::ExplainStall();
            eventlog::PostEvent(eventlog::EventKind::Board, "stalled", why);
            NoteNotMeasuring(why);
            Screen().EndRun();
            switch (StartAttempt(owner, loop)) {
                case Start::Running:
                    eventlog::PostEvent(eventlog::EventKind::Board, "restarted");
                    continue;
                case Start::Ended: return RunEnd::ScanEnded;
                case Start::NoBoard: return RunEnd::NoBoard;
            }
        }
        if (r.awaitingSamples) ArmProtection();
        loop.lastCount = s.count;
        loop.oldIndex = loop.newIndex;
        loop.newIndex = s.index;
        AnalyseBatch(loop);
    }
}
