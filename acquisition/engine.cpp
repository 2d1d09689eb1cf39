/*
 * Turns accepted peaks into recorded strokes and drives the charts, banners, event log and
 * protection outputs from them. EvaluateCandidate scales the analyzer's peak to overtravel,
 * derives a speed and hands both to RecordStroke; CheckRingTurn handles ring turns without a
 * stroke and can record a zero stroke. RecordStroke stores and plots the stroke, logs it and then
 * judges the alarms. The steps share runState, alarmState and strokeHistory, so their order
 * counts: previousOvertravel and noStrokeState must keep their values from before the stroke until
 * the log and the alarms have read them.
 */
#include "acquisition/engine.h"

#include <algorithm>
#include <cmath>

#include "acquisition/constants.h"
#include "acquisition/engine_screen.h"
#include "acquisition/machine_state.h"
#include "acquisition/run_state.h"
#include "eventlog/event_log.h"
#include "layout/screen_layout.h"
#include "platform/os/numeric.h"
#include "platform/os/clock.h"
#include "settings/settings.h"

// ---- History ------------------------------------------------------------------------------

namespace {

// The chart window counts maxStrokes as 51 to 100001 whatever was typed: below 51 the stroke
// axis would divide by zero or the trace run off the chart.
int32_t WindowLimit() { return std::clamp(settings.maxStrokes, INITIAL_WINDOW_SIZE, HISTORY_CAPACITY); }

// Runs when the window is full. Below the limit it grows to 2n - 1 strokes and snaps to the limit
// from 80% on: with a limit of 1001 it goes 51, 101, 201, 401, then 801 passes 800.8 and becomes
// 1001. At the limit the start moves on by 40% instead: with 51 by 20 strokes, which leaves 32
// counting the new one.
void ChangeChartWindow() {
    StrokeHistory& h = strokeHistory;
    // A join of the speed line pending from a stopped period is dropped: done on the next
    // stroke, it would overwrite that stroke's predecessor's measured speed.
    if (runState.speedChartGap == 1) runState.speedChartGap = 0;
    const int32_t limit = WindowLimit();
    if (h.windowSize == limit) {
        const int64_t moved = num::TruncToInt64(h.windowStart + limit * 0.4);
        h.windowStart = static_cast<uint32_t>(moved % HISTORY_CAPACITY);
    } else {
        h.windowSize = 2 * h.windowSize - 1;
        if (h.windowSize >= 0.8 * limit) h.windowSize = limit;
    }
}

// The flag makes the next plot recount windowCount from windowStart, so a window change has to
// come before ShowTrends.
void RedrawChartsFromScratch() {
    chartFullRedraw = true;
    Screen().ClearCharts();
    ShowChartAxes();
}

}  // namespace


namespace {

bool OverSpec(double ot) { return ot > settings.specTopLimit; }
bool UnderSpec(double ot) { return ot < settings.specLowLimit; }
// A jump over the stroke before by more than the double-dome sensitivity.
bool JumpsOver(double ot) {
    // With the first stroke pending there is nothing to compare with: previousOvertravel may still
    // hold a stroke from before a reset, as ResetStrokeHistory leaves it alone.
    return !runState.firstStrokePending &&
           ot - double{runState.previousOvertravel} > settings.doubleDomeSensitivity;
}

// The first match wins, so a stroke gets one class where several banners may show: with a top
// limit of 10, a sensitivity of 3 and 6 before, a stroke of 11 is logged as DoubleDome though it
// is over spec too. A value equal to a limit is in spec.
eventlog::StrokeClass Classify(float overtravel, StrokeOrigin origin) {
    using eventlog::StrokeClass;
    if (origin == StrokeOrigin::ZeroRecord) return StrokeClass::ZeroRecord;
    if (JumpsOver(overtravel)) return StrokeClass::DoubleDome;
    if (OverSpec(overtravel)) return StrokeClass::Over;
    if (UnderSpec(overtravel)) return StrokeClass::Under;
    return StrokeClass::InSpec;
}

// Into the log, judged by the same rules as the banners, just before they are.
void LogStroke(float overtravel, int32_t speed, StrokeOrigin origin) {
    eventlog::Stroke s;
    s.timeUs = os::Clock::WallUs();
    s.overtravel = overtravel;
    s.speed = speed == NO_SPEED ? -1 : speed;
    s.cls = Classify(overtravel, origin);
    s.restVolts = runState.lastSensorVolts;
    eventlog::PostStroke(s);
}

}  // namespace

