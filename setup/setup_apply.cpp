/*
 * Opens the Setup dialog and carries its values into the global settings record, for the live
 * window and for the review of a measurement. Both paths fill the dialog from the record, go on
 * only after IDOK, and keep a copy of the old record so that the changes can be logged. The live
 * path also updates the screen, refits the chart window to the stroke limit and saves the
 * settings. The review path hands the display settings to a writer and then calls the redraw it
 * was given.
 */
#include "setup/setup_apply.h"

#include <algorithm>

#include "acquisition/constants.h"
#include "acquisition/engine.h"
#include "acquisition/engine_screen.h"
#include "acquisition/run_state.h"
#include "display/charts.h"
#include "display/palette.h"
#include "display/panels.h"
#include "display/tiles.h"
#include "eventlog/event_log.h"
#include "platform/ui/dc.h"
#include "settings/setting_changes.h"

namespace {

constexpr const char* kSetupNotSaved =
    "Error. The settings could not be written to setup.stp. They stay in effect until the "
    "program ends.";
constexpr const char* kReviewNotSaved =
    "Error. The settings could not be written to the measurement file.";

// The chart window for a new maxStrokes, counted as 51 to 100001 as the history counts it.
void RecomputeChartWindow() {
    StrokeHistory& h = strokeHistory;
    const int64_t limit = std::clamp(settings.maxStrokes, INITIAL_WINDOW_SIZE, HISTORY_CAPACITY);
    const int64_t written = h.writeIndex;
    int64_t start = written - limit;
    int64_t size = limit;
    // Until the ring has wrapped, only the slots before writeIndex are filled, so a short history
    // is shown from slot 0.
    if (!h.wrapped && written < limit) {
        size = written;
        start = 0;
    }
    // A history of 10 strokes still gets the smallest window.
    if (size < INITIAL_WINDOW_SIZE) size = INITIAL_WINDOW_SIZE;
    // After a wrap the window may begin near the end of the ring. With 100001 slots, a writeIndex
    // of 30 and a limit of 101, the start is -71 and becomes 99930.
    if (start < 0) start += HISTORY_CAPACITY;
    h.windowSize = static_cast<int32_t>(size);
    h.windowStart = static_cast<uint32_t>(start);
}

// Compares with the record, so it must run before the new protection state is stored there. The
// banner is drawn when protection goes off and erased when it comes on.
void ApplyProtection(bool enabled, gdi::DC& dc) {
    const bool was = settings.protectionEnabled != 0;
    if (enabled == was) return;
    if (enabled)
        EraseProtectionBanner(dc);
    else
        DrawProtectionBanner(dc);
}

// Each change into the event log, old and new; protection's own switch also as protection.
void LogSettingChanges(const Settings& before, const Settings& after, const char* where) {
    using eventlog::EventKind;
    for (const SettingChange& c : SettingChanges(before, after))
        eventlog::PostEvent(EventKind::Setting, "changed",
                            c.name + ": " + c.before + " -> " + c.after + where);
    if (before.protectionEnabled != after.protectionEnabled)
        eventlog::PostEvent(EventKind::Protection, after.protectionEnabled ? "enabled" : "disabled",
                            std::string("in Setup") + where);
}

void ApplyUnit(int unit, gdi::DC& dc) {
    // -1 means that no unit is set; the record then keeps its code.
    if (unit == -1 || unit == settings.units) return;
    settings.units = unit;
    RenderValueTiles(dc);
}

}  // namespace

