/*
 * Defines the engine's shared records and the two pointers through which the engine reaches its
 * screen and its observer. Both pointers start at built-in defaults and fall back to them when
 * given null, so callers need no null check. A reset restores the records but leaves the installed
 * screen and observer in place.
 */
#include "acquisition/run_state.h"

#include <memory>

#include "acquisition/engine.h"
#include "acquisition/engine_screen.h"
#include "acquisition/machine_state.h"
#include "acquisition/stroke_analyzer.h"
#include "layout/screen_layout.h"

SampleRing sampleRing;
StrokeHistory strokeHistory;
RunState runState;
AlarmState alarmState;
SignatureBuffer signatureBuffer;
bool chartFullRedraw = false;

namespace {
NullScreen nullScreen;
EngineScreen* currentScreen = &nullScreen;
EngineObserver nobody;
EngineObserver* currentObserver = &nobody;
}  // namespace

EngineScreen& Screen() { return *currentScreen; }
// The pointer is kept but not owned: whoever installs a screen must set another, or null, before
// destroying it.
void SetScreen(EngineScreen* screen) { currentScreen = screen ? screen : &nullScreen; }
EngineObserver& Observer() { return *currentObserver; }
void SetObserver(EngineObserver* observer) { currentObserver = observer ? observer : &nobody; }

void ResetEngineRecords() {
    ResetHistoryBookkeeping();
    runState = RunState{};
    alarmState = AlarmState{};
    signatureBuffer = SignatureBuffer{};
    sampleRing = SampleRing{};
    chartFullRedraw = false;
    strokeAnalyzer = StrokeAnalyzer{};
    panelState = PanelState{};
    machineStatus = MachineStatus{};
}

void ResetHistoryBookkeeping() {
    // The history arrays are large: the bookkeeping says which slots hold strokes.
    StrokeHistory& h = strokeHistory;
    h.writeIndex = 0;
    h.wrapped = false;
    h.windowStart = 0;
    h.windowSize = INITIAL_WINDOW_SIZE;
    h.windowCount = 0;
}
