#include "acquisition/run_state.h"

#include <memory>

#include "acquisition/engine_screen.h"
#include "acquisition/stroke_analyzer.h"
#include "display/screen_layout.h"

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
void SetScreen(EngineScreen* screen) { currentScreen = screen ? screen : &nullScreen; }
EngineObserver& Observer() { return *currentObserver; }
void SetObserver(EngineObserver* observer) { currentObserver = observer ? observer : &nobody; }

void ResetEngineRecords() {
    // The history arrays are large: reset the bookkeeping, not the slots.
    strokeHistory.writeIndex = 0;
    strokeHistory.wrapped = false;
    strokeHistory.windowStart = 0;
    strokeHistory.windowSize = INITIAL_WINDOW_SIZE;
    strokeHistory.windowCount = 0;
    runState = RunState{};
    alarmState = AlarmState{};
    signatureBuffer = SignatureBuffer{};
    sampleRing = SampleRing{};
    chartFullRedraw = false;
    strokeAnalyzer = StrokeAnalyzer{};
    panelState = PanelState{};
}