void RecordStroke(float overtravel, int32_t speed, int32_t peakIndex, StrokeOrigin origin) {
    StrokeHistory& h = strokeHistory;
    RunState& r = runState;
    Observer().StrokeRecorded(overtravel, speed, peakIndex);
    const uint32_t w = h.writeIndex;
    h.overtravel[w] = overtravel;
    h.speed[w] = speed;
    // writeIndex is the next slot to fill, so after slot 100000 the oldest strokes are
    // overwritten. `wrapped` tells a full history with writeIndex 0 from an empty one.
    if (++h.writeIndex == HISTORY_CAPACITY) {
        h.wrapped = true;
        h.writeIndex = 0;
    }

    if (r.firstStrokePending && h.writeIndex == 2) {
        h.speed[0] = speed;  // the first stroke after a reset takes the second one's speed
        r.firstStrokePending = false;
        RedrawChartsFromScratch();
    } else if (h.windowCount == h.windowSize) {
        ChangeChartWindow();
        RedrawChartsFromScratch();
    } else if (r.speedChartGap == 1) {
        // The stroke that ended a stop was stored with NO_SPEED, so it takes the speed of this
        // next one: NO_SPEED, 600 becomes 600, 600.
        r.speedChartGap = 2;
        r.speedJoinedNow = true;
        h.speed[SlotBefore(w)] = speed;
    }

    // Needs noStrokeState as it was before this stroke: UpdatePlotState opens the gap in the speed
    // line from it.
    ShowTrends();
    Screen().ShowLastMeasurement(false);
    ShowSensorVoltage(CodeToVolts(strokeAnalyzer.baseline));
    r.repaintOvertravel = r.lastOvertravel;
    r.repaintPreviousOvertravel = r.previousOvertravel;
    // The hold limits move down with the counter. Left as they were, a limit near 30000 would keep
    // its banner up for thousands of strokes.
    if (r.strokeCounter > 30000) {
        r.strokeCounter = 0;
        alarmState.overSpecHoldUntil -= 30001;
        alarmState.underSpecHoldUntil -= 30001;
        alarmState.doubleDomeHoldUntil -= 30001;
    } else {
        ++r.strokeCounter;
    }
    // Must precede EvaluateAlarms, which replaces previousOvertravel: the jump would otherwise be
    // measured from the stroke itself. The banner events also refer to the stroke logged last,
    // which has to be this one.
    LogStroke(overtravel, speed, origin);
    EvaluateAlarms(overtravel);
    // Comes after the alarms, which drop held banners at once while noStrokeState is set, and
    // before NoteStrokeRecorded, which clears pressStopped without an event and would swallow the
    // "running again" entry.
    EnterNoStrokeState(false);
    chartFullRedraw = false;
    r.speedJoinedNow = false;
    NoteStrokeRecorded();
}

// Writes the banner flags directly, not through SetBanner, so start-up posts no banner events. A
// gap state of -1 differs from both good and bad, so the first judgement is reported whichever way
// it falls.
void StartUpRecords() {
    AlarmState& a = alarmState;
    RunState& r = runState;
    a.inSpecShown = a.overSpecShown = a.underSpecShown = a.doubleDomeShown = false;
    a.sensorGapState = -1;
    r.noStrokeState = false;
    r.speedChartGap = 0;
    r.pressAgainPending = r.closeRequested = r.stopRequested = false;
    r.strokeSeenThisTurn = r.redrawPending = false;
    r.lastOvertravel = -1;
    r.firstStrokePending = true;
    r.lastSensorVolts = -1;
    panelState.sensorBarLevel = 0;
    ResetHistoryBookkeeping();
    ComputeZeroOffset(settings.graphRangeMax);
}

void FirstPaintRecords() {
    UpdatePanelState();
    RunState& r = runState;
    r.previousOvertravel = 10000;
    r.repaintPreviousOvertravel = 10000;
    r.repaintOvertravel = static_cast<float>(settings.specLowLimit) + 0.01f;
    EnterNoStrokeState(false);
}

void FirstPaint() {
    FirstPaintRecords();
    Screen().DrawPanels();
}

