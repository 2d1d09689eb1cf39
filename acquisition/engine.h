// The per-stroke rules of the measuring engine: recording strokes into the history, classifying
// them, the banners and their holds, the sensor gap, the protection outputs, the signature
// capture and the press-again confirmation of the guarded buttons.
#pragma once

#include <cstdint>

#include "acquisition/engine_screen.h"
#include "acquisition/stroke_analyzer.h"

// History. `peakIndex` is the ring position of the stroke's peak, told to the observer (-1 for a
// stroke that has none, as the tests record them). Every stroke also goes into the event log,
// with its time, its class and the sensor's rest voltage.
enum class StrokeOrigin { Peak, ZeroRecord };  // a zero record: the press ran without a spike
void RecordStroke(float overtravel, int32_t speed, int32_t peakIndex = -1,
                  StrokeOrigin origin = StrokeOrigin::Peak);
void ResetStrokeHistory();

// Start-up, in two steps as the main window takes them, and as every other user of the engine
// (the replay tool, the tests) takes them too:
// - StartUpRecords: what the window's initialisation leaves, once `settings` is loaded and the
//   screen layout computed: no banner, the gap not judged, the run's flags clear, the history
//   empty, the zero offset of the loaded range;
// - FirstPaintRecords: what the first paint leaves beside its pixels: the panels' state and the
//   values the run loop starts from. The window paints the panels on its paint DC;
// - FirstPaint: both halves of the first paint on the engine's screen.
void StartUpRecords();
void FirstPaintRecords();
void FirstPaint();

// The state halves of drawing, made once whether or not a screen draws, so that every screen
// (the live one, the replay tool's, the tests' logs) leaves the engine in the same state:
// - the panels: the gauge and spec bands the sensor bar and the charts use, the speed axis, and
//   the next plot redraws the traces whole;
// - the axes: the bottom of the speed axis;
void UpdatePanelState();
void UpdateAxisState();
// The engine's drawing of those, each state step first and then the screen's paint.
void ShowPanels();
void ShowChartAxes();
void ShowTrends();

// The state a plot of the charts keeps beside its drawing: windowCount (the whole window on a
// full redraw, one more otherwise) and, on an incremental plot, speedChartGap. Every PlotTrends
// calls it, so the history behaves the same with or without a screen.
void UpdatePlotState();

// Classification and outputs.
void EvaluateAlarms(float overtravel);
void ShowSensorVoltage(float volts);
void EnterNoStrokeState(bool on);
void CaptureSignature();
// True when the scan at `newIndex` is about to overwrite the pending stroke: its peak lies
// strictly between 0 and 5000 positions ahead around the ring.
bool SignatureDue(int32_t pendingPeakIndex, int32_t newIndex);
// The banners by the names the tiles and the log give them ("In Spec", "Over Spec", ...).
const char* BannerTitle(Banner banner);
bool BannerShown(Banner banner);
// Clears the four alarm banners' flags and the no-stroke state (the caller erases the strip).
void ClearAlarmBanners();
// Draws the tiles of the banners shown and of the judged sensor gap again, over a strip that a
// repaint may have filled.
void RedrawStatusTiles();

// The speed of a stroke whose peak is at `peakIndex`, from the previous recorded stroke's peak P
// (-1 none), the last speed Q and the no-stroke state; corrects for up to two missed strokes.
int32_t ComputeSpeed(int32_t previousPeak, int32_t peakIndex, int32_t lastSpeed, bool noStroke);

// Judges the analyzer's candidate and records an accepted stroke. The caller clears the
// candidate afterwards.
Verdict EvaluateCandidate(const uint16_t* ring);

// The check made once per ring turn with the mean voltage of the ten newest samples. Returns
// true when it made a zero-overtravel record.
bool CheckRingTurn(float volts);

// The press-again confirmation shared by the guarded buttons. Returns whether the button goes
// on with its dialog; `capture` is false for Delete Data, which keeps the pending signature.
bool ConfirmGuardedAction(bool capture);
void ShowPressAgain();
void ClearPressAgain();

// Drives an output bit of the auxiliary port (every write is made, repeated values included).
void SetOutputBit(int bit, int value);
// After measuring has ended, whatever the way out: nothing watches the bodymaker any more, so
// protection is disarmed and the alarm output released.
void MakeOutputsSafe();