void ApplyMainSetup(const CSetupDlg& dlg, gdi::DC& dc, CWnd* owner) {
    Settings& s = settings;
    // Comes first because the record must still hold the old protection state, which is
    // overwritten further down.
    ApplyProtection(dlg.protection != 0, dc);
    const LengthUnit unit = LengthUnitOf(dlg.unit);
    const int32_t rangeMax = ParseLength(dlg.text[ROW_RANGE_MAX], unit);
    const int32_t specTop = ParseLength(dlg.text[ROW_SPEC_TOP], unit);
    const int32_t specLow = ParseLength(dlg.text[ROW_SPEC_LOW], unit);
    const int32_t doubleDome = ParseLength(dlg.text[ROW_DOUBLE_DOME], unit);
    ApplyUnit(dlg.unit, dc);

    // The new limits are parsed into locals first, so that they can be compared with the old ones
    // and the flag is raised only for a real change.
    if (specTop != s.specTopLimit || specLow != s.specLowLimit ||
        doubleDome != s.doubleDomeSensitivity) {
        s.specTopLimit = specTop;
        s.specLowLimit = specLow;
        s.doubleDomeSensitivity = doubleDome;
        runState.settingsChanged = true;
    }
    s.graphRangeMax = rangeMax;
    s.graphRangeMin = dlg.thou[ROW_RANGE_MIN];
    s.speedMax = dlg.speedMax;
    s.speedMin = dlg.speedMin;
    s.sensitivity = dlg.sensitivity;
    s.showZeroOvertravel = dlg.showZero ? 1 : 0;
    s.protectionEnabled = dlg.protection ? 1 : 0;

    // The box shows one less than the record holds, so 100 shown is stored as 101. The sum is made
    // in 64 bits because the largest unsigned value plus one would wrap to 0.
    const int64_t maxStrokes = int64_t{dlg.strokesShown} + 1;
    if (maxStrokes != s.maxStrokes) {
        s.maxStrokes = static_cast<int32_t>(std::min<int64_t>(maxStrokes, INT32_MAX));
        // Reads the new limit from the record, so it must follow the assignment, and it comes
        // before the charts are drawn again.
        RecomputeChartWindow();
        dc.SelectFont(SystemFont());
        ClearCharts(dc);
        UpdateAxisState();
        DrawChartAxes(dc);
    }
    if (!SaveSettings()) MessageBox(owner, kSetupNotSaved, "Corvane", MB_OK | MB_ICONEXCLAMATION);
    chartFullRedraw = true;
}

INT_PTR RunMainSetup(CWnd* mainWindow, gdi::DC& dc) {
    // Set before the dialog opens, so the redraw is also due after a cancel.
    runState.redrawPending = true;
    CSetupDlg dlg(mainWindow);
    dlg.Fill(settings, SetupCaller::MainWindow);
    const INT_PTR result = dlg.DoModal();
    if (result == IDOK) {
        // A real copy, taken before ApplyMainSetup changes the record in place; afterwards the log
        // would find no difference.
        const Settings before = settings;
        ApplyMainSetup(dlg, dc, mainWindow);
        LogSettingChanges(before, settings, "");
    }
    return result;
}

// ---- Review -----------------------------------------------------------------------------------

bool RunReviewSetup(CWnd* reviewWindow, const ChartSettingsWriter& writeToFile,
                    const std::function<void()>& drawReview) {
    // Must be set before DoModal, since CSetupDlg::OnInitDialog reads it to disable the live-only
    // controls.
    reviewMode = true;
    CSetupDlg dlg(reviewWindow);
    dlg.Fill(settings, SetupCaller::Review);
    if (dlg.DoModal() != IDOK) return false;

    Settings& s = settings;
    const Settings before = s;
    const LengthUnit unit = LengthUnitOf(dlg.unit);
    const ChartSettings now{ParseLength(dlg.text[ROW_RANGE_MAX], unit),
                            dlg.thou[ROW_RANGE_MIN],
                            dlg.speedMax,
                            dlg.speedMin,
                            ParseLength(dlg.text[ROW_SPEC_TOP], unit),
                            ParseLength(dlg.text[ROW_SPEC_LOW], unit)};
    // The comparison needs the old record, so it comes before ApplyChartSettings. A failed write
    // is reported, but the record still takes the values.
    if (now != ChartSettingsOf(s) && !writeToFile(now))
        MessageBox(reviewWindow, kReviewNotSaved, "Corvane", MB_OK | MB_ICONEXCLAMATION);

    if (dlg.unit != -1 && dlg.unit != s.units) {
        s.units = dlg.unit;
        CClientDC dc(reviewWindow);
        RenderValueTiles(dc);
    }
    ApplyChartSettings(now, s);
    s.sensitivity = dlg.sensitivity;
    // The box of this row is disabled in review, so the held thou are used instead of its text.
    s.doubleDomeSensitivity = dlg.thou[ROW_DOUBLE_DOME];
    s.protectionEnabled = dlg.protection ? 1 : 0;
    LogSettingChanges(before, s, " (review)");
    // The caller may pass an empty function, and calling one would throw. The redraw comes last so
    // that it finds the record complete.
    if (drawReview) drawReview();
    return true;
}