void UpdatePanelState() {
    ComputePanelBands(settings.specTopLimit, settings.specLowLimit, settings.graphRangeMax);
    UpdateAxisState();
    chartFullRedraw = true;
}

void UpdateAxisState() { speedAxisMin = SpeedAxisMin(settings.speedMin, settings.speedMax); }

void ShowPanels() {
    UpdatePanelState();
    Screen().DrawPanels();
}

void ShowChartAxes() {
    UpdateAxisState();
    Screen().DrawChartAxes();
}

// Unlike the panels and axes, this paints before it updates the state: PlotTrends sees windowCount
// without the new stroke, and speedChartGap still at 2 on the stroke that joins the line.
void ShowTrends() {
    Screen().PlotTrends();
    UpdatePlotState();
}

void UpdatePlotState() {
    StrokeHistory& h = strokeHistory;
    RunState& r = runState;
    if (chartFullRedraw) {
        const uint32_t last = SlotBefore(h.writeIndex);
        // The window runs past the end of the history, so the count is the part up to the end plus
        // the part from slot 0: windowStart 99990 and writeIndex 10 give 11 + 10 = 21.
        if (h.wrapped && last < h.windowStart) {
            h.windowCount = static_cast<int32_t>(h.writeIndex + HISTORY_CAPACITY - h.windowStart);
        } else {
            const int64_t end = h.writeIndex != 0 ? h.writeIndex : (h.wrapped ? HISTORY_CAPACITY : 0);
            h.windowCount = static_cast<int32_t>(end - h.windowStart);
        }
        return;
    }
    ++h.windowCount;
    const uint32_t last = SlotBefore(h.writeIndex);
    const uint32_t previous = SlotBefore(last);
    // The gap is 1 after the first stroke that follows a stop, 2 while the next one joins the line
    // and 0 when the line runs on. If the joining stroke itself had NO_SPEED, it stays 2 until the
    // slot before the last holds a speed.
    if (r.noStrokeState) {
        r.speedChartGap = 1;
    } else if (r.speedChartGap == 2) {
        if (h.speed[previous] != NO_SPEED) r.speedChartGap = 0;
    } else if (h.speed[previous] != NO_SPEED && h.speed[last] != NO_SPEED) {
        r.speedChartGap = 0;
    }
}

void ResetStrokeHistory() {
    RunState& r = runState;
    ResetHistoryBookkeeping();
    r.lastOvertravel = -1;
    r.firstStrokePending = true;
    r.pendingPeakIndex = -1;
    r.lastSensorVolts = -1;
    // Marks the bar as not drawn, so the next voltage paints it and judges the gap again.
    panelState.sensorBarLevel = 0;
    r.strokeSeenThisTurn = false;
    ClearAlarmBanners();
    r.signatureAvailable = false;
    r.resetPending = 1;
    // As at start-up: a join left pending from before the reset would overwrite a measured speed.
    r.speedChartGap = 0;
}

// ---- Classification -----------------------------------------------------------------------

namespace {

bool& ShownFlag(Banner banner) {
    AlarmState& a = alarmState;
    switch (banner) {
        case Banner::InSpec: return a.inSpecShown;
        case Banner::OverSpec: return a.overSpecShown;
        case Banner::UnderSpec: return a.underSpecShown;
        case Banner::DoubleDome: break;
    }
    return a.doubleDomeShown;
}

// Keeps flag, observer and log in step; an unchanged flag reports nothing, so repeated calls add
// no events. It does not draw: painting or erasing the tile is left to the caller.
void SetBanner(Banner banner, bool shown) {
    bool& flag = ShownFlag(banner);
    if (flag == shown) return;
    flag = shown;
    Observer().BannerChanged(banner, shown);
    // Shown by the stroke logged last; gone with the stroke that ended its hold, or a reset.
    eventlog::PostEvent(eventlog::EventKind::Banner, shown ? "shown" : "gone", BannerTitle(banner),
                        eventlog::LastStrokeSeq());
}

}  // namespace

const char* BannerTitle(Banner banner) {
    switch (banner) {
        case Banner::InSpec: return "In Spec";
        case Banner::OverSpec: return "Over Spec";
        case Banner::UnderSpec: return "Under Spec";
        case Banner::DoubleDome: break;
    }
    return "Double Dome";
}

bool BannerShown(Banner banner) { return ShownFlag(banner); }

void ClearAlarmBanners() {
    SetBanner(Banner::InSpec, false);
    SetBanner(Banner::OverSpec, false);
    SetBanner(Banner::UnderSpec, false);
    SetBanner(Banner::DoubleDome, false);
    runState.noStrokeState = false;
}

void RedrawStatusTiles() {
    const AlarmState& a = alarmState;
    EngineScreen& screen = Screen();
    // Over and in spec share slot A, and over wins.
    if (a.overSpecShown) screen.ShowStatusTile(StatusSlot::A, StatusTile::OverSpec);
    else if (a.inSpecShown) screen.ShowStatusTile(StatusSlot::A, StatusTile::InSpec);
    if (a.underSpecShown) screen.ShowStatusTile(StatusSlot::B, StatusTile::UnderSpec);
    if (a.doubleDomeShown) screen.ShowStatusTile(StatusSlot::C, StatusTile::DoubleDome);
    if (a.sensorGapState == 1) screen.ShowStatusTile(StatusSlot::D, StatusTile::SensorGapBad);
    if (a.sensorGapState == 0) screen.ShowStatusTile(StatusSlot::D, StatusTile::SensorGapGood);
}

// A banner outlasts its cause by ALARM_HOLD_STROKES: over spec at counter 100 holds it to 120,
// another at 110 extends that to 130, and otherwise stroke 121 clears it. The first stroke after a
// stop clears it without waiting, as noStrokeState is still set.
void EvaluateAlarms(float overtravel) {
    AlarmState& a = alarmState;
    RunState& r = runState;
    EngineScreen& screen = Screen();
    const double ot = overtravel;
    const int32_t counter = r.strokeCounter;
    bool alarm = false;

    if (OverSpec(ot)) {
        alarm = true;
        a.overSpecHoldUntil = counter + ALARM_HOLD_STROKES;
        if (!a.overSpecShown) {
            screen.ShowStatusTile(StatusSlot::A, StatusTile::OverSpec);
            SetBanner(Banner::OverSpec, true);
            SetBanner(Banner::InSpec, false);  // drawn over
        }
    } else if (a.overSpecShown && (counter > a.overSpecHoldUntil || r.noStrokeState)) {
        screen.EraseStatusSlot(StatusSlot::A);
        SetBanner(Banner::OverSpec, false);
        SetBanner(Banner::InSpec, false);
    }

    if (UnderSpec(ot)) {
        alarm = true;
        a.underSpecHoldUntil = counter + ALARM_HOLD_STROKES;
        if (!a.underSpecShown) {
            screen.ShowStatusTile(StatusSlot::B, StatusTile::UnderSpec);
            SetBanner(Banner::UnderSpec, true);
        }
    } else if (a.underSpecShown && (counter > a.underSpecHoldUntil || r.noStrokeState)) {
        screen.EraseStatusSlot(StatusSlot::B);
        SetBanner(Banner::UnderSpec, false);
    }

    // In Spec shows only while neither spec banner is held. With Over Spec up, slot A carries that
    // tile, so it must not be erased here.
    if (a.overSpecShown || a.underSpecShown || r.noStrokeState) {
        if (a.inSpecShown && !a.overSpecShown) {
            screen.EraseStatusSlot(StatusSlot::A);
            SetBanner(Banner::InSpec, false);
        }
    } else if (!a.inSpecShown) {
        screen.ShowStatusTile(StatusSlot::A, StatusTile::InSpec);
        SetBanner(Banner::InSpec, true);
    }

    // While the banner shows, a further jump neither restarts its hold nor raises an alarm.
    if (!a.doubleDomeShown && JumpsOver(ot)) {
        alarm = true;
        a.doubleDomeHoldUntil = counter + ALARM_HOLD_STROKES;
        screen.ShowStatusTile(StatusSlot::C, StatusTile::DoubleDome);
        SetBanner(Banner::DoubleDome, true);
    } else if (a.doubleDomeShown && (counter > a.doubleDomeHoldUntil || r.noStrokeState)) {
        screen.EraseStatusSlot(StatusSlot::C);
        SetBanner(Banner::DoubleDome, false);
    }

    // The output follows this stroke, not the held banners: the next stroke without an alarm
    // releases it, even with a banner still up. tripActive also covers a trip made by
    // EnterNoStrokeState.
    if (settings.protectionEnabled) {
        if (alarm) {
            r.tripActive = true;
            SetOutputBit(ALARM_OUTPUT_BIT, 0);
        } else if (r.tripActive) {
            r.tripActive = false;
            SetOutputBit(ALARM_OUTPUT_BIT, 1);
        }
    }
    r.previousOvertravel = overtravel;
}

// ---- Sensor gauge and gap -----------------------------------------------------------------

void ShowSensorVoltage(float volts) {
    // -1 marks "no voltage yet", as StartUpRecords and ResetStrokeHistory leave it in
    // lastSensorVolts.
    if (volts == -1.0f) return;
    RunState& r = runState;
    AlarmState& a = alarmState;
    r.lastSensorVolts = volts;
    const int32_t level = SensorBarLevel(volts);
    const int32_t previous = panelState.sensorBarLevel;
    // The gap is judged only when the bar moved by a pixel.
    if (level != previous) {
        Screen().MoveSensorBar(previous, level);
        panelState.sensorBarLevel = level;
        const bool out = volts > 3.0f || volts < 1.0f;
        if (out && a.sensorGapState != 1) {
            Screen().ShowStatusTile(StatusSlot::D, StatusTile::SensorGapBad);
            a.sensorGapState = 1;
            Observer().SensorGapChanged(1);
            eventlog::PostEvent(eventlog::EventKind::SensorGap, "bad", "out of 1 to 3 V", 0, volts);
        } else if (!out && a.sensorGapState != 0) {
            Screen().ShowStatusTile(StatusSlot::D, StatusTile::SensorGapGood);
            a.sensorGapState = 0;
            Observer().SensorGapChanged(0);
            eventlog::PostEvent(eventlog::EventKind::SensorGap, "good", "within 1 to 3 V", 0, volts);
        }
    }
    // Written even when the bar has not moved. Only a gap judged bad disarms; one not judged yet
    // counts as armed.
    if (settings.protectionEnabled && !r.awaitingSamples)
        SetOutputBit(PROTECTION_ARMED_BIT, a.sensorGapState == 1 ? 0 : 1);
}

// Turning the state off does not release the output: that is left to a stroke without an alarm in
// EvaluateAlarms, or to ConfirmGuardedAction.
void EnterNoStrokeState(bool on) {
    if (on && settings.protectionEnabled) {
        runState.tripActive = true;
        SetOutputBit(ALARM_OUTPUT_BIT, 0);
    }
    runState.noStrokeState = on;
    NotePressStopped(on);
}

void CaptureSignature() {
    RunState& r = runState;
    if (r.pendingPeakIndex == -1) return;
    // A peak at 200 starts the copy at -300, which is ring position 15572, and so lands on sample
    // 500.
    const int32_t first = RingOffset(r.pendingPeakIndex, -(SIGNATURE_LENGTH / 2));
    for (int32_t i = 0; i < SIGNATURE_LENGTH; ++i)
        signatureBuffer.samples[i] = sampleRing.codes[RingOffset(first, i)];
    r.pendingPeakIndex = -1;
    r.signatureAvailable = true;
}

bool SignatureDue(int32_t pendingPeakIndex, int32_t newIndex) {
    if (pendingPeakIndex == -1) return false;
    // With the peak at 100 and the scan at 14000 the distance is -13900 + 15872 = 1972, so the
    // copy is due. With the scan at 600 it is 15372 and can wait.
    const int32_t distance = RingOffset(pendingPeakIndex, -newIndex);
    return distance > 0 && distance < 5000;
}

// ---- Strokes from the analyzer --------------------------------------------------------------

int32_t ComputeSpeed(int32_t previousPeak, int32_t peakIndex, int32_t lastSpeed, bool noStroke) {
    if (previousPeak == -1 || noStroke) return NO_SPEED;
    int32_t n = peakIndex - previousPeak;
    // The ring wrapped between the peaks: from 15000 to 128 is -14872 + 15872 = 1000 samples, a
    // speed of 600.
    if (peakIndex <= previousPeak) n += RING_SIZE;
    if (n <= 0) return NO_SPEED;
    int32_t speed = 600000 / n;
    if (lastSpeed != NO_SPEED) {
        const double q = lastSpeed;
        // About a half or a third of the last speed is taken as one or two missed strokes: after
        // 600, both 300 and 200 become 600, while 250 fits neither and gives NO_SPEED. The next
        // stroke then has no last speed to be held against.
        if (speed < 0.52 * q) {
            if (speed > 0.48 * q)
                speed *= 2;
            else if (speed > 0.313 * q && speed < 0.353 * q)
                speed *= 3;
            else
                speed = NO_SPEED;
        }
    }
    return speed < 100 ? NO_SPEED : speed;
}

Verdict EvaluateCandidate(const uint16_t* ring) {
    StrokeAnalyzer& a = strokeAnalyzer;
    RunState& r = runState;
    const float S = settings.sensitivity;
    const Verdict v = a.Judge(ring, S);
    if (v == Verdict::Vibration) ++r.vibrationCount;
    if (v != Verdict::Accepted) return v;

    // With S at 1, a height of 0.254 V gives 10. lastOvertravel must be set before RecordStroke,
    // which copies it for repaints.
    const float overtravel = static_cast<float>(a.peakHeightVolts / (S * 0.0254));
    r.signatureOvertravel = r.lastOvertravel = overtravel;
    r.lastBaseline = a.baseline;
    r.lastPeak = a.peakValue;
    r.strokeSeenThisTurn = true;
    // Read before it is replaced: pendingPeakIndex is both the peak whose signature is still to be
    // copied and the start of the speed interval.
    const int32_t previousPeak = r.pendingPeakIndex;
    r.pendingPeakIndex = a.peakIndex;
    const int32_t speed = ComputeSpeed(previousPeak, a.peakIndex, r.lastSpeed, r.noStrokeState);
    r.lastSpeed = speed;
    RecordStroke(overtravel, speed, a.peakIndex);
    return v;
}

// A turn with a stroke just clears its marks. A quiet one enters the no-stroke state, and two
// vibrations make a zero stroke if the setting asks for it, even when they fell in two successive
// quiet turns.
bool CheckRingTurn(float volts) {
    RunState& r = runState;
    if (r.strokeSeenThisTurn) {
        r.strokeSeenThisTurn = false;
        r.vibrationCount = 0;
        return false;
    }
    ShowSensorVoltage(volts);
    EnterNoStrokeState(true);
    if (r.vibrationCount <= 1) return false;  // 0 or 1 carries over to the next turn
    r.vibrationCount = 0;
    if (!settings.showZeroOvertravel) return false;

    // The press ran, with vibration, but showed no overtravel spike: a stroke of 0 thou.
    const StrokeAnalyzer& a = strokeAnalyzer;
    r.lastOvertravel = 0;
    r.lastBaseline = a.vibrationBaseline;
    r.lastPeak = a.vibrationPeak;
    r.signatureOvertravel = a.vibrationOvertravel;
    r.pendingPeakIndex = a.vibrationPeakIndex;
    // Also clears pendingPeakIndex, so the next stroke gets NO_SPEED, not a speed measured from a
    // vibration peak.
    CaptureSignature();
    r.lastSpeed = NO_SPEED;
    RecordStroke(0, NO_SPEED, a.vibrationPeakIndex, StrokeOrigin::ZeroRecord);
    return true;
}

// ---- Guarded buttons ----------------------------------------------------------------------

bool ConfirmGuardedAction(bool capture) {
    RunState& r = runState;
    // With protection on, the first press only asks and returns false; the second, while the
    // request is pending, goes on. With protection off, one press is enough.
    if (settings.protectionEnabled) {
        if (!r.pressAgainPending) {
            ShowPressAgain();
            return false;
        }
        ClearPressAgain();
    }
    if (capture) CaptureSignature();
    if (settings.protectionEnabled) SetOutputBit(PROTECTION_ARMED_BIT, 0);
    // Not tied to the protection setting, so a trip is released even if protection was switched
    // off after it.
    if (r.tripActive) {
        r.tripActive = false;
        SetOutputBit(ALARM_OUTPUT_BIT, 1);
    }
    return true;
}

void ShowPressAgain() {
    Screen().ShowPressAgainText();
    strokeAnalyzer.ClearCandidate();
    runState.pressAgainPending = true;
    runState.pressAgainDeadline = os::Clock::NowMs() + 7000;
}

void ClearPressAgain() {
    Screen().ClearPressAgainArea();
    runState.pressAgainPending = false;
}
